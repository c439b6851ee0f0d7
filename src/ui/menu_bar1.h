#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

namespace korvanel {

// The program's menu bar: File > "Subject and Session…", "Runs…" and "Note on the Run…" (no
// shortcuts: during a run every key typed at the main window is an answer) and Quit (Ctrl+Q);
// the Edit menu with the standard editing commands, which act on the text field that has the
// keyboard focus; and the Run menu with the main window's Reset, Print/Save and Prefs, so that
// every action of a run is reachable by keyboard (Alt+R, then R, P or F; no shortcuts either),
// and the accuracy target (Alt+R, then T).
// Every item is visible and enabled. Each menu and item carries its name as its object name; the
// window that shows the bar connects FileDetails, FileRuns, FileNote, EditTakeBack and the Run
// items.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar1(QWidget* parent = nullptr);

    QMenu* FileMenu = nullptr;
    QAction* FileDetails = nullptr;    // "Subject and Session…"
    QAction* FileRuns = nullptr;       // "Runs…": the run browser
    QAction* FileNote = nullptr;       // "Note on the Run…": a note kept with the last run
    QAction* UntitledMenu1 = nullptr;  // the separator before Quit
    QAction* FileQuit = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* EditUndo = nullptr;
    QAction* UntitledMenu0 = nullptr;  // the separator
    QAction* EditCut = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditPaste = nullptr;
    QAction* EditClear = nullptr;
    QAction* UntitledMenu2 = nullptr;  // the separator before the take-back
    QAction* EditTakeBack = nullptr;   // "Take Back Last Answer": the run's latest answer
    // The main window's buttons by keyboard, also during a run (access keys only).
    QMenu* RunMenu = nullptr;
    QAction* RunReset = nullptr;      // "Reset"
    QAction* RunPrintSave = nullptr;  // "Print/Save"
    QAction* RunPrefs = nullptr;      // "Prefs"
    QAction* RunTarget = nullptr;     // "Accuracy Target…": when the method meets a target
};

enum class EditCommand { undo, cut, copy, paste, clear };

// Applies a standard editing command to a single-line or multi-line text field: clear deletes
// the selection only, and a read-only field only copies. Other widgets (or none) are left alone;
// the result says whether the widget was a text field.
bool applyEditCommand(EditCommand command, QWidget* field);

}  // namespace korvanel

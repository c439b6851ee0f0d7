#pragma once

// The output window: shows the run report in an editable text area, prints it and saves it.
//
// The main window's "Print/Save" builds the report with runReport (report/report_text.h) from
// the history as it wrote it (the lines each ended by a lone CR; a Qt text area read back with
// toPlainText() would hand its line ends over as LF instead) and hands it to showReport.
//
// Keys. During a run the main window makes this window a companion of its keyboard: the run's
// answer keys pressed here are answers of the run, not text (AnswerKeysLine says so); every
// other key edits the report as usual, and after the run every key does.
//
// Line ends. The report's own lines end in CR LF and the history lines in a lone CR. The text
// area makes every line end of either kind a line of its own, so each history line is shown
// and printed on its own line. Reading the text back (text(), used by "Save") gives every line
// end as CR LF, whether it came from the report or was typed: a saved report therefore holds
// CR LF after every line and opens right in any ordinary editor.
//
// Files. "Save", and "Print" to a file (the print dialog's "Print to File", a PDF), write the
// file completely or not at all (report_window/report_file.h): when it cannot be written, an older
// file of that name keeps its bytes, and one message names the file and the reason.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace korvanel {

class Window4 : public QWidget {
    Q_OBJECT

public:
    explicit Window4(QWidget* parent = nullptr);

    // The whole text of EditField1, every line end as CR LF.
    QString text() const;
    // Replaces the whole text of EditField1 (edits and undo history included).
    void setText(const QString& text);

    // Prints the current text on `device` (see printText); returns the number of pages.
    int printTo(QPagedPaintDevice& device) const;

    void PushButton1_Action();  // "Print"
    void PushButton2_Action();  // "Save"
    void PushButton3_Action();  // "Close"

    // Asks where to save: the save dialog offering "application/rtf" (*.rtf) and plain text
    // (*.txt), named "Untitled.rtf". An empty result means the operator cancelled. Tests
    // replace it to choose a file without the dialog.
    std::function<QString(QWidget* parent)> askSavePath;
    // Sets up `printer` in the print dialog; false when the operator cancels. Tests replace
    // it to print to a PDF file.
    std::function<bool(QPrinter& printer, QWidget* parent)> askPrinter;

    QPlainTextEdit* const EditField1;
    QPushButton* const PushButton1;
    QPushButton* const PushButton2;
    QPushButton* const PushButton3;
    // Added below the buttons, where the layout has no control: while a run is under way, it
    // says that the run's answer keys pressed here are answers and every other key edits the
    // report (the main window takes the answer keys, see setRunUnderWay).
    QLabel* const AnswerKeysLine;

    // Whether a run is under way in the main window, and its key line ("Success = y
    // Failure = n"): shown in AnswerKeysLine during a run, hidden otherwise.
    void setRunUnderWay(bool underWay, const QString& keyLine);

private:
    int printToFile(const QPrinter& printer, const QString& path);
    // One message: what could not be written, the file and the reason.
    void tellNotWritten(const QString& what, const QString& path, const QString& reason);

signals:
    // A save went through completely: the file at `path` holds the text.
    void saved(const QString& path);
    // A print job was sent with this many pages.
    void printed(int pages);
};

// "Print/Save": obtains the output window (the open one, or a new one), shows it and brings it
// to the front, then replaces its whole text with `report` (UTF-8). Returns the window.
Window4* showReport(const std::string& report);

// The dialogs the output window uses in the program.
QString askSavePathWithDialog(QWidget* parent);
bool askPrinterWithDialog(QPrinter& printer, QWidget* parent);

}  // namespace korvanel

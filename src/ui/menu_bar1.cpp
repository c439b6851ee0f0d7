/*
 * Builds the bar's File, Edit and Run menus and connects the Edit items to the text field that has
 * the focus. Each menu has the bar as its Qt parent and each item its menu, so the bar owns them
 * all. Each Edit item keeps its EditCommand in a lambda, which calls applyEditCommand with
 * QApplication::focusWidget() when the item is chosen. That function picks the field's class by
 * qobject_cast and hands it to the template applyTo, which lets a read-only field copy and nothing
 * else.
 */
#include "ui/menu_bar1.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korvanel {
namespace {

QMenu* appendMenu(QMenuBar* bar, const char* name, const char* title) {
    auto* menu = new QMenu(QString::fromLatin1(title), bar);
    menu->setObjectName(QString::fromLatin1(name));
    // The menu's action, its title in the bar, gets the same object name, so a search by that name
    // finds it as well as the menu.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    bar->addMenu(menu);
    return menu;
}

QAction* addItem(QMenu* menu, const char* name, const char* text, const char* shortcut) {
    auto* item = new QAction(QString::fromUtf8(text), menu);
    item->setObjectName(QString::fromLatin1(name));
    // With a nullptr shortcut the item gets none.
    if (shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    item->setVisible(true);
    item->setEnabled(true);
    menu->addAction(item);
    return item;
}

// The command on the widget that has the keyboard focus when the item is chosen.
QAction* addEditItem(QMenu* menu, const char* name, const char* text, const char* shortcut,
                     EditCommand command) {
    QAction* item = addItem(menu, name, text, shortcut);
    // The focus widget is looked up when the item is triggered, not when it is built. A focus on
    // something that is no text field, or no focus at all, makes applyEditCommand return false,
    // and nothing happens.
    QObject::connect(item, &QAction::triggered, item,
                     [command] { applyEditCommand(command, QApplication::focusWidget()); });
    return item;
}

void deleteSelection(QLineEdit* field) {
    // Without a selection, del() would delete the character after the cursor. The check keeps
    // Clear to the selection only.
    if (field->hasSelectedText()) field->del();
}

template <class MultiLineField>
void deleteSelection(MultiLineField* field) {
    // textCursor() hands back a cursor that is set on the field again after the removal. With no
    // selection, removeSelectedText does nothing.
    QTextCursor cursor = field->textCursor();
    cursor.removeSelectedText();
    field->setTextCursor(cursor);
}

// A read-only field only copies.
template <class Field>
void applyTo(EditCommand command, Field* field) {
    // Copy is checked before the read-only test, so that a read-only field can still copy.
    if (command == EditCommand::copy) {
        field->copy();
        return;
    }
    if (field->isReadOnly()) return;
    switch (command) {
        case EditCommand::undo: field->undo(); break;
        case EditCommand::cut: field->cut(); break;
        case EditCommand::paste: field->paste(); break;
        case EditCommand::clear: deleteSelection(field); break;
        // Copy was handled above. It is listed here so the switch names every enumerator.
        case EditCommand::copy: break;
    }
}

}  // namespace

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MenuBar1"));

    FileMenu = appendMenu(this, "FileMenu", "&File");
    FileDetails = addItem(FileMenu, "FileDetails", "&Subject and Session…", nullptr);
    FileRuns = addItem(FileMenu, "FileRuns", "&Runs…", nullptr);
    FileNote = addItem(FileMenu, "FileNote", "&Note on the Run…", nullptr);
    // Separators carry object names too, so that tests can find them.
    UntitledMenu1 = FileMenu->addSeparator();
    UntitledMenu1->setObjectName(QStringLiteral("UntitledMenu1"));
    FileQuit = addItem(FileMenu, "FileQuit", "Quit", "Ctrl+Q");
    // QuitRole lets a platform that keeps Quit in an application menu move the item there.
    FileQuit->setMenuRole(QAction::QuitRole);
    // With ApplicationShortcut, Ctrl+Q works from any window of the program, not only from the
    // window that shows the bar.
    FileQuit->setShortcutContext(Qt::ApplicationShortcut);
    // Quitting ends the event loop at once with exit code 0; nothing is asked or saved.
    connect(FileQuit, &QAction::triggered, this, [] { QCoreApplication::exit(0); });

    EditMenu = appendMenu(this, "EditMenu", "&Edit");
    EditUndo = addEditItem(EditMenu, "EditUndo", "&Undo", "Ctrl+Z", EditCommand::undo);
    UntitledMenu0 = EditMenu->addSeparator();
    UntitledMenu0->setObjectName(QStringLiteral("UntitledMenu0"));
    EditCut = addEditItem(EditMenu, "EditCut", "Cu&t", "Ctrl+X", EditCommand::cut);
    EditCopy = addEditItem(EditMenu, "EditCopy", "&Copy", "Ctrl+C", EditCommand::copy);
    EditPaste = addEditItem(EditMenu, "EditPaste", "&Paste", "Ctrl+V", EditCommand::paste);
    EditClear = addEditItem(EditMenu, "EditClear", "Clear", nullptr, EditCommand::clear);
    UntitledMenu2 = EditMenu->addSeparator();
    UntitledMenu2->setObjectName(QStringLiteral("UntitledMenu2"));
    EditTakeBack = addItem(EditMenu, "EditTakeBack", "Take &Back Last Answer", nullptr);

    RunMenu = appendMenu(this, "RunMenu", "&Run");
    RunReset = addItem(RunMenu, "RunReset", "&Reset", nullptr);
    RunPrintSave = addItem(RunMenu, "RunPrintSave", "&Print/Save", nullptr);
    RunPrefs = addItem(RunMenu, "RunPrefs", "Pre&fs…", nullptr);
    RunTarget = addItem(RunMenu, "RunTarget", "Accuracy &Target…", nullptr);
}

bool applyEditCommand(EditCommand command, QWidget* field) {
    // A null field fails all three casts, so the function returns false.
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        applyTo(command, line);
        return true;
    }
    if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
        applyTo(command, area);
        return true;
    }
    if (auto* area = qobject_cast<QTextEdit*>(field)) {
        applyTo(command, area);
        return true;
    }
    return false;
}

}  // namespace korvanel

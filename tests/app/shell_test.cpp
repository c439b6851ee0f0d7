/*
 * Qt Test suite for the application shell. It covers the application object, both menu bars,
 * starting and quitting the main window, run journals on a full disk, edit commands sent to the
 * focused field, and the SingleInstance helper. main builds the korvanel::App before any test
 * runs, and app() relies on that. Around every test, init points the per-user data and
 * configuration folders into the working directory, and cleanup deletes any main window left open.
 * Quit tests run the real event loop through runEventLoop, with a zero-delay timer delivering the
 * key or click once the loop is running.
 */
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <filesystem>

#include "app/app.h"
#include "app/shell.h"
#include "display/window1.h"
#include "display/window1_driver.h"
#include "input/window5.h"
#include "sound/sound_output.h"
#include "support/file_faults.h"
#include "support/widget_test.h"
#include "ui/file_types.h"
#include "ui/menu_bar1.h"
#include "ui/single_instance.h"

namespace korvanel {

using testing_support::keyTarget;

namespace {

// The static_cast is only sound because main constructs a korvanel::App as the application object
// before QTest::qExec runs any test.
App& app() {
    return *static_cast<App*>(QCoreApplication::instance());
}

// Runs the application's event loop until something ends it; a loop that no quit request ends
// within five seconds returns -1.
int runEventLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    // Exiting with -1 keeps a hung quit apart from the 0 a real quit gives, so
    // QCOMPARE(runEventLoop(), 0) fails instead of blocking the suite.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(5000);
    // The guard lives on this stack frame and is destroyed on return, so its timeout cannot end a
    // later loop.
    return QCoreApplication::exec();
}

// Ctrl+Q in the main window, the operator reading and closing the message about answers the
// journals lack when one comes: the program's exit status and what the message said.
struct QuitOutcome {
    // Stays -1 only if the function returns before the loop ends, which cannot happen since the
    // assignment follows exec.
    int status = -1;
    QString told;
};

// Sends Ctrl+Q from inside the event loop and polls every 50 ms for the journal message, recording
// its text and accepting it. If no such message appears, told stays empty and the callers'
// contains checks fail.
QuitOutcome quitReadingTheMissingLinesMessage(Window1* window) {
    QuitOutcome outcome;
    QTimer closer;
    // Timers keep firing inside a modal dialog's own nested loop, so this poll can reach the box
    // while it blocks the quit path. Accepting the box lets that path go on.
    QObject::connect(&closer, &QTimer::timeout, [&outcome] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == QLatin1String("JournalMissingMessage") &&
                box->isVisible()) {
                outcome.told = box->text();
                box->accept();
            }
        }
    });
    closer.start(50);
    // The zero-delay shot fires only once exec has started, so the key press and the quit it
    // causes happen inside the loop whose status is recorded.
    QTimer::singleShot(0, window, [window] {
        QTest::keyClick(keyTarget(*window), Qt::Key_Q, Qt::ControlModifier);
    });
    outcome.status = runEventLoop();
    return outcome;
}

// Reads back the text of any field makeField builds, trying its three widget types in turn.
QString fieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
    return qobject_cast<const QTextEdit*>(field)->toPlainText();
}

// A field holding "hello world" with "world" selected.
QWidget* makeField(const QString& kind, bool readOnly, QWidget* parent) {
    const QString hello = QStringLiteral("hello world");
    if (kind == QLatin1String("line")) {
        auto* line = new QLineEdit(hello, parent);
        // Start 6, length 5: characters 6 to 10 of "hello world", which is "world".
        line->setSelection(6, 5);
        // Read-only is set after the selection, so the selection is in place either way.
        line->setReadOnly(readOnly);
        return line;
    }
    // Generic lambda, since QPlainTextEdit and QTextEdit both offer textCursor and setTextCursor.
    // The cursor moves to 6, then to 11 with the anchor kept, selecting "world".
    auto select = [](auto* area) {
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    };
    if (kind == QLatin1String("plain")) {
        auto* plain = new QPlainTextEdit(hello, parent);
        select(plain);
        plain->setReadOnly(readOnly);
        return plain;
    }
    auto* rich = new QTextEdit(parent);
    // setPlainText keeps the text from being parsed as rich text, so fieldText reads back exactly
    // what was set.
    rich->setPlainText(hello);
    select(rich);
    rich->setReadOnly(readOnly);
    return rich;
}

// Gives SingleInstance a widget type no other code uses, so its tests start with no instance of
// that type.
class Probe : public QWidget {};

}  // namespace

// QtTest runs these slots in declaration order, calling init before and cleanup after each one;
// every _data slot feeds rows to the slot of the same name.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void applicationObject();
    void menuItems_data();
    void menuItems();
    void startUpOpensTheMainWindowOnce();
    void theSoundOutputBesideTheProgramIsLoadedAfterTheFirstPaint();
    void theIconIsThereWhenTheWindowShows();
    void quitButtonEndsTheProgramWithZero();
    void ctrlQEndsARunningProgramWithZero();
    void quitWithTheJournalBehindSaysWhatIsMissing();
    void aFullDiskIsCaughtUpAcrossResetAndTheNextStart();
    void quitAfterResetOnAFullDiskCountsTheAnswersNotInTheJournal();
    void editCommandsActOnTheFocusedField_data();
    void editCommandsActOnTheFocusedField();
    void singleInstanceForgetsAClosedWindow();
    void singleInstanceKeepsAModalDialogWhileItIsOpen();

private:
    // Set up in init and torn down in cleanup, once per test function.
    testing_support::WidgetFixture fixture_;
};

void ShellTest::init() {
    // A failing QVERIFY in init fails the current test function before its body runs.
    QVERIFY(fixture_.setUp());
    // The program's window keeps its run journals in the per-user data folder: here a folder of
    // the test's own.
    qputenv("XDG_DATA_HOME", QDir::current().filePath(QStringLiteral("data")).toLocal8Bit());
    // ... and its settings file in the per-user configuration folder.
    qputenv("XDG_CONFIG_HOME", QDir::current().filePath(QStringLiteral("config")).toLocal8Bit());
    // Preferences that match the main window's opening values: the start-up reading of the
    // file, a second after the window opens, changes nothing and opens no dialog.
    testing_support::putPrefs(testing_support::kOpeningValuesPrefs);
}

// Deleting the existing main window, or nullptr when none was opened, makes the next test's
// startUp build a new one instead of reusing this test's.
void ShellTest::cleanup() {
    delete SingleInstance<Window1>::existing();
    fixture_.tearDown();
}

void ShellTest::applicationObject() {
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("korvanel"));
    QCOMPARE(QCoreApplication::organizationName(), QString());
    // The empty organization name and the "korvanel" application name give data/korvanel under the
    // XDG_DATA_HOME that init set.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
             QDir::current().filePath(QStringLiteral("data/korvanel")));
    QVERIFY(app().menuBar());
    QCOMPARE(app().menuBar()->objectName(), QStringLiteral("MenuBar1"));
    // The application's menu bar exists but is not shown itself; edit commands are still triggered
    // through it in editCommandsActOnTheFocusedField.
    QVERIFY(!app().menuBar()->isVisible());
    QCOMPARE(fileTypes().ApplicationRtf.name, std::string("application/rtf"));
    QCOMPARE(fileTypes().ApplicationRtf.extension, std::string(".rtf"));
}

// Each row's tag is the expected object name of the action. Separator rows carry empty text, which
// menuItems does not compare.
void ShellTest::menuItems_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("separator");

    // No shortcuts: during a run every key typed at the main window is an answer.
    QTest::newRow("FileDetails") << "FileMenu" << 0 << "&Subject and Session…"
                                 << "" << false;
    QTest::newRow("FileRuns") << "FileMenu" << 1 << "&Runs…"
                              << "" << false;
    QTest::newRow("FileNote") << "FileMenu" << 2 << "&Note on the Run…"
                              << "" << false;
    QTest::newRow("UntitledMenu1") << "FileMenu" << 3 << ""
                                   << "" << true;
    QTest::newRow("FileQuit") << "FileMenu" << 4 << "Quit"
                              << "Ctrl+Q" << false;
    QTest::newRow("EditUndo") << "EditMenu" << 0 << "&Undo"
                              << "Ctrl+Z" << false;
    QTest::newRow("UntitledMenu0") << "EditMenu" << 1 << ""
                                   << "" << true;
    QTest::newRow("EditCut") << "EditMenu" << 2 << "Cu&t"
                             << "Ctrl+X" << false;
    QTest::newRow("EditCopy") << "EditMenu" << 3 << "&Copy"
                              << "Ctrl+C" << false;
    QTest::newRow("EditPaste") << "EditMenu" << 4 << "&Paste"
                               << "Ctrl+V" << false;
    QTest::newRow("EditClear") << "EditMenu" << 5 << "Clear"
                               << "" << false;
    QTest::newRow("UntitledMenu2") << "EditMenu" << 6 << ""
                                   << "" << true;
    QTest::newRow("EditTakeBack") << "EditMenu" << 7 << "Take &Back Last Answer"
                                  << "" << false;
    // The main window's buttons by keyboard, also during a run: access keys only.
    QTest::newRow("RunReset") << "RunMenu" << 0 << "&Reset"
                              << "" << false;
    QTest::newRow("RunPrintSave") << "RunMenu" << 1 << "&Print/Save"
                                  << "" << false;
    QTest::newRow("RunPrefs") << "RunMenu" << 2 << "Pre&fs…"
                              << "" << false;
    QTest::newRow("RunTarget") << "RunMenu" << 3 << "Accuracy &Target…"
                               << "" << false;
}

// The application's menu bar and the main window's own one are built alike.
void ShellTest::menuItems() {
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(bool, separator);
    // The data tag doubles as the expected objectName, so renaming a row renames the action it
    // checks.
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    Window1* window = startUp();
    const QMenuBar* appBar = app().menuBar();
    const QMenuBar* windowBar = window->menuBar();
    // The same checks run against both bars, so an item added to one bar must be added to the
    // other.
    for (const QMenuBar* bar : {appBar, windowBar}) {
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->objectName(), QStringLiteral("FileMenu"));
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menus[1]->objectName(), QStringLiteral("EditMenu"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Edit"));
        QCOMPARE(menus[2]->objectName(), QStringLiteral("RunMenu"));
        QCOMPARE(menus[2]->text(), QStringLiteral("&Run"));

        const QMenu* owner = bar->findChild<QMenu*>(menu);
        QVERIFY(owner);
        // These counts must match the rows above: FileMenu positions 0–4, EditMenu 0–7, RunMenu
        // 0–3.
        const int items = menu == QLatin1String("FileMenu")   ? 5
                          : menu == QLatin1String("EditMenu") ? 8
                                                              : 4;
        QCOMPARE(owner->actions().size(), items);
        const QAction* item = owner->actions().at(position);
        QCOMPARE(item->objectName(), name);
        QCOMPARE(item->isSeparator(), separator);
        if (!separator) QCOMPARE(item->text(), text);
        // An empty shortcut string gives an empty QKeySequence, so rows without one also check
        // that no shortcut is set.
        QCOMPARE(item->shortcut(), QKeySequence(shortcut));
        QVERIFY(item->isVisible());
        QVERIFY(item->isEnabled());
    }
}

void ShellTest::startUpOpensTheMainWindowOnce() {
    Window1* window = startUp();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(SingleInstance<Window1>::existing(), window);
    // instance() returns the window already open instead of building a second one.
    QCOMPARE(SingleInstance<Window1>::instance(), window);
    QCOMPARE(window->menuBar()->objectName(), QStringLiteral("MenuBar1"));
    // Timer5 must already be running once startUp returns.
    QVERIFY(window->Timer5->isActive());
}

// This test program lies beside the built program and its modules, as the installed one lies
// beside its own: the window's start loads the sound output after its first paint, from there.
void ShellTest::theSoundOutputBesideTheProgramIsLoadedAfterTheFirstPaint() {
    Window1* window = startUp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // QTRY_VERIFY polls while processing events, because the load happens only after the window's
    // first paint.
    QTRY_VERIFY(SoundOutput::program().tried());
    // On failure, the problem text from SoundOutput is printed as the message.
    QVERIFY2(!SoundOutput::program().problem(),
             qPrintable(SoundOutput::program().problem().value_or(QString())));
    QVERIFY(!programSoundProblem());
}

// The program's icon, rendered while the window was built, is the window's when it shows, in
// every size a window manager asks for.
void ShellTest::theIconIsThereWhenTheWindowShows() {
    Window1* window = startUp();
    QVERIFY(window->isVisible());
    QVERIFY(!QApplication::windowIcon().isNull());
    // Equal cache keys show the window carries the application's own icon, not a copy rendered
    // again.
    QCOMPARE(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    for (const int side : {16, 32, 48, 64, 128, 256})
        QVERIFY(sizes.contains(QSize(side, side)));
}

void ShellTest::quitButtonEndsTheProgramWithZero() {
    Window1* window = startUp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy aboutToQuit(&app(), &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, window,
                       [window] { QTest::mouseClick(window->PushButton2, Qt::LeftButton); });
    // Zero-delay shot: the click happens once exec is running, so the quit it causes ends this
    // loop.
    QCOMPARE(runEventLoop(), 0);
    // aboutToQuit must fire exactly once, so a double quit would also fail.
    QCOMPARE(aboutToQuit.count(), 1);
}

void ShellTest::ctrlQEndsARunningProgramWithZero() {
    Window1* window = startUp();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A run is started, then three answers are typed as n, y, n.
    testing_support::startRun(*window, 2);
    testing_support::answer(*window, "nyn");
    QSignalSpy aboutToQuit(&app(), &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, window, [window] {
        QTest::keyClick(keyTarget(*window), Qt::Key_Q, Qt::ControlModifier);
    });
    QCOMPARE(runEventLoop(), 0);
    QCOMPARE(aboutToQuit.count(), 1);
    // Three answers leave stepnum at 3.
    QCOMPARE(window->runSession().run().stepnum, 3);  // the Q of Ctrl+Q is no answer

    // The run's journal is in "runs" of the data folder, with every answer.
    const std::filesystem::path journal = window->runSession().journal().path();
    QCOMPARE(QString::fromStdString(journal.parent_path().string()),
             QDir::current().filePath(QStringLiteral("data/korvanel/runs")));
    QFile file(QString::fromStdString(journal.string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file ends in a newline, so split leaves an empty element after the last line.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Comments, column names, rows, the end line, after the last.
    QCOMPARE(lines.size(), 5 + 1 + 3 + 1 + 1);
    QVERIFY(lines[6].startsWith("1,45,45,0,"));
    QVERIFY(lines[9].startsWith("# ended,"));
    // The end line's last field names the quit as the reason the run ended.
    QVERIFY(lines[9].endsWith(",quit"));
}

// Quit while the journal cannot be written: the program still ends with 0, after one more
// message that names the journal and how many answers it lacks.
void ShellTest::quitWithTheJournalBehindSaysWhatIsMissing() {
    Window1* window = startUp();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    testing_support::startRun(*window, 2);
    testing_support::answer(*window, "ny");
    const std::filesystem::path journal = window->runSession().journal().path();
    // The journal's size after two answers becomes the file size cap below.
    const auto size = std::filesystem::file_size(journal);
    QString told;
    {
        // The limit holds only within this block, so the checks on told run after it is lifted.
        testing_support::FileSizeLimit limit(size);  // no more room for the journal
        testing_support::answer(*window, "nyn");
        // 2 answers written plus 3 blocked give stepnum 5, and the message must report the 3
        // missing.
        QCOMPARE(window->runSession().run().stepnum, 5);
        const QuitOutcome quit = quitReadingTheMissingLinesMessage(window);
        QCOMPARE(quit.status, 0);
        told = quit.told;
    }
    QVERIFY2(told.contains(QStringLiteral("missing its last 3 answers")), qPrintable(told));
    QVERIFY2(told.contains(QString::fromStdString(journal.string())), qPrintable(told));
}

// The data folder on a real 12 KiB disk, full from the start: 3 answers, Reset, 12 answers,
// START of another run, 2 answers, Quit. The message at Quit counts each journal's own missing
// answers; with room again the next start would find them written.
void ShellTest::aFullDiskIsCaughtUpAcrossResetAndTheNextStart() {
    QDir::current().mkpath(QStringLiteral("data"));
    const std::filesystem::path data =
        QDir::current().filePath(QStringLiteral("data")).toStdString();
    // Mounts a small disk over the data folder; whyNot() explains why it could not, and the test
    // is skipped then.
    const testing_support::SmallDisk disk(data, 12 * 1024);
    if (disk.whyNot()) QSKIP(disk.whyNot()->c_str());
    QVERIFY(testing_support::fillDisk(data / "filler", 0));
    Window1* window = startUp();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    testing_support::startRun(*window, 2);
    // The first journal gets 3 answers, then 12 more after Reset. The expected "last 15 answers"
    // means Reset keeps writing the same journal.
    testing_support::answer(*window, "yny");
    QTest::mouseClick(window->PushButton3, Qt::LeftButton);  // Reset
    testing_support::answer(*window, "nynynynynyny");
    // START opens a second journal, which gets 2 answers, hence "2 journal files" and "its last 2
    // answers".
    testing_support::startRun(*window, 1);
    testing_support::answer(*window, "nn");

    const QuitOutcome quit = quitReadingTheMissingLinesMessage(window);
    QCOMPARE(quit.status, 0);
    const QString& told = quit.told;
    QVERIFY2(told.contains(QStringLiteral("2 journal files")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("its last 15 answers")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("its last 2 answers")), qPrintable(told));
}

// 51 answers, the 12 KiB disk full, Reset, 30 more answers (the journal's last block takes a
// few), Quit: the message counts exactly the answers the journal lacks.
void ShellTest::quitAfterResetOnAFullDiskCountsTheAnswersNotInTheJournal() {
    QDir::current().mkpath(QStringLiteral("data"));
    const std::filesystem::path data =
        QDir::current().filePath(QStringLiteral("data")).toStdString();
    const testing_support::SmallDisk disk(data, 12 * 1024);
    if (disk.whyNot()) QSKIP(disk.whyNot()->c_str());
    Window1* window = startUp();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    testing_support::startRun(*window, 2);
    // 27 repeats of a 3-letter pattern give 81 answers; the two slices below take the first 51 and
    // the first 30, 81 in all.
    const QByteArray answers = QByteArray("nyy").repeated(27);
    testing_support::answer(*window, answers.left(51).constData());
    // The disk fills only after the 51 answers have room, so the journal already holds part of the
    // run.
    QVERIFY(testing_support::fillDisk(data / "filler", 0));
    QTest::mouseClick(window->PushButton3, Qt::LeftButton);  // Reset
    testing_support::answer(*window, answers.left(30).constData());
    const std::filesystem::path journal = window->runSession().journal().path();

    const QuitOutcome quit = quitReadingTheMissingLinesMessage(window);
    QCOMPARE(quit.status, 0);
    const QString& told = quit.told;
    QFile file(QString::fromStdString(journal.string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    qsizetype rows = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        rows += !line.isEmpty() && line.front() >= '0' && line.front() <= '9';
    // With fewer than 81 rows, some answers were lost. If 55 rows were written, the message must
    // say "missing its last 26 answers".
    QVERIFY2(rows < 81, "the disk should have been full");
    const QString missing = QStringLiteral("missing its last %1 answers").arg(81 - rows);
    QVERIFY2(told.contains(missing), qPrintable(told + "\n-- expected: " + missing));
}

// The clipboard holds "X" before each command. Cut moves "world" to it and leaves "hello ". Paste
// puts "X" in place of "world". Clear deletes the selection without touching the clipboard.
void ShellTest::editCommandsActOnTheFocusedField_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");

    // Each field starts with "hello world", "world" selected, and "X" on the clipboard.
    for (const char* kind : {"line", "plain", "rich"}) {
        QTest::addRow("%s: copy", kind) << kind << false << QStringList{"EditCopy"} << "hello world"
                                        << "world";
        QTest::addRow("%s: cut", kind) << kind << false << QStringList{"EditCut"} << "hello "
                                       << "world";
        QTest::addRow("%s: paste", kind) << kind << false << QStringList{"EditPaste"} << "hello X"
                                         << "X";
        QTest::addRow("%s: clear", kind) << kind << false << QStringList{"EditClear"} << "hello "
                                         << "X";
        // Undo restores the text but not the clipboard, which still holds the cut "world".
        QTest::addRow("%s: cut, undo", kind)
            << kind << false << QStringList{"EditCut", "EditUndo"} << "hello world"
            << "world";
        QTest::addRow("%s, read-only: copy", kind)
            << kind << true << QStringList{"EditCopy"} << "hello world"
            << "world";
        // In a read-only field, cut, paste and clear change neither the text nor the clipboard.
        QTest::addRow("%s, read-only: cut, paste, clear", kind)
            << kind << true << QStringList{"EditCut", "EditPaste", "EditClear"} << "hello world"
            << "X";
    }
}

void ShellTest::editCommandsActOnTheFocusedField() {
    QFETCH(QString, kind);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, commands);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);

    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    QWidget* field = makeField(kind, readOnly, &holder);
    layout->addWidget(field);
    holder.show();
    holder.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&holder));
    field->setFocus();
    // The commands come from the application's menu bar, not from a widget, so they can only act
    // on the field if it holds focus.
    QCOMPARE(QApplication::focusWidget(), field);
    QGuiApplication::clipboard()->setText(QStringLiteral("X"));

    for (const QString& command : commands) {
        // findChild looks up the action by the object name checked in menuItems.
        auto* item = app().menuBar()->findChild<QAction*>(command);
        QVERIFY2(item, qPrintable(command));
        item->trigger();
    }
    QCOMPARE(fieldText(field), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void ShellTest::singleInstanceForgetsAClosedWindow() {
    Probe* first = SingleInstance<Probe>::instance();
    QCOMPARE(SingleInstance<Probe>::instance(), first);
    first->show();
    // Delete-on-close is what lets closing the window make SingleInstance forget it.
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    QPointer<Probe> closed(first);
    first->close();
    // existing() is already null once the window closes, though its deletion is still only posted.
    QCOMPARE(SingleInstance<Probe>::existing(), nullptr);  // closed, deletion pending
    Probe* second = SingleInstance<Probe>::instance();
    QVERIFY(second != first);
    // Runs the posted deferred deletions, so the first window is actually destroyed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    // Destroying the first window leaves the second one still registered.
    QCOMPARE(SingleInstance<Probe>::existing(), second);
    delete second;
    QCOMPARE(SingleInstance<Probe>::existing(), nullptr);
}

void ShellTest::singleInstanceKeepsAModalDialogWhileItIsOpen() {
    Window5* seen = nullptr;
    Window5* askedAgain = nullptr;
    // The callback runs when a Window5 opens modally, inside ask's nested loop. It checks both
    // lookups return the open dialog, then clicks PushButton2 to close it.
    auto ran = testing_support::whenModalOpens<Window5>([&](Window5* dialog) {
        seen = SingleInstance<Window5>::existing();
        askedAgain = SingleInstance<Window5>::instance();
        QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
    });
    Window5* opened = SingleInstance<Window5>::instance();
    QPointer<Window5> dialog(opened);
    // ask blocks until the dialog closes; ran then shows the callback actually executed.
    const SeedRange seeds = dialog->ask(3);
    QVERIFY(*ran);
    QCOMPARE(seen, opened);
    QCOMPARE(askedAgain, opened);
    QCOMPARE(seeds.lower, 20.0);
    // The dialog is deleted once ask returns, and existing() no longer names it.
    QVERIFY(dialog.isNull());  // closed and gone
    QCOMPARE(SingleInstance<Window5>::existing(), nullptr);
}

}  // namespace korvanel

int main(int argc, char** argv) {
    // Constructed before the test object, so app() and the application menu bar exist for every
    // test.
    korvanel::App app(argc, argv);
    korvanel::ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"

/*
 * Tests the output window as the operator meets it: its fixed layout, its single reused instance,
 * line ends, saving, and printing. Most tests open the window through showReport and drive it by
 * clicking its buttons. Save and print run either through the askSavePath and askPrinter hooks or
 * through the real dialogs, which whenModalOpens answers. Results are checked on disk in the
 * fixture's folder, and printed PDFs are read back with the pdftotext, pdfinfo and pdffonts tools.
 * cleanup closes the window and flushes deferred deletes, so each test starts with no window.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>

#include "report/report_text.h"
#include "report_window/report_file.h"
#include "report_window/window4.h"
#include "support/file_faults.h"
#include "support/widget_test.h"
#include "ui/fixed_layout.h"
#include "ui/single_instance.h"

namespace korvanel {
namespace {

// Any open failure, including a missing file, gives a marker instead of empty bytes. A row
// expecting an empty file therefore fails unless the file really exists and is empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// QVERIFY here leaves only this helper; the failure is still recorded against the running test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A start that fails, a run past 60 seconds, or a nonzero exit all give an empty string, so the
// caller's checks on the output fail instead of matching stale text.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A report of a run with `steps` history lines, newest first, as the main window makes it.
std::string reportWithSteps(int steps) {
    std::string history;
    for (int step = steps; step >= 1; --step) {
        // Only numbers under 10 get a leading zero: 7 gives "07", 12 gives "12", and 400 stays
        // "400".
        history +=
            (step < 10 ? "0" : "") + std::to_string(step) + "  045.00  1.0   022.98  039.93\r";
    }
    return runReport({"Sunday, 13 December 2026", "19:12:20 UTC", 3, "", history});
}

// What the text area gives back for a text: every line end (CR LF or lone CR) as CR LF.
QString withCrLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Opens the window with an empty report, for tests that only need the window itself.
Window4* openWindow() {
    return showReport("");
}

}  // namespace

class Window4Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void controlsStayPutWhenResized();
    void tabOrder();

    void showReportTwiceReusesTheWindow();
    void showReportShowsBeforeSettingText();
    void showReportBringsTheWindowForward();
    void closeDiscardsTheWindow();

    void lineEnds_data();
    void lineEnds();
    void typedLineEndsComeBackAsCrLf();

    void saveRoundTrip_data();
    void saveRoundTrip();
    void saveDialogOffersRtfAndText_data();
    void saveDialogOffersRtfAndText();
    void saveFailureShowsMessage_data();
    void saveFailureShowsMessage();
    void fileFaultsKeepTheOldFileWithOneMessage_data();
    void fileFaultsKeepTheOldFileWithOneMessage();

    void printCancelledPrintsNothing();
    void printDialogCancelPrintsNothing();
    void printWrapsAtTheTextWidth();
    void printLongReport_data();
    void printLongReport();

private:
    testing_support::WidgetFixture fixture_;
};

void Window4Test::init() {
    QVERIFY(fixture_.setUp());
}

// close() alone only schedules deletion, so the DeferredDelete events are delivered here. The last
// check proves the next test's showReport builds a new window.
void Window4Test::cleanup() {
    if (Window4* window = SingleInstance<Window4>::existing()) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture_.tearDown();
    QVERIFY(!SingleInstance<Window4>::existing());
}

// CustomizeWindowHint without WindowCloseButtonHint leaves the title bar with minimize and
// maximize but no close button.
void Window4Test::layout() {
    Window4* window = openWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Output"));
    QCOMPARE(window->size(), QSize(640, 480));
    QCOMPARE(window->minimumSize(), QSize(64, 64));
    QCOMPARE(window->maximumSize(), QSize(32000, 32000));
    QVERIFY(window->isWindow());
    QVERIFY(!window->isModal());

    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);

    QCOMPARE(window->EditField1->geometry(), QRect(0, 0, 550, 480));
    QVERIFY(!window->EditField1->isReadOnly());
    QCOMPARE(window->EditField1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(window->EditField1->palette().color(QPalette::Text), QColor(Qt::black));

    const struct {
        QPushButton* button;
        QString caption;
        QRect geometry;
    } buttons[] = {{window->PushButton1, "Print", QRect(562, 14, 69, 20)},
                   {window->PushButton2, "Save", QRect(562, 46, 69, 20)},
                   {window->PushButton3, "Close", QRect(562, 78, 69, 20)}};
    for (const auto& b : buttons) {
        QCOMPARE(b.button->text(), b.caption);
        QCOMPARE(b.button->geometry(), b.geometry);
        // Times 12 in pixels, as every other Times 12 control of the program.
        QCOMPARE(b.button->font().family(), QStringLiteral("Times"));
        QCOMPARE(b.button->font().pixelSize(), 12);
        // Comparing with pixelFont as well catches any other font property that differs from the
        // program's standard Times 12.
        QCOMPARE(b.button->font(), pixelFont("Times", 12));
        QVERIFY(!b.button->isDefault());
        QVERIFY(!b.button->autoDefault());
    }
}

// The controls keep their fixed geometry at any window size. A resize below the minimum is clamped
// to 64 x 64.
void Window4Test::controlsStayPutWhenResized() {
    Window4* window = openWindow();
    window->resize(900, 700);
    QCOMPARE(window->size(), QSize(900, 700));
    QCOMPARE(window->EditField1->geometry(), QRect(0, 0, 550, 480));
    QCOMPARE(window->PushButton3->geometry(), QRect(562, 78, 69, 20));
    window->resize(10, 10);
    QCOMPARE(window->size(), QSize(64, 64));
}

// Tab moves through the text area and the three buttons, in this order, and round again.
void Window4Test::tabOrder() {
    Window4* window = openWindow();
    // Focus moves only inside the active window, so the test waits for activation before pressing
    // Tab.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->EditField1->setFocus();
    const QWidget* expected[] = {window->PushButton1, window->PushButton2, window->PushButton3,
                                 window->EditField1};
    for (const QWidget* next : expected) {
        // Each Tab goes to whichever widget has focus now. The last one, from PushButton3, must
        // wrap round to the text area.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // An empty text proves that Tab moved focus rather than inserting a tab character.
    QCOMPARE(window->text(), QString());  // no tab typed into the text
}

void Window4Test::showReportTwiceReusesTheWindow() {
    // A QPointer would become null if the first window were deleted, so the identity check below
    // also shows it survived.
    QPointer<Window4> first = showReport("first report\r\n");
    QVERIFY(first->isVisible());
    first->EditField1->setFocus();
    first->EditField1->moveCursor(QTextCursor::End);
    QTest::keyClicks(first->EditField1, "typed by the operator");
    QVERIFY(first->text().contains("typed by the operator"));

    // The second report replaces everything, including what the operator typed.
    Window4* second = showReport("second report\r\n");
    QCOMPARE(second, first.data());
    QVERIFY(second->isVisible());
    QCOMPARE(second->text(), QStringLiteral("second report\r\n"));
}

// A new window is shown with an empty text area that is filled right after.
void Window4Test::showReportShowsBeforeSettingText() {
    // Sees Show events of every object in the application and records the text area's contents
    // whenever a Window4 is shown. It returns false, so the event is still delivered.
    struct ShowWatcher : QObject {
        QStringList textsAtShow;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                if (auto* window = qobject_cast<Window4*>(watched)) {
                    textsAtShow << window->EditField1->toPlainText();
                }
            }
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    Window4* window = showReport("the report\r\n");
    qApp->removeEventFilter(&watcher);
    // Exactly one Show event was seen, and the text was still empty at that moment.
    QCOMPARE(watcher.textsAtShow, QStringList{QString()});
    QCOMPARE(window->text(), QStringLiteral("the report\r\n"));
}

void Window4Test::showReportBringsTheWindowForward() {
    Window4* window = showReport("one\r\n");
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Another top-level widget takes activation, so the second showReport has to bring the
    // existing window back to the front.
    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(QApplication::activeWindow(), &other);

    QCOMPARE(showReport("two\r\n"), window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::activeWindow(), window);
}

void Window4Test::closeDiscardsTheWindow() {
    QPointer<Window4> window = showReport("old report\r\n");
    QTest::keyClicks(window->EditField1, "edit");
    // The Close button hides the window. Its deletion only happens once the posted DeferredDelete
    // events are sent.
    QTest::mouseClick(window->PushButton3, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QVERIFY(!SingleInstance<Window4>::existing());

    Window4* fresh = showReport("new report\r\n");
    QCOMPARE(fresh->text(), QStringLiteral("new report\r\n"));
    // A new window built after a close has the default size again and holds only the new report.
    QCOMPARE(fresh->size(), QSize(640, 480));
}

// Blocks are line ends plus one. For example, "\r\n\r\n\r\r" has four line ends and so five
// blocks, and an empty text still has one block.
void Window4Test::lineEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("one line, no line end") << "abc" << 1;
    QTest::newRow("CR LF") << "a\r\nb\r\n" << 3;
    QTest::newRow("lone CR") << "a\rb\r" << 3;
    // CR-ended history lines followed by a final CR LF: two CRs and one pair give three line ends,
    // so four blocks.
    QTest::newRow("history then CR LF") << "02  x\r01  y\r\r\n" << 4;
    QTest::newRow("blank lines") << "\r\n\r\n\r\r" << 5;
    QTest::newRow("tabs, accents and no-break space kept")
        << QStringLiteral("a\tb\r\nd\u00e9j\u00e0\u00a0vu\r") << 3;
    QTest::newRow("whole report") << QString::fromStdString(reportWithSteps(2)) << 18;
}

// Each line end is a line of its own in the text area and comes back as CR LF.
void Window4Test::lineEnds() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    // toStdString gives UTF-8, so the accented row also checks that the window decodes UTF-8.
    Window4* window = showReport(text.toStdString());
    QCOMPARE(window->EditField1->document()->blockCount(), lines);
    QCOMPARE(window->text(), withCrLf(text));
}

void Window4Test::typedLineEndsComeBackAsCrLf() {
    Window4* window = openWindow();
    window->EditField1->setFocus();
    QTest::keyClicks(window->EditField1, "abc");
    QTest::keyClick(window->EditField1, Qt::Key_Return);
    QTest::keyClicks(window->EditField1, "def");
    // In Qt's text widgets, Shift+Return inserts a line break inside a block. text() still gives
    // it back as CR LF, the same as Return.
    QTest::keyClick(window->EditField1, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(window->EditField1, "ghi");
    QCOMPARE(window->text(), QStringLiteral("abc\r\ndef\r\nghi"));
}

void Window4Test::saveRoundTrip_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("expected");

    // Expected file bytes are the text with CR LF line ends in UTF-8.
    const QString report = QString::fromStdString(reportWithSteps(3));
    const QByteArray reportBytes = withCrLf(report).toUtf8();
    QTest::newRow("empty text") << QString() << QString() << QByteArray() << QByteArray();
    QTest::newRow("report") << report << QString() << QByteArray() << reportBytes;
    QTest::newRow("edited report") << report << QStringLiteral("Checked twice.") << QByteArray()
                                   << reportBytes + QByteArray("Checked twice.");
    QTest::newRow("accented text")
        << QStringLiteral("13 d\u00e9cembre 2026\r\n") << QString() << QByteArray()
        << QByteArray(
               "13 d\xc3\xa9"
               "cembre 2026\r\n");
    // A 10000-byte file must shrink to the 7 new bytes, so saving truncates rather than overwrites
    // in place.
    QTest::newRow("replaces a longer file") << QStringLiteral("short\r") << QString()
                                            << QByteArray(10000, 'x') << QByteArray("short\r\n");
    QTest::newRow("empty text replaces a file")
        << QString() << QString() << QByteArray("old report\r\n") << QByteArray();
}

void Window4Test::saveRoundTrip() {
    QFETCH(QString, report);
    QFETCH(QString, typed);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expected);

    const QString path = fixture_.filePath("report.rtf");
    // Rows with no existing bytes start with no file at the path.
    if (!existing.isEmpty()) writeAll(path, existing);

    Window4* window = showReport(report.toStdString());
    if (!typed.isEmpty()) {
        window->EditField1->setFocus();
        window->EditField1->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->EditField1, typed);
    }
    // Replaces the save dialog, so the click saves straight to this path.
    window->askSavePath = [&](QWidget*) { return path; };
    QSignalSpy saved(window, &Window4::saved);
    QTest::mouseClick(window->PushButton2, Qt::LeftButton);

    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), path);
    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, expected);
    QCOMPARE(bytes, window->text().toUtf8());
    // No UTF-8 byte order mark is written.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Hidden files are listed too, so a temporary or backup file left beside the report would fail
    // here.
    QCOMPARE(QDir(fixture_.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"report.rtf"});
}

void Window4Test::saveDialogOffersRtfAndText_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("savedName");
    QTest::newRow("rtf, full name") << "application/rtf (*.rtf)"
                                    << "run1.rtf"
                                    << "run1.rtf";
    // A name typed without an extension gets the one of the chosen type: "run2" becomes
    // "run2.rtf", and with the text type "run3" becomes "run3.txt".
    QTest::newRow("rtf, bare name") << "application/rtf (*.rtf)"
                                    << "run2"
                                    << "run2.rtf";
    QTest::newRow("text, bare name") << "Plain text (*.txt)"
                                     << "run3"
                                     << "run3.txt";
    // An empty filter makes the handler reject the dialog.
    QTest::newRow("cancelled") << ""
                               << ""
                               << "";
}

// The real save dialog: its types, its default name, and the file it gives back.
void Window4Test::saveDialogOffersRtfAndText() {
    QFETCH(QString, filter);
    QFETCH(QString, typedName);
    QFETCH(QString, savedName);

    Window4* window = showReport("a report\r");
    QSignalSpy saved(window, &Window4::saved);
    QStringList filters;
    QString defaultFilter;
    QString defaultName;
    QString chosenFilter;
    bool seen = false;
    // Runs when a modal window opens. Anything other than the file dialog is closed, so an
    // unexpected box cannot hang the test.
    testing_support::whenModalOpens<QWidget>([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen = true;
        filters = dialog->nameFilters();
        defaultFilter = dialog->selectedNameFilter();
        // The default name is read before any file is selected.
        defaultName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (filter.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(fixture_.path());
        if (dialog->selectedNameFilter() != filter) {
            // Choose the other type in the dialog's type box, as the operator would.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (types) QTest::keyClick(types, Qt::Key_Down);
        }
        chosenFilter = dialog->selectedNameFilter();
        dialog->selectFile(typedName);
        static_cast<QDialog*>(dialog)->accept();  // public as a QDialog
    });
    QTest::mouseClick(window->PushButton2, Qt::LeftButton);

    QVERIFY(seen);
    QCOMPARE(filters, (QStringList{"application/rtf (*.rtf)", "Plain text (*.txt)"}));
    QCOMPARE(defaultFilter, QStringLiteral("application/rtf (*.rtf)"));
    QCOMPARE(defaultName, QStringLiteral("Untitled.rtf"));
    // A cancel writes nothing and emits no signal; the folder stays empty.
    if (savedName.isEmpty()) {
        QCOMPARE(saved.count(), 0);
        QVERIFY(QDir(fixture_.path()).isEmpty());
        return;
    }
    QCOMPARE(chosenFilter, filter);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), fixture_.filePath(savedName));
    // A file of either type gets the same plain bytes, with the lone CR turned into CR LF.
    QCOMPARE(readAll(fixture_.filePath(savedName)), QByteArray("a report\r\n"));
}

void Window4Test::saveFailureShowsMessage_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("target");
    // A regular file where the target's folder should be.
    QTest::newRow("parent is a file") << "notes"
                                      << "notes/report.rtf";
    // A folder with the target's name, holding a file of its own.
    QTest::newRow("folder of that name") << "report.rtf/"
                                         << "report.rtf";
    // With no blocker, the save must fail without creating the missing folder.
    QTest::newRow("missing folder") << ""
                                    << "no such folder/report.rtf";
}

void Window4Test::saveFailureShowsMessage() {
    QFETCH(QString, blocker);
    QFETCH(QString, target);

    const QString path = fixture_.filePath(target);
    const QByteArray keep("a good old report\r\n");
    QString keptFile;
    // A trailing '/' means a folder. Putting a file inside it keeps it non-empty, so it cannot
    // simply be replaced by the report.
    if (blocker.endsWith('/')) {
        QVERIFY(QDir(fixture_.path()).mkpath(blocker));
        keptFile = fixture_.filePath(blocker + "keep.txt");
    } else if (!blocker.isEmpty()) {
        keptFile = fixture_.filePath(blocker);
    }
    if (!keptFile.isEmpty()) writeAll(keptFile, keep);
    const QStringList before = QDir(fixture_.path()).entryList(QDir::AllEntries | QDir::Hidden);

    Window4* window = showReport("the new report\r\n");
    window->askSavePath = [&](QWidget*) { return path; };
    QSignalSpy saved(window, &Window4::saved);
    QString message;
    QString title;
    // Records the message box's text and title, then closes any modal so the click returns.
    testing_support::whenModalOpens<QWidget>([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            title = box->windowTitle();
        }
        modal->close();
    });
    QTest::mouseClick(window->PushButton2, Qt::LeftButton);

    QCOMPARE(saved.count(), 0);
    QCOMPARE(title, QStringLiteral("Output"));
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // A reason follows the path.
    const QString reason = message.mid(message.indexOf(path) + path.size()).trimmed();
    QVERIFY2(!reason.isEmpty(), qPrintable(message));
    if (!keptFile.isEmpty()) QCOMPARE(readAll(keptFile), keep);
    // The folder listing is unchanged, so the failed save neither created nor removed anything.
    QCOMPARE(QDir(fixture_.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QVERIFY(!QFileInfo(path).isFile());
}

void Window4Test::fileFaultsKeepTheOldFileWithOneMessage_data() {
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("fullDisk");  // else: the file-size limit
    QTest::addColumn<QString>("reason");
    QTest::newRow("save on a full disk") << false << true << "No space left on device";
    QTest::newRow("save over the file-size limit") << false << false << "File too large";
    QTest::newRow("print to a file on a full disk") << true << true << "No space left on device";
    QTest::newRow("print to a file over the file-size limit") << true << false << "File too large";
}

// A report saved, or printed to a PDF file, where it cannot be written completely: the old file
// keeps its bytes, nothing else is left in its folder, and one message names the file and the
// reason.
void Window4Test::fileFaultsKeepTheOldFileWithOneMessage() {
    QFETCH(bool, print);
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);

    const QString folder = fixture_.filePath("disk");
    QVERIFY(QDir().mkpath(folder));
    std::optional<testing_support::SmallDisk> disk;
    if (fullDisk) {
        disk.emplace(folder.toStdString(), 256 * 1024);
        // When the small disk cannot be set up here, the row is skipped and the reason is
        // reported.
        if (disk->whyNot()) QSKIP(disk->whyNot()->c_str());
    }
    const QString path = folder + (print ? "/report.pdf" : "/report.rtf");
    const QByteArray old("a good old report\r\n");
    // The old file is written before the disk is filled, so it already has room to exist.
    writeAll(path, old);
    if (fullDisk) QVERIFY(testing_support::fillDisk((folder + "/filler").toStdString(), 4096));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

    Window4* window = showReport(reportWithSteps(400));  // more than the room that is left
    window->askSavePath = [&](QWidget*) { return path; };
    // Used only by the print rows. It sends the print to a PDF at the same path the save rows use.
    window->askPrinter = [&](QPrinter& printer, QWidget*) {
        // What the print dialog's "Print to File (PDF)" sets.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    QSignalSpy saved(window, &Window4::saved);
    QSignalSpy printed(window, &Window4::printed);
    // Collects the text of each message box it closes and notes whether it waited too long.
    testing_support::ModalDriver driver;
    {
        // The limit exists only across the click, so the reads and listings below run without it.
        std::optional<testing_support::FileSizeLimit> limit;
        if (!fullDisk) limit.emplace(4096);
        QTest::mouseClick(print ? window->PushButton1 : window->PushButton2, Qt::LeftButton);
    }

    QVERIFY(!driver.timedOut);
    const QString what = print ? QStringLiteral("The printed report could not be written to")
                               : QStringLiteral("The report could not be saved to");
    // Exactly one message: what failed, the path, a blank line, then the system's reason.
    QCOMPARE(driver.messages, QStringList{what + "\n" + path + "\n\n" + reason});
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(printed.count(), 0);
}

void Window4Test::printCancelledPrintsNothing() {
    Window4* window = showReport(reportWithSteps(2));
    int asked = 0;
    // Returning false stands for a cancelled print dialog. It must be asked exactly once, and
    // nothing is printed.
    window->askPrinter = [&](QPrinter&, QWidget*) {
        ++asked;
        return false;
    };
    QSignalSpy printed(window, &Window4::printed);
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(printed.count(), 0);
}

// No askPrinter hook is set here, so the real QPrintDialog opens and is rejected.
void Window4Test::printDialogCancelPrintsNothing() {
    Window4* window = showReport(reportWithSteps(2));
    QSignalSpy printed(window, &Window4::printed);
    bool sawPrintDialog = false;
    testing_support::whenModalOpens<QWidget>([&](QWidget* modal) {
        sawPrintDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    });
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    QVERIFY(sawPrintDialog);
    QCOMPARE(printed.count(), 0);
}

// A line longer than 540 points wraps: nothing is printed right of 50 + 540 points.
void Window4Test::printWrapsAtTheTextWidth() {
    // The first line is 200 characters, far wider than one printed line. The short line gives
    // words the pattern below ignores.
    Window4* window = showReport(std::string(200, 'a') + "\r\n" + "short line\r\n");
    window->EditField1->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
    const QString pdf = fixture_.filePath("wrapped.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setFullPage(true);
    // printTo returns the number of pages printed.
    QCOMPARE(window->printTo(printer), 1);

    const QString boxes = runTool("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>(a+)<"));
    QList<int> pieces;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto match = it.next();
        QVERIFY(match.captured(1).toDouble() >= 49.5);
        // The half point of slack allows for rounding in the reported boxes.
        QVERIFY2(match.captured(2).toDouble() <= 590.5, qPrintable(match.captured(2)));
        pieces << int(match.captured(3).size());
    }
    // About 6 points per character of a 10-point monospaced font: 89 or 90 to a line.
    QCOMPARE(pieces.size(), 3);
    QVERIFY2(pieces[0] >= 88 && pieces[0] <= 90 && pieces[1] == pieces[0],
             qPrintable(QString::number(pieces[0])));
    // The pieces must add back up to 200, for example 90 + 90 + 20.
    QCOMPARE(pieces[0] + pieces[1] + pieces[2], 200);
}

// Each row prints fullPages full pages plus half a page, so it expects fullPages + 1 pages.
void Window4Test::printLongReport_data() {
    QTest::addColumn<int>("fullPages");
    QTest::newRow("half a page") << 0;
    QTest::newRow("two and a half pages") << 2;
    QTest::newRow("four and a half pages") << 4;
}

// A long report goes to as many pages as it needs: whole lines in blocks at (50, 50) of at
// most 720 points, every history line on a line of its own, in the text area's font.
void Window4Test::printLongReport() {
    QFETCH(int, fullPages);

    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    const QFont font(QStringLiteral("Liberation Mono"), 10);
    // The font height is in printer device pixels; multiplying by 72 and dividing by the DPI gives
    // points. The 720-point block then holds linesPerPage whole lines.
    const double lineHeight = QFontMetricsF(font, &probe).height() * 72.0 / probe.logicalDpiY();
    const int linesPerPage = static_cast<int>(720 / lineHeight);
    QVERIFY(linesPerPage > 40);
    // The report has 16 lines besides its history.
    const int steps = linesPerPage * fullPages + linesPerPage / 2 - 16;
    QVERIFY(steps > 0);

    Window4* window = showReport(reportWithSteps(steps));
    // Set before printing; the pdffonts check below shows the print uses the text area's font.
    window->EditField1->setFont(font);
    const QString pdf = fixture_.filePath("report.pdf");
    window->askPrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setFullPage(true);  // coordinates from the paper's corner
        return true;
    };
    QSignalSpy printed(window, &Window4::printed);
    QTest::mouseClick(window->PushButton1, Qt::LeftButton);
    const int expectedPages = fullPages + 1;
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.at(0).at(0).toInt(), expectedPages);

    const QString info = runTool("pdfinfo", {pdf});
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(expectedPages))),
        qPrintable(info));
    QVERIFY(runTool("pdffonts", {pdf}).contains("LiberationMono"));

    // The printed lines, page after page, are the text area's lines.
    QStringList expectedLines;
    for (const QString& line : window->text().split("\r\n")) {
        // Blank lines and runs of spaces are dropped on both sides, since pdftotext -layout does
        // not keep them as they were.
        if (!line.trimmed().isEmpty()) expectedLines << line.simplified();
    }
    QStringList printedLines;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\""));
    for (int page = 1; page <= expectedPages; ++page) {
        const QStringList pageArgs{"-f", QString::number(page), "-l", QString::number(page)};
        const QString text = runTool("pdftotext", pageArgs + QStringList{"-layout", pdf, "-"});
        QStringList lines;
        for (const QString& line : text.split('\n')) {
            if (!line.trimmed().isEmpty()) lines << line.simplified();
        }
        QVERIFY2(!lines.isEmpty(), qPrintable(QStringLiteral("page %1 is empty").arg(page)));
        printedLines << lines;

        // Where the words are on the page, in points.
        const QString boxes = runTool("pdftotext", pageArgs + QStringList{"-bbox", pdf, "-"});
        // The smallest left and top and the largest bottom over all words give the printed block's
        // extent on this page.
        double left = 1e9, top = 1e9, bottom = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const auto match = it.next();
            left = std::min(left, match.captured(1).toDouble());
            top = std::min(top, match.captured(2).toDouble());
            bottom = std::max(bottom, match.captured(3).toDouble());
        }
        QVERIFY2(left >= 49.5 && left < 52, qPrintable(QString::number(left)));
        QVERIFY2(top >= 49.5 && top < 50 + lineHeight, qPrintable(QString::number(top)));
        // 770.5 is the 50-point top margin plus the 720-point block, with half a point of slack.
        QVERIFY2(bottom <= 770.5, qPrintable(QString::number(bottom)));
        if (page < expectedPages) {
            // Every page before the last is filled to within two lines of the block's bottom, so a
            // page breaks only when the block is full.
            QVERIFY2(bottom > 770 - 2 * lineHeight, qPrintable(QString::number(bottom)));
        }
    }
    QCOMPARE(printedLines, expectedLines);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window4Test)
#include "window4_test.moc"

// "Print/Save" in the main window: the report built from the window's date, time, method and
// history, shown in the one output window, and saved from there through the real save dialog.

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <string>

#include "display/window1.h"
#include "engine/methods.h"
#include "report/report_text.h"
#include "report_window/window4.h"
#include "support/widget_test.h"
#include "ui/single_instance.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::click;
using testing_support::startRun;
using testing_support::whenModalOpens;

namespace {

const std::string kSeparator(48, '_');

// The report's lines down to "Maximum-Liklihood Strategy:", every one ended by CR LF.
std::string reportHead(const QString& date, const QString& time) {
    return kSeparator + "\r\n\r\n" + "Korvanel\r\n" + kReportCredits + "\r\n" + kSeparator +
           "\r\n\r\n" + date.toStdString() + "\r\n" + time.toStdString() + "\r\n\r\n" +
           "Maximum-Liklihood Strategy:\r\n";
}

const std::string kMethod2Line =
    "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% STIMULATOR OUTPUT\r\n"
    "\r\n";

// What the output window shows and gives back: each line end of the report (CR LF, and the
// history's lone CR) as CR LF.
QString asShown(const QString& report) {
    QString text = report;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// "Print/Save" pressed after the answers of a method-2 run: the output window, once it is the
// active window.
Window4* reportAfter(Window1& w, const char* answers) {
    startRun(w, 2);
    answer(w, answers);
    click(w.PushButton4);
    Window4* output = SingleInstance<Window4>::existing();
    if (!output || !QTest::qWaitForWindowActive(output)) return nullptr;
    return output;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

}  // namespace

class Window1ReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE(); }
    void init();
    void cleanup();
    void beforeAnyStart();
    void afterATwoStepRun();
    void noMethodSelected();
    void pressedTwiceBringsTheSameWindowForward();
    void saveWritesWhatTheTextAreaShows();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1ReportTest::init() {
    QVERIFY(fixture_.setUp());
}

void Window1ReportTest::cleanup() {
    if (Window4* output = SingleInstance<Window4>::existing()) output->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture_.tearDown();
}

// Before the first START the date and time lines are empty and the history is empty: the report
// ends with "HISTORY:" and three CR LF.
void Window1ReportTest::beforeAnyStart() {
    Window1& w = fixture_.window();
    QVERIFY(SingleInstance<Window4>::existing() == nullptr);
    click(w.PushButton4);
    const std::string expected = kSeparator + "\r\n\r\nKorvanel\r\n" + kReportCredits + "\r\n" +
                                 kSeparator + "\r\n\r\n\r\n\r\n\r\n" +
                                 "Maximum-Liklihood Strategy:\r\n" + kMethod2Line +
                                 "HISTORY:\r\n\r\n\r\n";
    QCOMPARE(w.lastReport().toStdString(), expected);
    Window4* output = SingleInstance<Window4>::existing();
    QVERIFY(output);
    QVERIFY(output->isVisible());
    QCOMPARE(output->text(), asShown(w.lastReport()));
}

// A two-step run of method 2: the date and time of START, the method line, the empty field
// above the history and the two history lines, newest first, each with its lone CR.
void Window1ReportTest::afterATwoStepRun() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "yn");
    QVERIFY(!QString::fromStdString(w.runSession().mydate()).isEmpty());
    QVERIFY(!QString::fromStdString(w.runSession().mytime()).isEmpty());
    click(w.PushButton4);

    // Success at 45, then failure at the new estimate 32.5, with method 2's intervals.
    const std::string history =
        "02  032.50  0.0   032.07  043.44\r"
        "01  045.00  1.0   022.98  039.93\r";
    QCOMPARE(w.EditField2->text().toStdString(), history);
    const std::string expected = reportHead(QString::fromStdString(w.runSession().mydate()),
                                            QString::fromStdString(w.runSession().mytime())) +
                                 kMethod2Line + "HISTORY:\r\n" + "\r\n" + history + "\r\n";
    QCOMPARE(w.lastReport().toStdString(), expected);
    Window4* output = SingleInstance<Window4>::existing();
    QVERIFY(output);
    QCOMPARE(output->text(), asShown(w.lastReport()));
    // On screen every history line is a line of its own.
    QCOMPARE(output->EditField1->document()->blockCount(), 18);
    QCOMPARE(output->EditField1->document()->findBlockByNumber(14).text(),
             QString::fromStdString(history.substr(0, 32)));
}

// No method selected: "HISTORY:" follows the strategy line directly.
void Window1ReportTest::noMethodSelected() {
    Window1& w = fixture_.window();
    testing_support::selectNoMethod(w);
    click(w.PushButton4);
    QCOMPARE(w.lastReport().toStdString(), reportHead({}, {}) + "HISTORY:\r\n\r\n\r\n");
}

// A second press replaces the text of the same output window, edits included, and brings it to
// the front.
void Window1ReportTest::pressedTwiceBringsTheSameWindowForward() {
    Window1& w = fixture_.window();
    Window4* output = reportAfter(w, "y");
    QVERIFY(output);
    QTest::keyClicks(output->EditField1, QStringLiteral("typed by the operator"));
    QVERIFY(output->text().contains(QStringLiteral("typed by the operator")));

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    answer(w, "n");
    click(w.PushButton4);
    QCOMPARE(SingleInstance<Window4>::existing(), output);
    QVERIFY(QTest::qWaitForWindowActive(output));
    QVERIFY(output->isVisible());
    QCOMPARE(output->text(), asShown(w.lastReport()));
    QVERIFY(w.lastReport().contains(QStringLiteral("02  ")));
    QVERIFY(!output->text().contains(QStringLiteral("typed by the operator")));
}

// "Save" through the real save dialog writes exactly the text the output window shows: the
// report as laid out, each history line on a line of its own, and the operator's edits.
void Window1ReportTest::saveWritesWhatTheTextAreaShows() {
    Window1& w = fixture_.window();
    Window4* output = reportAfter(w, "ynyn");
    QVERIFY(output);
    output->EditField1->moveCursor(QTextCursor::End);
    QTest::keyClicks(output->EditField1, QStringLiteral("Checked by A.B."));

    const QString path = fixture_.folder().filePath(QStringLiteral("run.rtf"));
    QSignalSpy saved(output, &Window4::saved);
    auto ran = whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(fixture_.folder().path());
        dialog->selectFile(QStringLiteral("run.rtf"));
        static_cast<QDialog*>(dialog)->accept();
    });
    click(output->PushButton2);
    QVERIFY(*ran);
    QCOMPARE(saved.count(), 1);
    const QByteArray expected =
        (asShown(w.lastReport()) + QStringLiteral("Checked by A.B.")).toUtf8();
    QCOMPARE(output->text().toUtf8(), expected);
    QCOMPARE(readAll(path), expected);
    QVERIFY(!readAll(path).contains("\r\r"));
    QCOMPARE(readAll(path).count("\r"), readAll(path).count("\r\n"));  // no lone CR left
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1ReportTest)
#include "window1_report_test.moc"

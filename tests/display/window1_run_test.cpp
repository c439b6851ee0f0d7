/*
 * Drives a run in the main window through keys and clicks and checks what each step shows: the
 * set-up that START gives for each method, the history and estimates a method-2 run builds, the
 * guide rows under their popups, the change of colour at stage one, and what Reset and the 52nd
 * answer do and leave alone. Each test gets a fresh main window from the fixture in init() and
 * gives it back in cleanup(). The driver helpers startRun and answer stand in for the operator,
 * and readouts captures every readout text and colour so that a whole screen can be compared at
 * once.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "display/window1.h"
#include "format/number_text.h"
#include "run/readouts.h"
#include "support/widget_test.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::kCancel;
using testing_support::Readouts;
using testing_support::readouts;
using testing_support::showsSplash;
using testing_support::startRun;
using testing_support::textColour;

namespace {

// Progress colours of the three main readouts: black before stage one, red from it.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// Turns the UTF-8 text of numberText and runFullMessage into a QString for comparison with widget
// text.
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

class Window1RunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE(); }
    void init();
    void cleanup();
    void startSetsUpEachMethod_data();
    void startSetsUpEachMethod();
    void methodTwoRunShowsTheEstimateFromStepFour();
    void guideRowsFollowTheirPopups();
    void progressColoursFromStageOne();
    void resetMidRunClearsTheReadouts();
    void keyAfterResetExtendsTheOldLogFromStepOne();
    void fiftySecondResponseIsRefusedWithAMessage();
    void startWithNoMethodSelected();

private:
    testing_support::MainWindowFixture fixture_;
};

// A failed set-up fails the test at once, before it touches a window.
void Window1RunTest::init() {
    QVERIFY(fixture_.setUp());
}

void Window1RunTest::cleanup() {
    fixture_.tearDown();
}

// Methods 1 and 2 open no dialog and use fixed bounds. Methods 3 and 4 place the bounds around the
// typed motor threshold: method 3 at 15 either side (50 gives 35 to 65, 10 gives -5 to 25); method
// 4 at 10 either side of 50 and 9 either side of 47. Cancel falls back to method 2's 20 to 80 and
// first output 45. The history line can differ from the logged output, for example 049.75 against
// 50.
void Window1RunTest::startSetsUpEachMethod_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");  // into the motor-threshold dialog
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("shown");      // the first output in the large display
    QTest::addColumn<QString>("firstLine");  // start of the history line of a first success
    QTest::addColumn<double>("logged");      // that trial's output in the log

    QTest::newRow("method 1") << 1 << "" << 0.0 << 100.0 << "37"
                              << "01  037.00  1.0   " << 37.0;
    QTest::newRow("method 2") << 2 << "" << 20.0 << 80.0 << "45"
                              << "01  045.00  1.0   " << 45.0;
    QTest::newRow("method 3, Enter 50") << 3 << "50" << 35.0 << 65.0 << "50"
                                        << "01  049.75  1.0   " << 50.0;
    QTest::newRow("method 3, Enter 10") << 3 << "10" << -5.0 << 25.0 << "10"
                                        << "01  009.50  1.0   " << 10.0;
    QTest::newRow("method 4, Enter 50") << 4 << "50" << 40.0 << 60.0 << "50"
                                        << "01  049.75  1.0   " << 50.0;
    QTest::newRow("method 4, Enter 47") << 4 << "47" << 38.0 << 56.0 << "47"
                                        << "01  046.77  1.0   " << 47.0;
    QTest::newRow("method 3, Cancel") << 3 << kCancel << 20.0 << 80.0 << "45"
                                      << "01  045.00  1.0   " << 45.0;
    QTest::newRow("method 4, Cancel") << 4 << kCancel << 20.0 << 80.0 << "45"
                                      << "01  045.00  1.0   " << 45.0;
}

// startRun reports whether the motor-threshold dialog opened, and only methods 3 and 4 open it.
void Window1RunTest::startSetsUpEachMethod() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, shown);
    QFETCH(QString, firstLine);
    QFETCH(double, logged);
    Window1& w = fixture_.window();

    const bool dialogOpened = startRun(w, method, typed);
    QCOMPARE(dialogOpened, method >= 3);
    if (dialogOpened) {
        QCOMPARE(w.motorThresholdSeeds().lower, lower);
        QCOMPARE(w.motorThresholdSeeds().upper, upper);
        // After the dialog closes, the key answers below must reach the main window, so the test
        // waits until it is active again.
        QVERIFY(QTest::qWaitForWindowActive(&w));  // the keys belong to the main window again
    }
    QCOMPARE(w.selectedMethod(), method);  // Cancel keeps the method
    QCOMPARE(w.EditField8->text(), text(numberText(lower)));
    QCOMPARE(w.EditField10->text(), text(numberText(upper)));
    QCOMPARE(w.EditField9->text(), QStringLiteral("7"));
    for (const QLineEdit* field : {w.EditField8, w.EditField9, w.EditField10}) {
        QVERIFY(field->isReadOnly());
    }
    QCOMPARE(w.StaticText4->text(), shown);
    QCOMPARE(w.StaticText5->text(), QStringLiteral("Next Output to Try:"));
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = 1     Failure = 0"));
    QCOMPARE(w.StaticText1->text(), QStringLiteral("MT Estimate"));
    QCOMPARE(w.StaticText2->text(), QStringLiteral("Confidence Interval"));
    QCOMPARE(w.StaticText7->text(), QStringLiteral("00"));
    QCOMPARE(w.StaticText3->text(), QStringLiteral("CI"));
    QVERIFY(w.EditField2->text().isEmpty());
    QVERIFY(!w.PushButton1->isEnabled());
    for (const QRadioButton* radio :
         {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        QVERIFY(!radio->isEnabled());
    }
    QVERIFY(!QString::fromStdString(w.runSession().mydate()).isEmpty());
    QVERIFY(!QString::fromStdString(w.runSession().mytime()).isEmpty());

    // The first answer puts three entries in the log: the two bounds at indices 1 and 2, then the
    // tried output at index 3.
    answer(w, "y");
    QVERIFY2(w.EditField2->text().startsWith(firstLine), qPrintable(w.EditField2->text()));
    QCOMPARE(w.runSession().run().engine.nrstimulus, 3);
    QCOMPARE(w.runSession().run().engine.thevariable2[1], lower);
    QCOMPARE(w.runSession().run().engine.thevariable2[2], upper);
    QCOMPARE(w.runSession().run().engine.thevariable2[3], logged);
}

// The first three answers leave the placeholders in place; note the trailing space that "Next
// Output to Try: " gains after an answer. Step 4 gives the first estimate, 54.64, and the large
// display shows it rounded to 55. The guide rows use their default popups at 80%, 100% and 120% of
// the estimate and its interval: 54.64 x 0.8 = 43.71, 47.43 x 0.8 = 37.95 and 54.64 x 1.2 = 65.57.
void Window1RunTest::methodTwoRunShowsTheEstimateFromStepFour() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    for (const char* a : {"n", "y", "n"}) {
        answer(w, a);
        QCOMPARE(w.StaticText5->text(), QStringLiteral("Next Output to Try: "));
        QCOMPARE(w.StaticText1->text(), QStringLiteral("MT Estimate"));
        QCOMPARE(w.StaticText2->text(), QStringLiteral("Confidence Interval"));
        QCOMPARE(w.StaticText7->text(), QStringLiteral("00"));
        QCOMPARE(w.StaticText3->text(), QStringLiteral("CI"));
    }
    answer(w, "y");
    QCOMPARE(w.runSession().run().stepnum, 4);
    QCOMPARE(w.StaticText4->text(), QStringLiteral("55"));
    QCOMPARE(w.StaticText1->text(), QStringLiteral("MT Estimate: 54.64"));
    QCOMPARE(w.StaticText2->text(), QStringLiteral("CI: 47.43 - 60.52"));
    QCOMPARE(w.EditField2->text(), QStringLiteral("04  057.29  1.0   047.43  060.52\r"
                                                  "03  053.24  0.0   048.70  065.13\r"
                                                  "02  062.19  1.0   043.99  059.60\r"
                                                  "01  045.00  0.0   043.97  076.41\r"));
    // Each history line ends in a lone CR, newest first, and the document counts every CR as a
    // block break.
    QCOMPARE(w.EditField2->document()->blockCount(), 5);  // four lines and the empty last one
    QCOMPARE(w.StaticText7->text(), QStringLiteral("43.71"));
    QCOMPARE(w.StaticText3->text(), QStringLiteral("CI: 37.95 - 48.42"));
    QCOMPARE(w.StaticText8->text(), QStringLiteral("54.64"));
    QCOMPARE(w.StaticText23->text(), QStringLiteral("CI: 47.43 - 60.52"));
    QCOMPARE(w.StaticText9->text(), QStringLiteral("65.57"));
    QCOMPARE(w.StaticText24->text(), QStringLiteral("CI: 56.92 - 72.63"));
}

// A popup index is a percentage of the estimate. Before any START a row shows "XX", and before the
// first estimate it shows "00". At 54.64, index 0 gives 00.00, index 10 gives 05.46 and index 200
// gives 109.28, with twice the interval.
void Window1RunTest::guideRowsFollowTheirPopups() {
    Window1& w = fixture_.window();
    w.PopupMenu1->setCurrentIndex(50);
    QCOMPARE(w.StaticText7->text(), QStringLiteral("XX"));
    QCOMPARE(w.StaticText3->text(), QStringLiteral("CI"));

    startRun(w, 2);
    answer(w, "nyn");
    w.PopupMenu2->setCurrentIndex(10);
    QCOMPARE(w.StaticText8->text(), QStringLiteral("00"));
    QCOMPARE(w.StaticText23->text(), QStringLiteral("CI"));

    answer(w, "y");  // step 4, estimate 54.64
    w.PopupMenu1->setCurrentIndex(0);
    QCOMPARE(w.StaticText7->text(), QStringLiteral("00.00"));
    QCOMPARE(w.StaticText3->text(), QStringLiteral("CI: 00.00 - 00.00"));
    QCOMPARE(w.StaticText8->text(), QStringLiteral("05.46"));  // row 2 at 10%
    w.PopupMenu3->setCurrentIndex(200);
    QCOMPARE(w.StaticText9->text(), QStringLiteral("109.28"));
    QCOMPARE(w.StaticText24->text(), QStringLiteral("CI: 94.87 - 121.05"));
    QCOMPARE(w.PopupMenu1->currentIndex(), 0);  // START and Reset leave the popups alone
    w.PushButton3->click();
    QCOMPARE(w.PopupMenu3->currentIndex(), 200);
}

// The first 11 answers keep the readouts black; the 12th reaches stage 1, which turns them red and
// sets only the first of the three beep flags.
void Window1RunTest::progressColoursFromStageOne() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nynynynynyn");  // 11 steps: method 2 reaches stage 1 after step 11
    for (const QLabel* readout : {w.StaticText4, w.StaticText1, w.StaticText2}) {
        QCOMPARE(textColour(readout), kBlack);
    }
    answer(w, "y");
    for (const QLabel* readout : {w.StaticText4, w.StaticText1, w.StaticText2}) {
        QCOMPARE(textColour(readout), kRed);
    }
    QCOMPARE(w.runSession().run().mybeep, (std::array<bool, 3>{true, false, false}));
}

// After 12 steps, Reset puts back the idle texts, the black colours, the enabled START and method
// buttons, the editable seed fields and the splash picture. It also sets the step and beep flags
// to zero.
void Window1RunTest::resetMidRunClearsTheReadouts() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nynynynynyny");  // 12 steps, readouts red
    const double next = w.runSession().run().outputToTry;
    const double estimate = w.runSession().run().mysetting;
    const double twelfth = w.runSession().run().estimate[12];
    const QString date = QString::fromStdString(w.runSession().mydate());
    QVERIFY(!showsSplash(w));  // the run's graph

    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    const Readouts afterReset = readouts(w);
    const Readouts expected{
        {"", "Next Output to Try:", "Success = 1     Failure = 0", "MT Estimate:", "CI:", "", "",
         "00", "00", "00", "CI: 00-00", "CI: 00-00", "CI: 00-00"},
        {kBlack, kBlack, kBlack}};
    QCOMPARE(afterReset.texts, expected.texts);
    QCOMPARE(afterReset.colours, expected.colours);
    QVERIFY(w.PushButton1->isEnabled());
    for (const QRadioButton* radio :
         {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        QVERIFY(radio->isEnabled());
    }
    QCOMPARE(w.selectedMethod(), 2);
    for (const QLineEdit* field : {w.EditField8, w.EditField9, w.EditField10}) {
        QVERIFY(!field->isReadOnly());
    }
    QVERIFY(showsSplash(w));  // the graph is gone from the canvas
    QCOMPARE(w.runSession().run().stepnum, 0);
    QCOMPARE(w.runSession().run().mybeep, (std::array<bool, 3>{}));
    // What Reset leaves alone.
    QCOMPARE(w.runSession().run().outputToTry, next);
    QCOMPARE(w.runSession().run().mysetting, estimate);
    QCOMPARE(w.runSession().run().estimate[12], twelfth);
    QCOMPARE(w.runSession().run().engine.nrstimulus, 14);
    QCOMPARE(QString::fromStdString(w.runSession().mydate()), date);

    // A second Reset changes nothing more.
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    QCOMPARE(readouts(w), afterReset);
    QVERIFY(w.PushButton1->isEnabled());
    QCOMPARE(w.runSession().run().stepnum, 0);
}

// After Reset, an answer key without START still records a trial. The log keeps its six entries
// and appends the seventh at 55, the kept next output 54.64 rounded. The history starts again from
// step 1 with a single line.
void Window1RunTest::keyAfterResetExtendsTheOldLogFromStepOne() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nyny");  // next output 54.64
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    answer(w, "y");
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(w.runSession().run().engine.nrstimulus, 7);
    QCOMPARE(w.runSession().run().engine.thevariable2[7], 55.0);
    QVERIFY2(w.EditField2->text().startsWith(QStringLiteral("01  054.64  1.0   ")),
             qPrintable(w.EditField2->text()));
    QCOMPARE(w.EditField2->text().count(QLatin1Char('\r')), 1);
    QCOMPARE(w.StaticText5->text(), QStringLiteral("Next Output to Try: "));
    QVERIFY(w.PushButton1->isEnabled());  // still Ready: a key is no START
}

// 51 alternating answers fill the run. At step 51 the interval collapses onto the estimate itself.
// The hook for the message box is set before the 52nd key, because the box is modal and blocks
// until it is closed with Ok.
void Window1RunTest::fiftySecondResponseIsRefusedWithAMessage() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    for (int i = 0; i < 51; ++i)
        answer(w, i % 2 == 0 ? "n" : "y");
    QCOMPARE(w.runSession().run().stepnum, 51);
    // At step 51 the tables hold nothing: the interval is the estimate itself.
    QCOMPARE(w.runSession().run().lciarray[51], w.runSession().run().estimate[51]);
    QCOMPARE(w.runSession().run().uciarray[51], w.runSession().run().estimate[51]);
    const Readouts before = readouts(w);

    QString message;
    auto ran = testing_support::whenModalOpens<QMessageBox>([&message](QMessageBox* box) {
        message = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer(w, "y");
    QVERIFY(*ran);
    QCOMPARE(message, text(runFullMessage()));
    // The refused answer changes nothing: the count stays at 51 steps and 53 log entries (2 bounds
    // and 51 trials), and every readout is as before.
    QCOMPARE(w.runSession().run().stepnum, 51);
    QCOMPARE(w.runSession().run().engine.nrstimulus, 53);
    QCOMPARE(readouts(w), before);
}

// With no method selected, START opens no dialog and writes no bounds, so the empty seed fields
// are logged as 0. Answers still advance the steps, but at step 4 the interval shows zeros and the
// large display stays black.
void Window1RunTest::startWithNoMethodSelected() {
    Window1& w = fixture_.window();
    testing_support::selectNoMethod(w);
    QCOMPARE(w.selectedMethod(), kNoMethod);
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // No set-up: the fields keep their (empty) text, read as 0.
    QVERIFY(w.EditField8->text().isEmpty());
    QCOMPARE(w.runSession().run().engine.thevariable2[1], 0.0);
    QCOMPARE(w.runSession().run().engine.thevariable2[2], 0.0);
    answer(w, "nyny");
    QCOMPARE(w.runSession().run().stepnum, 4);
    QCOMPARE(w.StaticText2->text(), QStringLiteral("CI: 00.00 - 00.00"));
    QCOMPARE(textColour(w.StaticText4), kBlack);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1RunTest)
#include "window1_run_test.moc"

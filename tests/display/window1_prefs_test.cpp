// The main window and its preferences file: the reading a second after the window opens, the
// first start without a file, the "Prefs" button, keys chosen in the key-capture dialog, and a
// file that cannot be read. Real windows, real mouse and key events, a fresh working folder.

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <vector>

#include "display/window1.h"
#include "engine/methods.h"
#include "prefs/window2.h"
#include "prefs/window3.h"
#include "run/pest_run.h"
#include "support/widget_test.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::chooseKeys;
using testing_support::click;
using testing_support::keyTarget;
using testing_support::kNewPrefsFile;
using testing_support::kOpeningValuesPrefs;
using testing_support::ModalDriver;
using testing_support::prefsBytes;
using testing_support::prefsReadAtOnce;
using testing_support::prefsReadByTimer;
using testing_support::putPrefs;
using testing_support::startRun;

namespace {

// A second after opening, give or take the timer's coarseness.
constexpr qint64 kAboutOneSecondMs = 900;

// Everything the preferences set in the main window.
struct MainPrefs {
    int voice, bell, click, successkey, failkey;
    bool successall, failall;
    int method;
    bool operator==(const MainPrefs&) const = default;
};

MainPrefs mainPrefs(const Window1& w) {
    int checked = 0;
    for (const QRadioButton* radio :
         {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        checked += radio->isChecked() ? 1 : 0;
    }
    return {w.Slider1->value(),          w.Slider2->value(),
            w.Slider3->value(),          w.runSession().keys.successkey,
            w.runSession().keys.failkey, w.runSession().keys.successall,
            w.runSession().keys.failall, checked > 1 ? -1 : w.selectedMethod()};
}

// For QCOMPARE's failure messages.
char* toString(const MainPrefs& p) {
    return QTest::toString(QStringLiteral("volumes %1 %2 %3, keys %4 %5, all-keys %6 %7, method %8")
                               .arg(p.voice)
                               .arg(p.bell)
                               .arg(p.click)
                               .arg(p.successkey)
                               .arg(p.failkey)
                               .arg(p.successall)
                               .arg(p.failall)
                               .arg(p.method));
}

const MainPrefs kOpeningValues{0, 85, 85, 49, 48, false, false, 2};
const MainPrefs kNewFileValues{0, 100, 100, 121, 110, false, false, 2};

// A key typed into the key-capture dialog, as the platform delivers it.
void typeKey(Window3* capture, char ascii) {
    QTest::keyClick(capture->windowHandle(), ascii);
}

// Queues what the operator does in the preferences dialog: both keys chosen by pressing them
// in the key capture, then OK.
void chooseBothKeys(ModalDriver& driver, char success, char failure) {
    driver.then<Window2>([](Window2* dialog) {
        click(dialog->PushButton2);  // the success key
        click(dialog->PushButton3);  // the failure key
        click(dialog->PushButton4);  // OK
    });
    driver.then<Window3>([success](Window3* capture) { typeKey(capture, success); });
    driver.then<Window3>([failure](Window3* capture) { typeKey(capture, failure); });
}

// START pressed with keys it refuses: one message that says `why` and names Prefs, Prefs opens
// (and is cancelled here), and no run starts: START stays enabled and no journal is begun.
void startIsRefused(Window1& w, const QString& why) {
    {
        ModalDriver driver;
        driver.then<Window2>([](Window2* dialog) { click(dialog->PushButton5); });  // Cancel
        startRun(w, 2);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.front().contains(why), qPrintable(driver.messages.front()));
        QVERIFY(driver.messages.front().contains(QStringLiteral("Prefs")));
    }
    QVERIFY(w.runSession().isReady());
    QVERIFY(!w.runSession().isUnderWay());
    QVERIFY(w.PushButton1->isEnabled());
    QVERIFY(!QDir(QStringLiteral("runs")).exists());
}

}  // namespace

class Window1PrefsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void firstStartOpensTheDialogAfterASecond();
    void firstStartOkKeepsTheChoices();
    void fileIsReadOneSecondAfterOpeningNotAtOnce();
    void keysChosenInTheDialogAnswerTheNextRun();
    void prefsDuringARunKeepsTheRunsMethodAndTables();
    void unreadableFileIsToldOnceAndTheWindowRuns();
    void prefsBeforeTheStartUpReadingReadsOnce();
    void keyLineAfterAStartBeforeTheStartUpReading();
    void keyLineAfterPrefsDuringARun();
    void keysWithoutCharacterChosenAreKeptForTheNextStart();
    void startRefusesWhileTheAnswersShareAKey_data();
    void startRefusesWhileTheAnswersShareAKey();
    void startRefusesAnAnswerKeyThatNamesNoKey_data();
    void startRefusesAnAnswerKeyThatNamesNoKey();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1PrefsTest::cleanup() {
    fixture_.tearDown();
}

// No PREFS: about a second after opening the preferences dialog opens over a file that already
// holds a new file's 49 bytes; after Cancel the main window holds those values.
void Window1PrefsTest::firstStartOpensTheDialogAfterASecond() {
    QElapsedTimer clock;
    ModalDriver driver;
    qint64 shownAfterMs = -1;
    QByteArray fileWhileShown;
    bool mainWindowWaiting = false;
    driver.then<Window2>([&](Window2* dialog) {
        shownAfterMs = clock.elapsed();
        fileWhileShown = prefsBytes();
        mainWindowWaiting = dialog->isModal() && dialog->isVisible();
        click(dialog->PushButton5);  // Cancel
    });
    MainPrefs before{};
    clock.start();
    QVERIFY(
        fixture_.setUp(prefsReadByTimer(std::nullopt, [&](Window1& w) { before = mainPrefs(w); })));
    Window1& w = fixture_.window();
    QCOMPARE(before, kOpeningValues);

    QTRY_COMPARE_WITH_TIMEOUT(driver.modalWidgetsSeen, 1, 10000);
    QTRY_VERIFY(driver.allStepsDone());
    QTRY_COMPARE(mainPrefs(w), kNewFileValues);
    QVERIFY(mainWindowWaiting);
    QVERIFY2(shownAfterMs >= kAboutOneSecondMs, qPrintable(QString::number(shownAfterMs)));
    QCOMPARE(fileWhileShown, kNewPrefsFile);
    QCOMPARE(fileWhileShown.size(), qsizetype(49));
    QCOMPARE(prefsBytes(), kNewPrefsFile);
    QVERIFY(driver.messages.isEmpty());
    QVERIFY(!driver.timedOut);
    QVERIFY(!w.Timer5->isActive());
    QTest::qWait(200);
    QCOMPARE(driver.modalWidgetsSeen, 1);  // one dialog, once
}

// The first start's dialog with OK: the operator's choices are written and the main window
// takes them from the file.
void Window1PrefsTest::firstStartOkKeepsTheChoices() {
    ModalDriver driver;
    driver.then<Window2>([](Window2* dialog) {
        click(dialog->RadioButton4);
        click(dialog->CheckBox2);
        dialog->Slider2->setValue(40);
        click(dialog->PushButton4);  // OK
    });
    QVERIFY(fixture_.setUp(prefsReadByTimer(std::nullopt)));
    Window1& w = fixture_.window();
    QTRY_VERIFY_WITH_TIMEOUT(driver.allStepsDone() && driver.modalWidgetsSeen == 1, 10000);
    QTRY_COMPARE(mainPrefs(w), (MainPrefs{0, 40, 100, 121, 110, false, true, 4}));
    QCOMPARE(prefsBytes(),
             QByteArray("PESTPREFS\t0\t40\t100\t121\t110\t0\t1\t0\t0\t0\t1\tENDOFFILE"));
    QVERIFY(driver.messages.isEmpty());
}

// A file that selects method 3 selects it when Timer5 fires, about a second after opening;
// until then the window shows its own opening values.
void Window1PrefsTest::fileIsReadOneSecondAfterOpeningNotAtOnce() {
    QElapsedTimer clock;
    qint64 methodChangedAfterMs = -1;
    MainPrefs before{};
    clock.start();
    QVERIFY(fixture_.setUp(prefsReadByTimer(
        "PESTPREFS\t0\t70\t60\t65\t66\t0\t0\t0\t0\t1\t0\tENDOFFILE", [&](Window1& w) {
            before = mainPrefs(w);
            QObject::connect(w.RadioButton3, &QRadioButton::toggled, &w, [&](bool on) {
                if (on && methodChangedAfterMs < 0) methodChangedAfterMs = clock.elapsed();
            });
        })));
    Window1& w = fixture_.window();
    QCOMPARE(before, kOpeningValues);
    QTRY_COMPARE_WITH_TIMEOUT(mainPrefs(w), (MainPrefs{0, 70, 60, 65, 66, false, false, 3}), 10000);
    QVERIFY2(methodChangedAfterMs >= kAboutOneSecondMs,
             qPrintable(QString::number(methodChangedAfterMs)));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Keys chosen in the dialog's key capture with real key presses answer the next run; the old
// keys mean nothing any more, and the choice is in the file for the next start.
void Window1PrefsTest::keysChosenInTheDialogAnswerTheNextRun() {
    QVERIFY(fixture_.setUp());
    Window1& w = fixture_.window();
    ModalDriver driver;
    chooseBothKeys(driver, 'k', 'm');
    click(w.PushButton6);
    QVERIFY(!driver.timedOut);
    QVERIFY(driver.allStepsDone());
    QCOMPARE(driver.modalWidgetsSeen, 3);
    QCOMPARE(w.runSession().keys.successkey, int('k'));
    QCOMPARE(w.runSession().keys.failkey, int('m'));
    QCOMPARE(prefsBytes(),
             QByteArray("PESTPREFS\t0\t85\t85\t107\t109\t0\t0\t0\t1\t0\t0\tENDOFFILE"));

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    startRun(w, 2);
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = k     Failure = m"));
    answer(w, "k10m");  // "1" and "0" were the keys before
    QCOMPARE(w.runSession().run().stepnum, 2);
    QCOMPARE(w.runSession().run().engine.thevariable1[3],
             1.0);  // step 1, after the two seed trials
    QCOMPARE(w.runSession().run().engine.thevariable1[4], 0.0);
    QVERIFY(w.EditField2->text().startsWith(QStringLiteral("02  ")));
}

// "Prefs" during a run whose method is not the file's default: keys, flags and volumes apply,
// the method buttons stay as the run set them, and the rest of the run keeps its method's
// tables.
void Window1PrefsTest::prefsDuringARunKeepsTheRunsMethodAndTables() {
    // The file's default is method 3; the run uses method 1.
    const QByteArray file = "PESTPREFS\t0\t70\t60\t49\t48\t0\t0\t0\t0\t1\t0\tENDOFFILE";
    QVERIFY(fixture_.setUp(prefsReadAtOnce(file)));
    Window1& w = fixture_.window();
    QCOMPARE(w.selectedMethod(), 3);
    startRun(w, 1);
    QCOMPARE(w.selectedMethod(), 1);
    const char* answers = "nynynyyn";
    answer(w, "nyny");

    // Changed since the file was read: the bell volume on the main window, and the keys in a
    // PREFS of their own, read at once; then the file is put back as it was.
    w.Slider2->setValue(5);
    chooseKeys(w, [](ResponseKeys& k) { k.successall = true; });
    putPrefs(file);
    ModalDriver driver;
    driver.then<Window2>([](Window2* dialog) {
        QVERIFY(dialog->RadioButton3->isChecked());  // the dialog shows the file's default
        click(dialog->PushButton5);                  // Cancel
    });
    click(w.PushButton6);
    QVERIFY(!driver.timedOut);
    QCOMPARE(driver.modalWidgetsSeen, 1);
    QCOMPARE(mainPrefs(w), (MainPrefs{0, 70, 60, 49, 48, false, false, 1}));
    for (const QRadioButton* radio :
         {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        QVERIFY(!radio->isEnabled());
    }
    QVERIFY(!w.PushButton1->isEnabled());

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    answer(w, answers + 4);
    QCOMPARE(w.runSession().run().stepnum, 8);

    // The same answers in a plain run of method 1, and of the file's method 3.
    auto runOf = [&](int method) {
        PestRun reference;
        const SeedRange seeds = fixedSeedRange(1).value();
        reference.start(seeds.lower, seeds.upper, kRunSpread);
        for (const char* a = answers; *a; ++a)
            reference.record(*a == 'y' ? 1 : 0, method);
        return reference;
    };
    const PestRun method1 = runOf(1);
    const PestRun method3 = runOf(3);
    bool tablesDiffer = false;
    for (int step = 5; step <= 8; ++step) {
        const auto s = static_cast<std::size_t>(step);
        QCOMPARE(w.runSession().run().estimate[s], method1.estimate[s]);
        QCOMPARE(w.runSession().run().lciarray[s], method1.lciarray[s]);
        QCOMPARE(w.runSession().run().uciarray[s], method1.uciarray[s]);
        tablesDiffer = tablesDiffer || method3.lciarray[s] != method1.lciarray[s] ||
                       method3.uciarray[s] != method1.uciarray[s];
    }
    QVERIFY(tablesDiffer);  // method 3's tables would have shown other intervals
}

// A folder named PREFS: one message naming the file by its full path, no dialog, and the window
// goes on with its own values; a run works as ever.
void Window1PrefsTest::unreadableFileIsToldOnceAndTheWindowRuns() {
    ModalDriver driver;
    QVERIFY(fixture_.setUp(
        prefsReadByTimer(std::nullopt, [](Window1&) { QVERIFY(QDir().mkdir("PREFS")); })));
    Window1& w = fixture_.window();
    QTRY_COMPARE_WITH_TIMEOUT(driver.messages.size(), qsizetype(1), 10000);
    QTRY_VERIFY(!w.Timer5->isActive() && QApplication::activeModalWidget() == nullptr);
    QTest::qWait(200);
    QCOMPARE(driver.messages.size(), qsizetype(1));
    QCOMPARE(driver.modalWidgetsSeen, 0);
    const QString message = driver.messages[0];
    QVERIFY2(message.contains(fixture_.folder().prefsPath()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Is a directory")), qPrintable(message));
    QCOMPARE(mainPrefs(w), kOpeningValues);
    QVERIFY(QFileInfo(QStringLiteral("PREFS")).isDir());

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    startRun(w, 2);
    answer(w, "yny");
    QCOMPARE(w.runSession().run().stepnum, 3);
}

// "Prefs" pressed before Timer5 has fired: the reading after the dialog closes stands for the
// start-up one, which does not fall into the open dialog; so a file that cannot be read is told
// once, by the dialog.
void Window1PrefsTest::prefsBeforeTheStartUpReadingReadsOnce() {
    ModalDriver driver;
    QVERIFY(fixture_.setUp(
        prefsReadByTimer(std::nullopt, [](Window1&) { QVERIFY(QDir().mkdir("PREFS")); })));
    Window1& w = fixture_.window();
    if (!w.Timer5->isActive()) QSKIP("the window took more than a second to open");
    driver.then<Window2>([](Window2* dialog) {
        QTest::qWait(1500);  // past the second of Timer5
        click(dialog->PushButton5);
    });
    click(w.PushButton6);
    QVERIFY(!driver.timedOut);
    QCOMPARE(driver.modalWidgetsSeen, 1);
    QTest::qWait(200);
    QCOMPARE(driver.messages.size(), qsizetype(1));
    QVERIFY(driver.messages[0].contains(QStringLiteral("could not be read")));
    QVERIFY(!w.Timer5->isActive());
    QCOMPARE(mainPrefs(w), kOpeningValues);
}

// START within the first second, before the file is read: the key line shows the window's own
// keys, and once the file's keys count (success "0", failure "1"), it shows those.
void Window1PrefsTest::keyLineAfterAStartBeforeTheStartUpReading() {
    QVERIFY(fixture_.setUp(
        prefsReadByTimer("PESTPREFS\t0\t85\t85\t48\t49\t0\t0\t0\t1\t0\t0\tENDOFFILE")));
    Window1& w = fixture_.window();
    if (!w.Timer5->isActive()) QSKIP("the window took more than a second to open");
    startRun(w, 2);
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = 1     Failure = 0"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer5->isActive(), 10000);
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = 0     Failure = 1"));
    answer(w, "1");  // the key shown for failures
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(w.runSession().run().engine.thevariable1[3], 0.0);
}

// "Prefs" during a run: the key line shows the keys chosen, which are those that count.
void Window1PrefsTest::keyLineAfterPrefsDuringARun() {
    QVERIFY(fixture_.setUp());
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "y");
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = 1     Failure = 0"));
    ModalDriver driver;
    driver.then<Window2>([](Window2* dialog) {
        click(dialog->PushButton2);  // the success key
        click(dialog->CheckBox2);    // every other key a failure
        click(dialog->PushButton4);  // OK
    });
    driver.then<Window3>([](Window3* capture) { typeKey(capture, 'k'); });
    click(w.PushButton6);
    QVERIFY(driver.allStepsDone());
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = k     Failure = ANY"));

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    answer(w, "k1");  // "1" was the success key before: now a failure
    QCOMPARE(w.runSession().run().stepnum, 3);
    QCOMPARE(w.runSession().run().engine.thevariable1[4], 1.0);
    QCOMPARE(w.runSession().run().engine.thevariable1[5], 0.0);
}

// A foot switch's Page Down and a clicker's F5, chosen with real key presses in the key-capture
// dialog, are written to PREFS and read back by the next start as the same keys, which answer.
void Window1PrefsTest::keysWithoutCharacterChosenAreKeptForTheNextStart() {
    QVERIFY(fixture_.setUp());
    Window1& w = fixture_.window();
    ModalDriver driver;
    driver.then<Window2>([](Window2* dialog) {
        click(dialog->PushButton2);
        click(dialog->PushButton3);
        QCOMPARE(dialog->StaticText5->text(), QStringLiteral("KEY =     PAGE DOWN"));
        QCOMPARE(dialog->StaticText6->text(), QStringLiteral("KEY =     F5"));
        click(dialog->PushButton4);
    });
    driver.then<Window3>(
        [](Window3* capture) { QTest::keyClick(capture->windowHandle(), Qt::Key_PageDown); });
    driver.then<Window3>(
        [](Window3* capture) { QTest::keyClick(capture->windowHandle(), Qt::Key_F5); });
    click(w.PushButton6);
    QVERIFY(driver.allStepsDone());
    QCOMPARE(prefsBytes(),
             QByteArray("PESTPREFS\t0\t85\t85\t1200105\t1200005\t0\t0\t0\t1\t0\t0\tENDOFFILE"));

    // The next start: a fresh window reads the file (here at once, not a second later).
    QVERIFY(fixture_.reopen(testing_support::testSeams()));
    Window1& next = fixture_.window();
    QCOMPARE(next.runSession().keys.successkey, 1200105);
    QCOMPARE(next.runSession().keys.failkey, 1200005);
    QCOMPARE(next.StaticText6->text(), QStringLiteral("Success = PAGE DOWN     Failure = F5"));
    startRun(next, 2);
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_F5, Qt::Key_F6, Qt::Key_Shift}) {
        QTest::keyClick(next.windowHandle(), key);
        QVERIFY(testing_support::waitForAnswers(next));
    }
    QCOMPARE(next.runSession().run().stepnum, 2);
    QCOMPARE(next.runSession().run().engine.thevariable1[3], 1.0);
    QCOMPARE(next.runSession().run().engine.thevariable1[4], 0.0);
}

void Window1PrefsTest::startRefusesWhileTheAnswersShareAKey_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::newRow("y and y") << QByteArray(
        "PESTPREFS\t0\t85\t85\t121\t121\t0\t0\t0\t1\t0\t0\tENDOFFILE");
    QTest::newRow("Y and y, case ignored")
        << QByteArray("PESTPREFS\t0\t85\t85\t89\t121\t0\t0\t0\t1\t0\t0\tENDOFFILE");
}

// A file that gives one key to both answers would record every press as "no MEP": START says so
// in one message and opens Prefs, and no run starts (by the button or by Return, and no
// journal is begun) until two keys are chosen there.
void Window1PrefsTest::startRefusesWhileTheAnswersShareAKey() {
    QFETCH(QByteArray, prefs);
    QVERIFY(fixture_.setUp(prefsReadAtOnce(prefs)));
    Window1& w = fixture_.window();
    const QString shownBefore = w.StaticText4->text();
    startIsRefused(w, QStringLiteral("same key ("));
    QCOMPARE(w.StaticText4->text(), shownBefore);

    {
        ModalDriver driver;
        driver.then<Window2>([](Window2* dialog) {
            click(dialog->PushButton3);  // the failure key
            click(dialog->PushButton4);  // OK
        });
        driver.then<Window3>([](Window3* capture) { typeKey(capture, 'n'); });
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(keyTarget(w), Qt::Key_Return);  // START, the default button
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QCOMPARE(driver.messages.size(), 1);
    }
    QCOMPARE(w.runSession().keys.failkey, int('n'));
    QVERIFY(w.runSession().isReady());  // the refused START stays refused; the next one runs

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    startRun(w, 2);
    QVERIFY(w.runSession().isUnderWay());
    QTest::keyClick(keyTarget(w), 'n');
    QVERIFY(testing_support::waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 1);
}

void Window1PrefsTest::startRefusesAnAnswerKeyThatNamesNoKey_data() {
    QTest::addColumn<QByteArray>("successKey");
    QTest::addColumn<QByteArray>("failKey");
    QTest::addColumn<QString>("said");
    for (const char* code :
         {"-2147483648", "2147483647", "0", "-1", "2147483648", "1200200", "1114111"}) {
        QTest::addRow("success %s", code)
            << QByteArray(code) << QByteArray("110") << QStringLiteral("The success key");
        QTest::addRow("failure %s", code)
            << QByteArray("121") << QByteArray(code) << QStringLiteral("The failure key");
    }
}

// A PREFS key that no key sends (written by hand, or by another program) would leave one answer
// impossible to give: START says so in one message and opens Prefs, and no run starts (no key
// line with a blank side, no journal) until a key is chosen there.
void Window1PrefsTest::startRefusesAnAnswerKeyThatNamesNoKey() {
    QFETCH(QByteArray, successKey);
    QFETCH(QByteArray, failKey);
    QFETCH(QString, said);
    const QByteArray prefs =
        "PESTPREFS\t0\t85\t85\t" + successKey + "\t" + failKey + "\t0\t0\t0\t1\t0\t0\tENDOFFILE";
    QVERIFY(fixture_.setUp(prefsReadAtOnce(prefs)));
    Window1& w = fixture_.window();
    startIsRefused(w, said);

    // Keys chosen in Prefs: the next START runs, and both answers are given.
    {
        ModalDriver driver;
        chooseBothKeys(driver, 'y', 'n');
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(keyTarget(w), Qt::Key_Return);  // START: refused once more, Prefs opens
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QCOMPARE(driver.messages.size(), 1);
    }
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    startRun(w, 2);
    QVERIFY(w.runSession().isUnderWay());
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = y     Failure = n"));
    for (char key : {'y', 'n'}) {
        QTest::keyClick(keyTarget(w), key);
        QVERIFY(testing_support::waitForAnswers(w));
    }
    QCOMPARE(w.runSession().run().stepnum, 2);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1PrefsTest)
#include "window1_prefs_test.moc"

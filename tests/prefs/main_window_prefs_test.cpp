// The main window's side of the preferences (its loadprefs and the "Prefs" button), against a
// stand-in with the main window's sliders, method buttons, START button and key members.

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include "prefs/main_window_prefs.h"
#include "prefs/window2.h"
#include "prefs/window3.h"
#include "support/unwritable_working_folder.h"
#include "support/widget_test.h"

using korvanel::MainWindowPrefsTargets;
using korvanel::Window2;
using korvanel::Window3;
using korvanel::testing_support::click;
using korvanel::testing_support::kNewPrefsFile;
using korvanel::testing_support::ModalDriver;
using korvanel::testing_support::prefsBytes;
using korvanel::testing_support::putPrefs;
using korvanel::testing_support::WidgetFixture;

namespace {

// Sends the key to the dialog's native window through windowHandle(), so it arrives the way the
// platform delivers it. The dialog must already be shown for that handle to exist.
void typeKey(Window3* capture, char ascii) {
    QTest::keyClick(capture->windowHandle(), ascii);
}

// The main window's preference targets with its opening values: keys "1" and "0", volumes
// 0 (disabled), 85, 85, method 2.
class StandInMainWindow : public QWidget {
public:
    // Slider1 is the voice slider and starts disabled, yet loadMainWindowPrefs must still set its
    // value (see the "disabled voice slider is set too" row). Checking methods[1] makes the
    // opening method 2.
    StandInMainWindow() {
        Slider1 = slider(0);
        Slider1->setEnabled(false);
        Slider2 = slider(85);
        Slider3 = slider(85);
        for (QRadioButton*& b : methods)
            b = new QRadioButton(this);
        methods[1]->setChecked(true);
        PushButton1 = new QPushButton("START", this);
    }

    // The braced list must follow the member order of MainWindowPrefsTargets. The keys and
    // all-keys flags go in by address, so the prefs code changes these plain members directly.
    MainWindowPrefsTargets targets() {
        return {Slider1,  Slider2,     Slider3,  methods,    &successkey,
                &failkey, &successall, &failall, PushButton1};
    }

    // Returns the 1-based number of the one checked button, 0 when none is checked and -1 when
    // several are. A reading that checks two buttons therefore fails compareWith instead of
    // matching either. Example: only methods[2] checked gives 3.
    int checkedMethod() const {
        int method = 0;
        for (int m = 1; m <= 4; ++m) {
            if (methods[m - 1]->isChecked()) method = method == 0 ? m : -1;
        }
        return method;
    }

    QSlider* Slider1;
    QSlider* Slider2;
    QSlider* Slider3;
    korvanel::MethodButtons methods{};
    QPushButton* PushButton1;
    int successkey = 49;
    int failkey = 48;
    bool successall = false;
    bool failall = false;

private:
    // With a range of 0..100, QSlider clamps any value it is given, so -3 becomes 0 and 150
    // becomes 100. The out-of-range row relies on this, because the reader hands such numbers on
    // unchanged.
    QSlider* slider(int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setRange(0, 100);
        s->setValue(value);
        return s;
    }
};

// Expected state, in compareWith's order: the voice, bell and click slider values, the success and
// fail key codes, the two all-keys flags, then the checkedMethod result.
struct MainValues {
    int voice, bell, click, successkey, failkey;
    bool successall, failall;
    int method;
};

void compareWith(const StandInMainWindow& w, const MainValues& v) {
    QCOMPARE(w.Slider1->value(), v.voice);
    QCOMPARE(w.Slider2->value(), v.bell);
    QCOMPARE(w.Slider3->value(), v.click);
    QCOMPARE(w.successkey, v.successkey);
    QCOMPARE(w.failkey, v.failkey);
    QCOMPARE(w.successall, v.successall);
    QCOMPARE(w.failall, v.failall);
    QCOMPARE(w.checkedMethod(), v.method);
}

// Matches the constructor of StandInMainWindow: keys 49 and 48, voice 0, bell and click 85, method
// 2.
const MainValues kOpeningValues{0, 85, 85, 49, 48, false, false, 2};
// What kNewPrefsFile yields once read: volumes 0/100/100, keys 121 and 110 (captioned y and n), no
// all-keys flags, and method flags 0 1 0 0, which give method 2.
const MainValues kNewPrefsFileValues{0, 100, 100, 121, 110, false, false, 2};

}  // namespace

// Lets QTest::addColumn<MainValues> and QFETCH carry the struct through the data table. It must
// stand outside every namespace, which is why it follows the closing brace.
Q_DECLARE_METATYPE(MainValues)

class MainWindowPrefsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before each test slot and cleanup after it. The tests below make PREFS
    // relative to the current folder and remove fixture_.path() as the working folder, so they
    // rely on setUp having prepared that folder.
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    // First start: no file. The dialog opens with the file already written; after Cancel the
    // main window holds the new file's values.
    void firstStartWithoutFile() {
        StandInMainWindow main;
        ModalDriver driver;
        QByteArray fileWhileShown;
        // This step runs once the modal Window2 is open. The file's bytes are copied at that
        // moment, which proves the file was written before the dialog showed; PushButton5 then
        // closes the dialog as Cancel, and Cancel's re-read of the new file gives
        // kNewPrefsFileValues.
        driver.then<Window2>([&](Window2* w) {
            fileWhileShown = prefsBytes();
            click(w->PushButton5);
        });
        const auto shown = korvanel::loadMainWindowPrefs(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.modalWidgetsSeen, 1);
        QCOMPARE(fileWhileShown, kNewPrefsFile);
        QVERIFY(shown.empty());
        compareWith(main, kNewPrefsFileValues);
    }

    void readsTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("runUnderWay");
        QTest::addColumn<MainValues>("expected");
        QTest::newRow("new file") << kNewPrefsFile << false << kNewPrefsFileValues;
        // A bare signature reads every field as zero. With no method flag and no run under way,
        // every method button ends unchecked, so checkedMethod gives 0.
        QTest::newRow("only the signature")
            << QByteArray("PESTPREFS") << false << MainValues{0, 0, 0, 0, 0, false, false, 0};
        // Two method flags are set, and the later one wins, so the method is 3.
        QTest::newRow("methods 0 1 1 0")
            << QByteArray("PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t1\t0\tENDOFFILE") << false
            << MainValues{0, 100, 100, 121, 110, false, false, 3};
        QTest::newRow("both all-keys flags, equal keys")
            << QByteArray("PESTPREFS\t0\t100\t100\t32\t32\t1\t1\t1\t0\t0\t0\tENDOFFILE") << false
            << MainValues{0, 100, 100, 32, 32, true, true, 1};
        QTest::newRow("disabled voice slider is set too")
            << QByteArray("PESTPREFS\t40\t50\t60\t121\t110\t0\t0\t0\t0\t0\t1\tENDOFFILE") << false
            << MainValues{40, 50, 60, 121, 110, false, false, 4};
        // No ENDOFFILE is needed here. The values -3 and 150 are clamped by the sliders to 0 and
        // 100.
        QTest::newRow("volumes outside the sliders stop at their ends")
            << QByteArray("PESTPREFS\t-3\t150\t100\t121\t110\t0\t0\t0\t1\t0\t0") << false
            << MainValues{0, 100, 100, 121, 110, false, false, 2};
        // START is disabled, so a run is under way. Volumes, keys and flags still change, but
        // method 2 stays even though the file sets flag 4.
        QTest::newRow("during a run the method stays")
            << QByteArray("PESTPREFS\t10\t20\t30\t65\t66\t1\t0\t0\t0\t0\t1\tENDOFFILE") << true
            << MainValues{10, 20, 30, 65, 66, true, false, 2};
        QTest::newRow("during a run no method flag leaves the method")
            << QByteArray("PESTPREFS") << true << MainValues{0, 0, 0, 0, 0, false, false, 2};
        // One wrong letter in the signature, like an empty file, leaves every opening value in
        // place.
        QTest::newRow("no signature changes nothing")
            << QByteArray("PESTPREFX\t10\t20\t30\t65\t66\t1\t0\t0\t0\t0\t1\tENDOFFILE") << false
            << kOpeningValues;
        QTest::newRow("empty file changes nothing") << QByteArray("") << false << kOpeningValues;
    }

    void readsTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(bool, runUnderWay);
        QFETCH(MainValues, expected);
        putPrefs(file);
        StandInMainWindow main;
        // A disabled START button is what marks a run as under way.
        main.PushButton1->setEnabled(!runUnderWay);
        ModalDriver driver(3000);  // no dialog may open: one that did would be closed and noticed
        const auto shown = korvanel::loadMainWindowPrefs(&main, main.targets());
        QVERIFY(shown.empty());
        QVERIFY(driver.messages.isEmpty());
        QCOMPARE(driver.modalWidgetsSeen, 0);
        QVERIFY(!driver.timedOut);
        compareWith(main, expected);
        QCOMPARE(prefsBytes(), file);  // reading never writes
    }

    // A folder named PREFS occupies the file's path, so opening it fails. The message must quote
    // the path and carry the system's "Is a directory" text, appear once, and equal the single
    // string that is returned.
    void unreadableFileIsToldOnceAndChangesNothing() {
        QVERIFY(QDir().mkdir("PREFS"));
        StandInMainWindow main;
        ModalDriver driver(3000);
        const auto shown = korvanel::loadMainWindowPrefs(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.messages.size(), 1);
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(driver.messages[0], QString::fromStdString(shown[0]));
        QVERIFY(driver.messages[0].contains("\"" + fixture_.prefsPath() + "\""));
        QVERIFY(driver.messages[0].contains("Is a directory"));
        compareWith(main, kOpeningValues);
    }

    // PushButton2 opens key capture for the success key and 'k' (code 107) answers it,
    // RadioButton3 picks method 3, the click slider moves to 42, and PushButton4 is OK, which
    // saves the values and applies them.
    void prefsButtonOkAppliesTheSavedValues() {
        putPrefs(kNewPrefsFile);
        StandInMainWindow main;
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            click(w->PushButton2);
            click(w->RadioButton3);
            w->Slider3->setValue(42);
            click(w->PushButton4);
        });
        // The driver's steps run in order, so this one runs when the key-capture dialog opens from
        // inside the first step's click.
        driver.then<Window3>([](Window3* c) { typeKey(c, 'k'); });
        const auto shown = korvanel::openPrefsDialog(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QVERIFY(shown.empty());
        // The file now holds 107 in the success-key field, 42 as the click volume and method flags
        // 0 0 1 0. Every other field keeps the new file's value.
        QCOMPARE(prefsBytes(), "PESTPREFS\t0\t100\t42\t107\t110\t0\t0\t0\t0\t1\t0\tENDOFFILE");
        compareWith(main, MainValues{0, 100, 42, 107, 110, false, false, 3});
    }

    // Cancel still reads the file, undoing changes made on the main window since.
    void prefsButtonCancelRestoresTheFileValues() {
        // The file says bell 70, click 80, keys 65/66 and method 1. The main window is then moved
        // to bell 5 and method 4, and Reset Defaults inside the dialog is also thrown away by
        // Cancel.
        putPrefs("PESTPREFS\t0\t70\t80\t65\t66\t0\t0\t1\t0\t0\t0\tENDOFFILE");
        StandInMainWindow main;
        main.Slider2->setValue(5);
        main.methods[3]->setChecked(true);
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            click(w->PushButton1);  // Reset Defaults, then Cancel: nothing is kept
            click(w->PushButton5);
        });
        korvanel::openPrefsDialog(&main, main.targets());
        QVERIFY(!driver.timedOut);
        compareWith(main, MainValues{0, 70, 80, 65, 66, false, false, 1});
    }

    // Method 1 is checked while START is disabled. OK writes method 4 and success-all to the file
    // and applies success-all, but the main window keeps method 1.
    void prefsButtonDuringARunLeavesTheMethod() {
        putPrefs(kNewPrefsFile);
        StandInMainWindow main;
        main.methods[0]->setChecked(true);
        main.PushButton1->setEnabled(false);
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            click(w->RadioButton4);
            click(w->CheckBox1);
            click(w->PushButton4);
        });
        korvanel::openPrefsDialog(&main, main.targets());
        QVERIFY(!driver.timedOut);
        compareWith(main, MainValues{0, 100, 100, 121, 110, true, false, 1});
        QCOMPARE(prefsBytes(), "PESTPREFS\t0\t100\t100\t121\t110\t1\t0\t0\t0\t0\t1\tENDOFFILE");
    }

    // OK cannot save: the operator is told (once as the dialog opens, once for the save), and
    // the dialog's values apply anyway; the main window adds no message of its own.
    void failedSaveAppliesTheChoicesUntilQuit() {
        // With PREFS a folder, reading fails as the dialog opens and saving fails on OK.
        // PushButton3 with 'x' sets the fail key to 120, which the main window still takes; its
        // other values come out as the new file's.
        QVERIFY(QDir().mkdir("PREFS"));
        StandInMainWindow main;
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            click(w->PushButton3);
            click(w->PushButton4);
        });
        driver.then<Window3>([](Window3* c) { typeKey(c, 'x'); });
        const auto shown = korvanel::openPrefsDialog(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.messages.size(), 2);
        QVERIFY(driver.messages[0].contains("could not be read"));
        QVERIFY(driver.messages[1].contains("could not be saved"));
        QCOMPARE(shown.size(), std::size_t(2));
        compareWith(main, MainValues{0, 100, 100, 121, 120, false, false, 2});
    }

    // Cancel's reading of the still-unreadable file adds no second message, and the main window
    // keeps its opening values.
    void cancelOverAnUnreadableFileIsToldOnce() {
        QVERIFY(QDir().mkdir("PREFS"));
        StandInMainWindow main;
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) { click(w->PushButton5); });
        const auto shown = korvanel::openPrefsDialog(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.messages.size(), 1);
        QCOMPARE(shown.size(), std::size_t(1));
        compareWith(main, kOpeningValues);
    }

    // The working folder has gone, so no file can be made there (not even by root): one dialog,
    // one message, and after Cancel the main window carries on with its own values.
    void missingFileThatCannotBeCreatedOpensOneDialogOnly() {
        // The fixture's folder is removed as the working folder, so creating PREFS there fails.
        QVERIFY(QDir(fixture_.path()).removeRecursively());
        StandInMainWindow main;
        ModalDriver driver(5000);
        driver.then<Window2>([](Window2* w) { click(w->PushButton5); });
        const auto shown = korvanel::loadMainWindowPrefs(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.modalWidgetsSeen, 1);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages[0].contains("could not be saved"));
        QCOMPARE(shown.size(), std::size_t(1));
        compareWith(main, kOpeningValues);
    }

    // Each row names a way for UnwritableWorkingFolder to make the working folder unwritable. The
    // test body receives it as `folder`.
    void missingFileThatCannotBeCreatedThenOkKeepsTheChoices_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("working folder removed") << "removed";
        QTest::newRow("working folder on a full disk") << "full disk";
    }

    // Started where no PREFS can be made: the new file fails as the dialog opens and the same
    // save fails on OK; the operator is told once, and the choices apply.
    void missingFileThatCannotBeCreatedThenOkKeepsTheChoices() {
        // When this machine cannot produce the condition, the test is skipped with the given
        // reason rather than failing. RadioButton1 then OK makes two saves fail, yet only one
        // message is shown; it carries the system's reason text, and method 1 still applies.
        QFETCH(QString, folder);
        const korvanel::testing_support::UnwritableWorkingFolder unwritable(folder);
        if (unwritable.skipReason()) QSKIP(unwritable.skipReason()->c_str());
        StandInMainWindow main;
        ModalDriver driver(5000);
        driver.then<Window2>([](Window2* w) {
            click(w->RadioButton1);
            click(w->PushButton4);
        });
        const auto shown = korvanel::loadMainWindowPrefs(&main, main.targets());
        QVERIFY(!driver.timedOut);
        QCOMPARE(driver.modalWidgetsSeen, 1);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages[0].contains("could not be saved"));
        QVERIFY2(driver.messages[0].contains(unwritable.reason()), qPrintable(driver.messages[0]));
        QCOMPARE(shown.size(), std::size_t(1));
        compareWith(main, MainValues{0, 100, 100, 121, 110, false, false, 1});
    }

private:
    // One fixture serves the whole test object and is reset by init and cleanup around each slot.
    WidgetFixture fixture_;
};

// QTEST_MAIN supplies main() and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowPrefsTest)
#include "main_window_prefs_test.moc"

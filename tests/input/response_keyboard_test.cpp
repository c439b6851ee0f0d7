/*
 * Drives the main window through keyboard events and checks how key releases become recorded
 * responses. Each test gets a fresh window from MainWindowFixture in init and tears it down in
 * cleanup. It then picks the success and failure keys with chooseKeys or a preferences file, often
 * starts a run with startRun, sends keys to keyTarget or to a focused control, and reads the step
 * count and the history field EditField2. The cases cover keys never acting on the focused
 * control, and Return pressing START only while START is enabled. They also cover counting on
 * release and once per hold, X's unmarked repeats, the all-keys flags and keys sent while a modal
 * dialog is open.
 */
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTextCursor>
#include <QtTest>

#include "display/window1.h"
#include "display/window1_driver.h"
#include "input/response_keyboard.h"
#include "input/window5.h"
#include "support/widget_test.h"

namespace korvanel {

using testing_support::answer;
using testing_support::chooseKeys;
using testing_support::keyTarget;
using testing_support::startRun;
using testing_support::waitForAnswers;

namespace {

// Marks rows where a key records nothing; -1 cannot be confused with a 0 or 1 response.
constexpr int kNoResponse = -1;

// The response recorded by the latest step, from its history line ("1.0" or "0.0").
int latestResponse(const Window1& w) {
    // With no step recorded yet, the history has no line to read.
    if (w.runSession().run().stepnum == 0) return kNoResponse;
    // The history text begins with the newest step's line, and the response is the three
    // characters at offset 12; anything but "1.0" counts as failure.
    return w.EditField2->text().mid(12, 3) == QStringLiteral("1.0") ? 1 : 0;
}

// Everything a key could wrongly change on the window's controls.
struct ControlState {
    // The application-wide focus widget, so a key that moved focus shows up as a difference.
    QWidget* focus = nullptr;
    QList<int> popups;
    QList<int> sliders;
    QList<bool> radios;
    QList<bool> buttonsDown;
    // Compared as a whole, so any change in focus, popup index, slider value, radio check or
    // button down state fails the test.
    bool operator==(const ControlState&) const = default;
};

ControlState controlState(const Window1& w) {
    return {
        QApplication::focusWidget(),
        {w.PopupMenu1->currentIndex(), w.PopupMenu2->currentIndex(), w.PopupMenu3->currentIndex()},
        {w.Slider1->value(), w.Slider2->value(), w.Slider3->value()},
        {w.RadioButton1->isChecked(), w.RadioButton2->isChecked(), w.RadioButton3->isChecked(),
         w.RadioButton4->isChecked()},
        {w.PushButton1->isDown(), w.PushButton2->isDown(), w.PushButton3->isDown(),
         w.PushButton4->isDown(), w.PushButton6->isDown()}};
}

}  // namespace

class ResponseKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysNeverActOnControls_data();
    void keysNeverActOnControls();
    void returnPressesStartOnlyWhileEnabled();
    void returnThatStartedAndClosedTheDialogIsNoAnswer();
    void keyCountsOnItsReleaseOnce();
    void autoRepeatCountsOnce();
    void modifiersAloneMeanNothing();
    void keysWithoutCharacterAnswer_data();
    void keysWithoutCharacterAnswer();
    void heldKeyWithUnmarkedRepeatsCountsOnce();
    void heldReturnPressesStartOnceAndAnswersNothing();
    void repeatPressAfterTheWaitGivesNoSecondAnswer();
    void quickTapsCountEach_data();
    void quickTapsCountEach();
    void arrowKeysAnswerByTheirCodes_data();
    void arrowKeysAnswerByTheirCodes();
    void lettersIgnoreCase();
    void allKeysFlags_data();
    void allKeysFlags();
    void noKeysWhileADialogIsOpen();
    void copyShortcutWorksAndIsNoAnswer();

private:
    // Holds the window under test; init sets it up and cleanup tears it down around every test
    // function.
    testing_support::MainWindowFixture fixture_;
};

void ResponseKeyboardTest::init() {
    // A failed setup stops the test function here instead of running it on a broken window.
    QVERIFY(fixture_.setUp());
}

void ResponseKeyboardTest::cleanup() {
    fixture_.tearDown();
}

// With every key but TAB a success (successall) and TAB the failure key, a key press on any
// focused control records a response and leaves the controls and the focus as they were.
// A key event as the window system delivers it, with its time stamp in milliseconds; X sends
// the repeats of a held key as such events, unmarked, the release and the press of a pair with
// the same time stamp.
static void sendKey(Window1& w, QEvent::Type type, Qt::Key key, char text, quint64 timestamp) {
    // Text is one Latin-1 character with no modifiers, and no autorepeat flag is passed, so the
    // receiver sees an unmarked event.
    QKeyEvent event(type, key, Qt::NoModifier, QString(QLatin1Char(text)));
    // The time stamp lets the receiver pair a repeat's release with the press that carries the
    // same stamp.
    event.setTimestamp(timestamp);
    QApplication::sendEvent(keyTarget(w), &event);
}

// A key held down: pressed at `down`, repeated by X as unmarked pairs from 660 ms on every
// 40 ms, released at `up`.
static void holdKey(Window1& w, Qt::Key key, char text, quint64 down, quint64 up) {
    sendKey(w, QEvent::KeyPress, key, text, down);
    // Example: down 10000 and up 12000 give pairs at 10660, 10700 and so on up to 11980, 34 pairs,
    // each release and press sharing one stamp.
    for (quint64 t = down + 660; t < up; t += 40) {
        sendKey(w, QEvent::KeyRelease, key, text, t);
        sendKey(w, QEvent::KeyPress, key, text, t);
    }
    // The final release has no press after it, and that is what ends the hold.
    sendKey(w, QEvent::KeyRelease, key, text, up);
}

void ResponseKeyboardTest::keysNeverActOnControls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("running");  // after START; before it keys are recorded all the same
    QTest::addColumn<int>("response");

    struct Key {
        const char* name;
        Qt::Key key;
        int response;
    };
    // Expected response per key: TAB and Backtab map to the failure code 9, Shift alone records
    // nothing, and every other key counts as success under successall.
    const Key keys[] = {{"SPACE", Qt::Key_Space, 1},
                        {"TAB", Qt::Key_Tab, 0},
                        {"Backtab", Qt::Key_Backtab, 0},
                        {"Return", Qt::Key_Return, 1},
                        {"Up", Qt::Key_Up, 1},
                        {"Down", Qt::Key_Down, 1},
                        {"Left", Qt::Key_Left, 1},
                        {"Right", Qt::Key_Right, 1},
                        {"PageDown", Qt::Key_PageDown, 1},
                        {"Home", Qt::Key_Home, 1},
                        {"F5", Qt::Key_F5, 1},
                        {"Shift", Qt::Key_Shift, kNoResponse}};
    // Controls that get focus before START; the list below is used once a run has started. Each
    // list is crossed with every key.
    const char* ready[] = {"PushButton1",  "PushButton2",  "PushButton3", "PushButton4",
                           "PushButton6",  "PopupMenu1",   "Slider3",     "Slider2",
                           "RadioButton1", "RadioButton2", "EditField2"};
    const char* running[] = {"PushButton2", "PushButton3", "PushButton4", "PushButton6",
                             "PopupMenu2",  "Slider3",     "EditField2"};
    for (const char* control : ready) {
        for (const Key& k : keys) {
            if (k.key == Qt::Key_Return) continue;  // Return presses START while it is enabled
            QTest::addRow("ready, %s, %s", control, k.name)
                << control << int(k.key) << false << k.response;
        }
    }
    for (const char* control : running) {
        for (const Key& k : keys) {
            QTest::addRow("running, %s, %s", control, k.name)
                << control << int(k.key) << true << k.response;
        }
    }
}

void ResponseKeyboardTest::keysNeverActOnControls() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, running);
    QFETCH(int, response);
    Window1& w = fixture_.window();
    // The keys are chosen before any START, so the same key line holds for ready rows and running
    // rows alike.
    chooseKeys(w, [](ResponseKeys& k) {
        k.successall = true;
        k.failkey = 9;  // TAB
    });
    if (running) startRun(w, 2);

    auto* target = w.centralWidget()->findChild<QWidget*>(control);
    QVERIFY(target);
    // Focus is set by object name and verified, so the key goes to that control rather than
    // wherever focus happened to be.
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // The snapshot is taken after focusing, so the comparison sees only what the key changed.
    const ControlState before = controlState(w);
    // The spies are held through shared_ptr because QSignalSpy cannot be copied into a QList.
    QList<std::shared_ptr<QSignalSpy>> clicks;
    for (QPushButton* button :
         {w.PushButton1, w.PushButton2, w.PushButton3, w.PushButton4, w.PushButton6}) {
        clicks.append(std::make_shared<QSignalSpy>(button, &QPushButton::clicked));
        clicks.append(std::make_shared<QSignalSpy>(button, &QPushButton::pressed));
    }

    // The press and release go to the focused control itself, not to keyTarget.
    QTest::keyClick(target, static_cast<Qt::Key>(key));

    QCOMPARE(controlState(w), before);
    for (const auto& spy : clicks)
        QCOMPARE(spy->count(), 0);
    // START stays enabled before the run and disabled during it, so the key did not press it.
    QCOMPARE(w.PushButton1->isEnabled(), !running);
    // A response means exactly one step; a key that records nothing leaves the count at 0.
    QCOMPARE(w.runSession().run().stepnum, response == kNoResponse ? 0 : 1);
    QCOMPARE(latestResponse(w), response);
}

void ResponseKeyboardTest::returnPressesStartOnlyWhileEnabled() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) {
        k.successkey = 13;  // ENTER
    });
    w.PushButton2->setFocus();
    QSignalSpy quit(w.PushButton2, &QPushButton::clicked);

    // START is enabled before the run, so this Return presses it: the readout shows 45 and the key
    // line appears, but no step is recorded.
    QTest::keyClick(keyTarget(w), Qt::Key_Return);
    QCOMPARE(w.StaticText4->text(), QStringLiteral("45"));
    QVERIFY(!w.PushButton1->isEnabled());
    // The success code 13 is shown as ENTER in the key line.
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = ENTER     Failure = 0"));
    QCOMPARE(w.runSession().run().stepnum, 0);  // the Return that pressed START is no answer
    QCOMPARE(quit.count(), 0);

    QTest::keyClick(keyTarget(w), Qt::Key_Return);  // START is disabled now: an answer
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(latestResponse(w), 1);
    // Keypad Enter also gives 13 and so is a second success; it comes right after the first
    // answer, so the test waits for it instead of checking at once.
    QTest::keyClick(keyTarget(w), Qt::Key_Enter);
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 2);
    // PushButton2 had focus throughout, yet neither Return clicked it.
    QCOMPARE(quit.count(), 0);
}

void ResponseKeyboardTest::returnThatStartedAndClosedTheDialogIsNoAnswer() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) { k.successkey = 13; });
    // With RadioButton3 selected, START opens the Window5 dialog.
    QTest::mouseClick(w.RadioButton3, Qt::LeftButton);
    // The callback runs once the modal dialog has opened; ran reports whether it ran.
    auto ran = testing_support::whenModalOpens<Window5>([](Window5* dialog) {
        QTest::keyClicks(dialog->EditField1, "50");
        // Only a press is sent in the dialog; its release arrives later in the main window.
        QTest::keyPress(dialog->EditField1, Qt::Key_Return);  // closes the dialog
    });
    QTest::keyPress(keyTarget(w), Qt::Key_Return);  // presses START, which opens the dialog
    QVERIFY(*ran);
    QCOMPARE(w.motorThresholdSeeds().lower, 35.0);
    QCOMPARE(w.StaticText4->text(), QStringLiteral("50"));
    // Waits for the main window to be active again so that the two releases below reach it.
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Both Returns are released in the main window: neither press reached it as an answer.
    QTest::keyRelease(keyTarget(w), Qt::Key_Return);
    QTest::keyRelease(keyTarget(w), Qt::Key_Return);
    QCOMPARE(w.runSession().run().stepnum, 0);

    // A fresh press and release afterwards does count, so only the releases whose presses went
    // elsewhere were passed over.
    QTest::keyClick(keyTarget(w), Qt::Key_Return);
    QCOMPARE(w.runSession().run().stepnum, 1);
}

void ResponseKeyboardTest::keyCountsOnItsReleaseOnce() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    // A press alone records nothing; the step is counted on the release.
    QTest::keyPress(keyTarget(w), '1');
    QCOMPARE(w.runSession().run().stepnum, 0);
    QTest::keyRelease(keyTarget(w), '1');
    QCOMPARE(w.runSession().run().stepnum, 1);
    QTest::keyRelease(keyTarget(w), '1');  // a release without its press
    // A 0 released without its press is ignored as well.
    QTest::keyRelease(keyTarget(w), '0');
    QCOMPARE(w.runSession().run().stepnum, 1);
}

void ResponseKeyboardTest::autoRepeatCountsOnce() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    const QString one = QStringLiteral("1");
    QTest::keyPress(keyTarget(w), '1');
    for (int i = 0; i < 5; ++i) {
        // The last argument marks both events as auto-repeat, and such events must not count.
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, one, true);
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, one, true);
        QApplication::sendEvent(keyTarget(w), &repeatRelease);
        QApplication::sendEvent(keyTarget(w), &repeatPress);
    }
    QCOMPARE(w.runSession().run().stepnum, 0);
    // Only the real release of the held key counts, and it counts once.
    QTest::keyRelease(keyTarget(w), '1');
    QCOMPARE(w.runSession().run().stepnum, 1);
}

void ResponseKeyboardTest::modifiersAloneMeanNothing() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) {
        k.successall = true;  // every other key would count
    });
    startRun(w, 2);
    // Each of these keys alone maps to code 0, which even successall does not count.
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock,
                        Qt::Key_NumLock}) {
        QTest::keyClick(keyTarget(w), key);
        // Waiting after each key makes sure that a late answer would already show in the count.
        QVERIFY(waitForAnswers(w));
    }
    QCOMPARE(w.runSession().run().stepnum, 0);
    QTest::keyClick(keyTarget(w), Qt::Key_F1);  // but a key without a character counts
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 1);
}

// Foot switches and clickers send keys that type no character. Success key PAGE DOWN, failure
// key F5, as the preferences file keeps them; with an all-keys flag, such keys count like any
// other, and a modifier alone never does.
void ResponseKeyboardTest::keysWithoutCharacterAnswer_data() {
    QTest::addColumn<bool>("successall");
    QTest::addColumn<bool>("failall");
    QTest::addColumn<QString>("keyLine");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("response");

    const QString keys = QStringLiteral("Success = PAGE DOWN     Failure = F5");
    const QString anySuccess = QStringLiteral("Success = ANY     Failure = F5");
    const QString anyFailure = QStringLiteral("Success = PAGE DOWN     Failure = ANY");
    const int none = int(Qt::NoModifier);
    const int keypad = int(Qt::KeypadModifier);
    const int shift = int(Qt::ShiftModifier);
    struct Row {
        const char* name;
        Qt::Key key;
        int modifiers;
        int response, responseAnySuccess, responseAnyFailure;
    };
    // Under successall any non-modifier key other than the failure key counts as success; under
    // failall any other than the success key counts as failure; a modifier alone never counts.
    const Row rows[] = {
        {"Page Down", Qt::Key_PageDown, none, 1, 1, 1},
        {"keypad Page Down", Qt::Key_PageDown, keypad, 1, 1, 1},
        {"F5", Qt::Key_F5, none, 0, 0, 0},
        {"Shift+F5", Qt::Key_F5, shift, 0, 0, 0},
        {"Page Up", Qt::Key_PageUp, none, kNoResponse, 1, 0},
        {"F6", Qt::Key_F6, none, kNoResponse, 1, 0},
        {"Home", Qt::Key_Home, none, kNoResponse, 1, 0},
        {"y", Qt::Key_Y, none, kNoResponse, 1, 0},
        {"Shift alone", Qt::Key_Shift, none, kNoResponse, kNoResponse, kNoResponse},
        {"Control alone", Qt::Key_Control, none, kNoResponse, kNoResponse, kNoResponse},
    };
    // Each key is tried three ways, plain, with successall and with failall, each with its own
    // expected key line and response.
    for (const Row& r : rows) {
        QTest::addRow("%s", r.name)
            << false << false << keys << int(r.key) << r.modifiers << r.response;
        QTest::addRow("successall, %s", r.name)
            << true << false << anySuccess << int(r.key) << r.modifiers << r.responseAnySuccess;
        QTest::addRow("failall, %s", r.name)
            << false << true << anyFailure << int(r.key) << r.modifiers << r.responseAnyFailure;
    }
}

void ResponseKeyboardTest::keysWithoutCharacterAnswer() {
    QFETCH(bool, successall);
    QFETCH(bool, failall);
    QFETCH(QString, keyLine);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, response);
    // The prefs line sets success code 1200105 and failure code 1200005, which are the codes
    // keyCodeOf gives Page Down and F5, followed by the two all-keys flags; the other fields stay
    // fixed.
    testing_support::putPrefs(QByteArrayLiteral("PESTPREFS\t0\t85\t85\t1200105\t1200005\t") +
                              (successall ? "1" : "0") + "\t" + (failall ? "1" : "0") +
                              "\t0\t1\t0\t0\tENDOFFILE");
    Window1& w = fixture_.window();
    // loadprefs reads the file written above, and the key line checks that the codes were read
    // back as PAGE DOWN and F5.
    w.loadprefs();
    QCOMPARE(w.StaticText6->text(), keyLine);
    startRun(w, 2);
    QTest::keyClick(keyTarget(w), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, response == kNoResponse ? 0 : 1);
    QCOMPARE(latestResponse(w), response);
}

// Held for two seconds, repeated by X without marks: one answer, given once the key is up.
void ResponseKeyboardTest::heldKeyWithUnmarkedRepeatsCountsOnce() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    // Held from 10000 to 12000 ms: 34 unmarked release and press pairs, then the final release.
    holdKey(w, Qt::Key_1, '1', 10000, 12000);
    QCOMPARE(w.runSession().run().stepnum,
             0);  // the release waits for a repeat's press that may follow
    // Once the repeat wait has passed with no press following, the lone final release is taken as
    // the answer.
    QTRY_COMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(latestResponse(w), 1);
    // Waiting three repeat waits gives any stray repeat release time to answer, which none may.
    QTest::qWait(3 * ResponseKeyboard::kRepeatWaitMs);
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 1);

    // A second hold of another key still counts, so nothing left from the first hold blocks it.
    holdKey(w, Qt::Key_0, '0', 13000, 14500);
    QTRY_COMPARE(w.runSession().run().stepnum, 2);
    QCOMPARE(latestResponse(w), 0);
}

// Return held down to press START, repeated by X without marks: one START, and its release is
// no answer, though ENTER is the success key.
void ResponseKeyboardTest::heldReturnPressesStartOnceAndAnswersNothing() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) { k.successkey = 13; });
    QSignalSpy starts(w.PushButton1, &QPushButton::clicked);
    // Return is held for 1.5 s, so X sends it as many unmarked release and press pairs.
    holdKey(w, Qt::Key_Return, '\r', 10000, 11500);
    QTest::qWait(3 * ResponseKeyboard::kRepeatWaitMs);
    QVERIFY(waitForAnswers(w));
    // START is clicked exactly once across the whole hold.
    QCOMPARE(starts.count(), 1);
    QVERIFY(!w.PushButton1->isEnabled());
    QCOMPARE(w.runSession().run().stepnum, 0);
}

// The machine was too slow for the wait: the repeat's press came after its release had
// answered. It is still known by its time stamp, and the key gives no second answer.
void ResponseKeyboardTest::repeatPressAfterTheWaitGivesNoSecondAnswer() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    sendKey(w, QEvent::KeyPress, Qt::Key_1, '1', 10000);
    // No press follows this release within the wait, so it answers.
    sendKey(w, QEvent::KeyRelease, Qt::Key_1, '1', 10660);
    QTRY_COMPARE(w.runSession().run().stepnum, 1);
    // This press carries the stamp of the release that already answered, so it is recognised as
    // that release's repeat.
    sendKey(w, QEvent::KeyPress, Qt::Key_1, '1', 10660);
    // The rest of the hold follows; none of it may answer again.
    holdKey(w, Qt::Key_1, '1', 10700, 12000);
    QTest::qWait(3 * ResponseKeyboard::kRepeatWaitMs);
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 1);
}

// Taps that follow each other quickly, of one key or of two, are one answer each.
void ResponseKeyboardTest::quickTapsCountEach_data() {
    QTest::addColumn<QString>("keys");       // one character per tap
    QTest::addColumn<QString>("responses");  // y success, n failure, in order
    QTest::addColumn<int>("gapMs");          // from a release to the next press
    // Each tap is pressed at t and released at t + 70, and the next press comes gapMs later; for a
    // double tap the presses fall at 10000 and 10130.
    QTest::newRow("double tap") << "11"
                                << "yy" << 60;
    QTest::newRow("two keys, 1 ms apart") << "10"
                                          << "yn" << 1;
    // A gap of 0 gives the next press the stamp of the previous release, as a repeat pair has, yet
    // two different keys still count twice.
    QTest::newRow("two keys, same time stamp") << "01"
                                               << "ny" << 0;
    QTest::newRow("four taps") << "1010"
                               << "ynyn" << 30;
}

void ResponseKeyboardTest::quickTapsCountEach() {
    QFETCH(QString, keys);
    QFETCH(QString, responses);
    QFETCH(int, gapMs);
    Window1& w = fixture_.window();
    startRun(w, 2);
    quint64 t = 10000;
    for (QChar c : keys) {
        const char text = c.toLatin1();
        // Maps a digit character to its Qt key, for example '1' to Key_1.
        const auto key = static_cast<Qt::Key>(Qt::Key_0 + (text - '0'));
        sendKey(w, QEvent::KeyPress, key, text, t);
        sendKey(w, QEvent::KeyRelease, key, text, t + 70);
        t += 70 + static_cast<quint64>(gapMs);
    }
    QTRY_COMPARE(w.runSession().run().stepnum, int(keys.size()));
    QVERIFY(waitForAnswers(w));
    // History lines are separated by carriage returns with the newest first, so they are read in
    // reverse to match typing order.
    const QStringList lines = w.EditField2->text().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    QString recorded;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        recorded += line->mid(12, 3) == QStringLiteral("1.0") ? u'y' : u'n';
    QCOMPARE(recorded, responses);
}

void ResponseKeyboardTest::arrowKeysAnswerByTheirCodes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("response");
    // Success key LEFT (28), failure key DOWN (31).
    QTest::newRow("Left") << int(Qt::Key_Left) << 1;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0;
    // Right (29) and Up (30) are neither the success key nor the failure key.
    QTest::newRow("Right") << int(Qt::Key_Right) << kNoResponse;
    QTest::newRow("Up") << int(Qt::Key_Up) << kNoResponse;
}

void ResponseKeyboardTest::arrowKeysAnswerByTheirCodes() {
    QFETCH(int, key);
    QFETCH(int, response);
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) {
        k.successkey = 28;
        k.failkey = 31;
    });
    startRun(w, 2);
    QCOMPARE(w.StaticText6->text(), QStringLiteral("Success = LEFT     Failure = DOWN"));
    QTest::keyClick(keyTarget(w), static_cast<Qt::Key>(key));
    QCOMPARE(latestResponse(w), response);
}

void ResponseKeyboardTest::lettersIgnoreCase() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& k) {
        k.successkey = 'y';
        k.failkey = 'n';
    });
    startRun(w, 2);
    // Upper-case Y counts as the success key 'y', although keyCodeOf keeps case (89 against 121),
    // so the match ignores case.
    QTest::keyClick(keyTarget(w), 'Y');  // Caps Lock on
    QCOMPARE(latestResponse(w), 1);
    QTest::keyClick(keyTarget(w), 'N');
    QVERIFY(waitForAnswers(w));
    QCOMPARE(latestResponse(w), 0);
    QTest::keyClick(keyTarget(w), 'y');
    QVERIFY(waitForAnswers(w));
    QCOMPARE(latestResponse(w), 1);
    QCOMPARE(w.runSession().run().stepnum, 3);
}

void ResponseKeyboardTest::allKeysFlags_data() {
    QTest::addColumn<bool>("successall");
    QTest::addColumn<bool>("failall");
    QTest::addColumn<QString>("keyLine");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("responses");  // one per key: y success, n failure, - nothing

    const QString plain = QStringLiteral("Success = 1     Failure = 0");
    const QString anySuccess = QStringLiteral("Success = ANY     Failure = 0");
    const QString anyFailure = QStringLiteral("Success = 1     Failure = ANY");
    const QString anyBoth = QStringLiteral("Success = ANY     Failure = ANY");
    // The keys are 1, 0, x and space: 1 and 0 count as chosen, while x and space count only under
    // a flag.
    QTest::newRow("no flag") << false << false << plain << "10x "
                             << "yn--";
    QTest::newRow("successall") << true << false << anySuccess << "10x "
                                << "ynyy";
    QTest::newRow("failall") << false << true << anyFailure << "10x "
                             << "ynnn";
    // With both flags set, no key counts, not even 1 or 0.
    QTest::newRow("both flags") << true << true << anyBoth << "10x "
                                << "----";
}

void ResponseKeyboardTest::allKeysFlags() {
    QFETCH(bool, successall);
    QFETCH(bool, failall);
    QFETCH(QString, keyLine);
    QFETCH(QString, keys);
    QFETCH(QString, responses);
    Window1& w = fixture_.window();
    chooseKeys(w, [&](ResponseKeys& k) {
        k.successall = successall;
        k.failall = failall;
    });
    startRun(w, 2);
    QCOMPARE(w.StaticText6->text(), keyLine);
    for (int i = 0; i < keys.size(); ++i) {
        // The step count is taken before each key so that each key's effect is checked on its own.
        const int stepsBefore = w.runSession().run().stepnum;
        QTest::keyClick(keyTarget(w), keys.at(i).toLatin1());
        QVERIFY(waitForAnswers(w));
        const QChar expected = responses.at(i);
        if (expected == QLatin1Char('-')) {
            QCOMPARE(w.runSession().run().stepnum, stepsBefore);
        } else {
            QCOMPARE(w.runSession().run().stepnum, stepsBefore + 1);
            QCOMPARE(latestResponse(w), expected == QLatin1Char('y') ? 1 : 0);
        }
    }
}

void ResponseKeyboardTest::noKeysWhileADialogIsOpen() {
    Window1& w = fixture_.window();
    int stepsWhileOpen = -1;
    // With RadioButton4 selected, START opens the Window5 dialog.
    QTest::mouseClick(w.RadioButton4, Qt::LeftButton);
    auto ran = testing_support::whenModalOpens<Window5>([&](Window5* dialog) {
        // Keys go to main-window controls while the modal dialog is open and must record nothing.
        QTest::keyClick(w.EditField2, '1');
        QTest::keyClick(w.PushButton2, Qt::Key_Space);
        stepsWhileOpen = w.runSession().run().stepnum;
        // Clicking the dialog's PushButton2 cancels it.
        QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
    });
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);
    QVERIFY(*ran);
    QCOMPARE(stepsWhileOpen, 0);
    QCOMPARE(w.runSession().run().stepnum, 0);
    QCOMPARE(w.StaticText4->text(), QStringLiteral("45"));  // Cancel: 20..80
    QCOMPARE(w.selectedMethod(), 4);
}

void ResponseKeyboardTest::copyShortcutWorksAndIsNoAnswer() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    // Two answers come first, so the history has lines to copy.
    answer(w, "yn");
    // successall is set after the answers, so Ctrl+C would be recorded if it were taken as an
    // answer key.
    chooseKeys(w, [](ResponseKeys& k) { k.successall = true; });
    w.EditField2->setFocus();
    QTextCursor cursor = w.EditField2->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // Selects the first block, which is the newest step's line.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    w.EditField2->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();

    // Ctrl+C must copy that line to the clipboard and leave the step count at 2.
    QTest::keyClick(w.EditField2, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), w.EditField2->text().section(u'\r', 0, 0));
    QCOMPARE(w.runSession().run().stepnum, 2);
}

}  // namespace korvanel

// QTEST_MAIN supplies main and creates the application object that the widget tests need.
QTEST_MAIN(korvanel::ResponseKeyboardTest)
#include "response_keyboard_test.moc"

// The preferences dialog and the key-capture dialog, driven with real mouse and key events on
// the offscreen platform, in a fresh working folder per test.

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QtTest>

#include "prefs/prefs_codec.h"
#include "prefs/prefs_file.h"
#include "prefs/window2.h"
#include "prefs/window3.h"
#include "support/unwritable_working_folder.h"
#include "support/widget_test.h"

using korvanel::Window2;
using korvanel::Window3;
using korvanel::testing_support::click;
using korvanel::testing_support::kNewPrefsFile;
using korvanel::testing_support::ModalDriver;
using korvanel::testing_support::prefsBytes;
using korvanel::testing_support::putPrefs;
using korvanel::testing_support::WidgetFixture;

namespace {

// Exercises the preferences dialog Window2 and its key-capture dialog Window3 end to end: each
// test seeds or removes the prefs file, queues steps on a ModalDriver, calls Window2::runModal,
// then checks the returned Outcome, the messages the driver recorded and the bytes left on disk.
// Each then<T> step acts on a shown dialog of type T in queued order, so a Window3 step runs
// inside the Window2 step's click on a select-key button while the capture dialog is open. The
// file is a tab-separated record of thirteen fields: a PESTPREFS signature, three volumes, the
// success and failure key codes, the two all-keys flags, four method flags and ENDOFFILE. kRefusal
// is the message expected when both all-keys boxes would be set at once.
const char* const kRefusal = "You cannot have both successes AND failures represented by all keys.";
// Caption colours as read from the label palette: grey marks a key caption whose all-keys box is
// checked, black one whose key is in use.
const QColor kGrey(200, 200, 200);
const QColor kBlack(0, 0, 0);

// Reads the WindowText role, the colour the dialog changes on the key caption labels.
QColor captionColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Maps the widget's origin to its top-level window, so controls nested in group boxes are compared
// in window coordinates; PushButton2 at x 289 lies inside GroupBox3, which starts at x 278.
QRect rectInWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Returns the number (1 to 4) of the one checked method button, 0 when none is checked, as after a
// short file, and -1 when more than one is.
int checkedMethod(const Window2* w) {
    const QRadioButton* buttons[] = {w->RadioButton1, w->RadioButton2, w->RadioButton3,
                                     w->RadioButton4};
    int method = 0;
    for (int m = 1; m <= 4; ++m) {
        if (buttons[m - 1]->isChecked()) {
            if (method != 0) return -1;  // two at once would be a broken group
            method = m;
        }
    }
    return method;
}

// A key as the platform delivers it: through the dialog's window.
void pressKey(QWidget* dialog, Qt::Key key, char ascii, Qt::KeyboardModifiers modifiers) {
    // Sending to the dialog's QWindow rather than to a widget lets the dialog's own focus and key
    // handling decide where the key goes, as it would for a key from the platform.
    QWindow* window = dialog->windowHandle();
    // QVERIFY returns from this void helper on failure, so a dialog without a native window gets
    // no key and the current test fails.
    QVERIFY(window);
    // A non-zero character is sent as typed text, so Shift with 'Y' arrives with text Y; a zero
    // sends the bare key code with no text, as for Return, F5 or the arrows.
    if (ascii != 0) {
        QTest::keyClick(window, ascii, modifiers);
    } else {
        QTest::keyClick(window, key, modifiers);
    }
}

}  // namespace

// Each private slot is one test; init and cleanup wrap every test, and every data row, in a newly
// set-up fixture.
class PrefsDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    // With no file present, opening must create the default file before the dialog shows: the step
    // copies the bytes while the dialog is up and checks the default state, success key y (121),
    // failure key n (110), voice volume 0, the other two 100, method 2 and both all-keys boxes
    // clear.
    void firstOpenWithoutFileWritesTheNewFileBeforeShowing() {
        ModalDriver driver;
        QByteArray fileWhileShown;
        driver.then<Window2>([&](Window2* w) {
            fileWhileShown = prefsBytes();
            QCOMPARE(w->StaticText5->text(), "KEY =     y");
            QCOMPARE(w->StaticText6->text(), "KEY =     n");
            QCOMPARE(w->tempsuccesskey, 121);
            QCOMPARE(w->tempfailkey, 110);
            QCOMPARE(w->selectedkey, 0);
            QCOMPARE(w->Slider1->value(), 0);
            QCOMPARE(w->Slider2->value(), 100);
            QCOMPARE(w->Slider3->value(), 100);
            QCOMPARE(checkedMethod(w), 2);
            QVERIFY(!w->CheckBox1->isChecked());
            QVERIFY(!w->CheckBox2->isChecked());
            click(w->PushButton5);
        });
        // runModal returns only after the step clicks Cancel (PushButton5), which leaves saved
        // false and hands on no unsaved values.
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        // The new file is already on disk while the dialog shows, 49 bytes long, and Cancel leaves
        // it as it is.
        QCOMPARE(fileWhileShown, kNewPrefsFile);
        QCOMPARE(fileWhileShown.size(), 49);
        QCOMPARE(prefsBytes(), kNewPrefsFile);
        QVERIFY(!outcome.saved);
        QVERIFY(!outcome.unsavedValues);
        QVERIFY(driver.messages.isEmpty());
    }

    // One row per control: its object name, geometry in window coordinates, caption, font family,
    // pixel size and whether the font is bold.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("family");  // empty: the system font
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        auto row = [](const char* name, QRect r, const char* caption, const char* family,
                      int pixels, bool bold) {
            QTest::newRow(name) << QString(name) << r << QString(caption) << QString(family)
                                << pixels << bold;
        };
        // Captions come from button text, group box title or label text; sliders have none, and
        // the key captions StaticText5 and StaticText6 are expected empty on a directly
        // constructed Window2.
        row("PushButton1", {246, 304, 125, 20}, "Reset Defaults", "Times", 12, false);
        row("Slider1", {29, 198, 189, 16}, "", "", 0, false);
        row("StaticText4", {29, 180, 100, 20}, "Voice Volume", "", 0, false);
        row("GroupBox3", {278, 13, 255, 131}, "Select key to indicate success (MEP):", "Times", 12,
            true);
        row("PushButton2", {289, 43, 228, 22}, "Click here to select a key", "Times", 12, false);
        row("CheckBox1", {289, 74, 228, 19}, "OR use all other keys", "Times", 12, false);
        row("StaticText5", {294, 110, 212, 20}, "", "", 0, true);
        row("GroupBox4", {278, 161, 255, 131}, "Select key to indicate failure (no MEP)", "Times",
            12, true);
        row("PushButton3", {289, 191, 228, 22}, "Click here to select a key", "Times", 12, false);
        row("CheckBox2", {289, 222, 228, 19}, "OR use all other keys", "Times", 12, false);
        row("StaticText6", {294, 260, 212, 20}, "", "", 0, true);
        row("PushButton4", {464, 304, 69, 20}, "OK", "Times", 12, false);
        row("PushButton5", {383, 304, 69, 20}, "Cancel", "Times", 12, false);
        row("Slider2", {29, 238, 189, 16}, "", "", 0, false);
        row("StaticText7", {29, 220, 100, 20}, "Bell Volume", "", 0, false);
        row("Slider3", {29, 276, 189, 16}, "", "", 0, false);
        row("StaticText8", {29, 258, 100, 20}, "Click Volume", "", 0, false);
        row("GroupBox2", {20, 12, 240, 164}, "Default PEST Procedure", "Times", 12, true);
        row("RadioButton1", {29, 29, 226, 34}, "Threshold estimation without a priori information",
            "Arial", 10, true);
        row("RadioButton2", {29, 64, 226, 34},
            "Threshold estimation in the range from 20% to 80% stimulator output", "Arial", 10,
            true);
        row("RadioButton3", {29, 98, 226, 32}, "Refinement of a raw threshold estimate", "Arial",
            10, true);
        row("RadioButton4", {29, 130, 226, 30}, "Confirmation of a good threshold estimate",
            "Arial", 10, true);
    }

    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, caption);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        Window2 w;
        // findChild searches by object name, so each row also checks that the control carries the
        // expected name.
        auto* control = w.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(rectInWindow(control), rect);
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(control)) text = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(control)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(control)) text = l->text();
        QCOMPARE(text, caption);
        // An empty family skips both the family and the pixel-size checks, as for the sliders and
        // volume labels; boldness is checked on every row.
        if (!family.isEmpty()) {
            QCOMPARE(control->font().family(), family);
            QCOMPARE(control->font().pixelSize(), pixels);
        }
        QCOMPARE(control->font().bold(), bold);
        // All three sliders share a range of 0 to 100 with a page step of 20, which
        // okWritesAllThirteenFields relies on when PageDown moves Slider2 from 100 to 80.
        if (auto* slider = qobject_cast<QSlider*>(control)) {
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 100);
            QCOMPARE(slider->singleStep(), 1);
            QCOMPARE(slider->pageStep(), 20);
            QCOMPARE(slider->orientation(), Qt::Horizontal);
        }
    }

    // Both dialogs are fixed in size, minimum equal to maximum, and drop the title-bar buttons
    // through CustomizeWindowHint; the capture dialog is modal and centred on the primary screen's
    // available area.
    void windowsHaveTheirTitlesSizesAndNoCloseButton() {
        Window2 prefs;
        QCOMPARE(prefs.windowTitle(), "Preferences");
        QCOMPARE(prefs.minimumSize(), QSize(550, 343));
        QCOMPARE(prefs.maximumSize(), QSize(550, 343));
        Window3 capture;
        QCOMPARE(capture.windowTitle(), "Select a key");
        QCOMPARE(capture.minimumSize(), QSize(348, 81));
        QCOMPARE(capture.maximumSize(), QSize(348, 81));
        QVERIFY(capture.isModal());
        QCOMPARE(capture.StaticText1->geometry(), QRect(20, 14, 308, 61));
        QCOMPARE(capture.StaticText1->text(),
                 "Press the key to use. The arrow keys cannot be chosen.");
        QCOMPARE(capture.geometry().center(),
                 QGuiApplication::primaryScreen()->availableGeometry().center());
        for (const QWidget* w : {static_cast<QWidget*>(&prefs), static_cast<QWidget*>(&capture)}) {
            const Qt::WindowFlags flags = w->windowFlags();
            QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
            QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        }
        // No push button is default or autoDefault, so Return presses none of them, which
        // returnAndEscapeCloseNothing checks with real key events.
        for (const QPushButton* b : prefs.findChildren<QPushButton*>()) {
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        }
    }

    // Walks the focus chain from PushButton1 and keeps only widgets that take Tab focus, stopping
    // when the chain comes back round; the 40-name cap bounds the walk.
    void tabOrderFollowsTheLayout() {
        Window2 w;
        const QStringList expected = {"PushButton1",  "Slider1",     "PushButton2",  "CheckBox1",
                                      "PushButton3",  "CheckBox2",   "PushButton4",  "PushButton5",
                                      "Slider2",      "Slider3",     "RadioButton1", "RadioButton2",
                                      "RadioButton3", "RadioButton4"};
        QStringList order;
        QWidget* widget = w.PushButton1;
        do {
            if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != w.PushButton1 && order.size() < 40);
        QCOMPARE(order, expected);
    }

    // The seeded file has voice volume 40, success key 65 (A), the success all-keys flag set and
    // method 4; Reset Defaults replaces every value in the dialog but writes nothing, and Cancel
    // keeps the file.
    void resetDefaultsThenCancelLeavesTheFile() {
        const QByteArray saved = "PESTPREFS\t40\t50\t60\t65\t66\t1\t0\t0\t0\t0\t1\tENDOFFILE";
        putPrefs(saved);
        ModalDriver driver;
        driver.then<Window2>([&](Window2* w) {
            QCOMPARE(w->Slider1->value(), 40);
            QCOMPARE(w->StaticText5->text(), "KEY =     A");
            QCOMPARE(captionColour(w->StaticText5), kGrey);
            QCOMPARE(checkedMethod(w), 4);
            click(w->PushButton1);
            QCOMPARE(w->Slider1->value(), 0);
            QCOMPARE(w->Slider2->value(), 100);
            QCOMPARE(w->Slider3->value(), 100);
            // After Reset the key captions carry six blanks before the key, one more than the
            // captions built when a file is read or a key captured.
            QCOMPARE(w->StaticText5->text(), "KEY =      y");
            QCOMPARE(w->StaticText6->text(), "KEY =      n");
            QCOMPARE(w->tempsuccesskey, 121);
            QCOMPARE(w->tempfailkey, 110);
            QCOMPARE(checkedMethod(w), 2);
            QVERIFY(!w->CheckBox1->isChecked());
            QVERIFY(!w->CheckBox2->isChecked());
            QCOMPARE(captionColour(w->StaticText5), kBlack);
            QCOMPARE(prefsBytes(), saved);  // Reset writes nothing
            click(w->PushButton5);
        });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QCOMPARE(prefsBytes(), saved);
        QVERIFY(!outcome.saved);
    }

    // Capturing y again after Reset rebuilds the caption in the five-blank form, so the caption
    // text changes though the key does not.
    void resetCaptionThenTheSameKeyShowsFiveBlanks() {
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            click(w->PushButton1);
            QCOMPARE(w->StaticText5->text(), "KEY =      y");
            click(w->PushButton2);
            QCOMPARE(w->StaticText5->text(), "KEY =     y");
            click(w->PushButton5);
        });
        // Runs while the click on PushButton2 waits in the capture dialog; pressing y ends it.
        driver.then<Window3>([](Window3* c) { pressKey(c, Qt::Key_Y, 'y', Qt::NoModifier); });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
    }

    // One row per captured key: which button opens the capture, the key and typed character sent,
    // the modifiers, the code the dialog must store and the caption it must show.
    void keyCapture_data() {
        QTest::addColumn<bool>("failureKey");  // PushButton3 instead of PushButton2
        QTest::addColumn<int>("key");
        QTest::addColumn<char>("ascii");  // typed character, 0 for a named key
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // Return and keypad Enter both store 13 and show ENTER; Space stores 32 and Tab 9, each
        // shown by name.
        QTest::newRow("Return") << false << int(Qt::Key_Return) << '\0' << none << 13
                                << "KEY =     ENTER";
        QTest::newRow("keypad Enter")
            << true << int(Qt::Key_Enter) << '\0' << Qt::KeyboardModifiers(Qt::KeypadModifier) << 13
            << "KEY =     ENTER";
        QTest::newRow("Space") << false << int(Qt::Key_Space) << '\0' << none << 32
                               << "KEY =     SPACE";
        QTest::newRow("Tab") << true << int(Qt::Key_Tab) << '\0' << none << 9 << "KEY =     TAB";
        QTest::newRow("Backspace")
            << false << int(Qt::Key_Backspace) << '\0' << none << 8 << "KEY =     DELETE";
        // Backspace stores 8 and Delete 127, yet both captions read DELETE.
        QTest::newRow("Delete") << true << int(Qt::Key_Delete) << '\0' << none << 127
                                << "KEY =     DELETE";
        // Escape stores 27 and its caption holds the raw escape character rather than a name.
        QTest::newRow("Escape") << false << int(Qt::Key_Escape) << '\0' << none << 27
                                << "KEY =     \x1b";
        QTest::newRow("y") << false << int(Qt::Key_Y) << 'y' << none << 121 << "KEY =     y";
        // A shifted letter keeps its case: Shift with Y stores 89 where unshifted y stores 121.
        QTest::newRow("Shift+y") << false << int(Qt::Key_Y) << 'Y'
                                 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 89 << "KEY =     Y";
        QTest::newRow("digit 1") << true << int(Qt::Key_1) << '1' << none << 49 << "KEY =     1";
        // Keys that type no character, as foot switches and clickers send them.
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        // Keys that type nothing store the large codes listed here, and their caption is the key's
        // name.
        QTest::newRow("Page Down")
            << true << int(Qt::Key_PageDown) << '\0' << none << 1200105 << "KEY =     PAGE DOWN";
        QTest::newRow("keypad Page Up")
            << false << int(Qt::Key_PageUp) << '\0' << keypad << 1200104 << "KEY =     PAGE UP";
        QTest::newRow("F5") << false << int(Qt::Key_F5) << '\0' << none << 1200005
                            << "KEY =     F5";
        // Shift does not change a function key: Shift+F5 stores 1200005 just as F5 does.
        QTest::newRow("Shift+F5") << true << int(Qt::Key_F5) << '\0'
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1200005
                                  << "KEY =     F5";
        QTest::newRow("F12") << true << int(Qt::Key_F12) << '\0' << none << 1200012
                             << "KEY =     F12";
        QTest::newRow("Home") << false << int(Qt::Key_Home) << '\0' << none << 1200102
                              << "KEY =     HOME";
        QTest::newRow("End") << true << int(Qt::Key_End) << '\0' << none << 1200103
                             << "KEY =     END";
        QTest::newRow("Insert") << false << int(Qt::Key_Insert) << '\0' << none << 1200101
                                << "KEY =     INSERT";
    }

    // The arrow keys and a modifier alone are passed over; the next key is captured.
    void keyCapture() {
        QFETCH(bool, failureKey);
        QFETCH(int, key);
        QFETCH(char, ascii);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, code);
        QFETCH(QString, caption);
        ModalDriver driver;
        // Set inside the capture step after the passed-over keys and before the real one, when the
        // dialog must still be open with nothing captured.
        bool stillOpenAfterArrows = false;
        int keyAfter = -1;
        QString captionAfter;
        QString otherCaptionAfter;
        // The click on the select button blocks until the capture dialog closes, so the values
        // read right after it are those the capture left.
        driver.then<Window2>([&](Window2* w) {
            click(failureKey ? w->PushButton3 : w->PushButton2);
            keyAfter = failureKey ? w->tempfailkey : w->tempsuccesskey;
            captionAfter = (failureKey ? w->StaticText6 : w->StaticText5)->text();
            otherCaptionAfter = (failureKey ? w->StaticText5 : w->StaticText6)->text();
            // selectedkey holds the newly captured code; sameKeyForBothIsRefused expects 0 here
            // when the key is refused.
            QCOMPARE(w->selectedkey, code);
            click(w->PushButton5);
        });
        driver.then<Window3>([&](Window3* c) {
            for (Qt::Key passedOver :
                 {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Shift,
                  Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock}) {
                pressKey(c, passedOver, 0, Qt::NoModifier);
            }
            // capturedKey is expected to stay false until a key is taken.
            stillOpenAfterArrows = c->isVisible() && !c->capturedKey();
            pressKey(c, Qt::Key(key), ascii, modifiers);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QVERIFY(stillOpenAfterArrows);
        QCOMPARE(keyAfter, code);
        QCOMPARE(captionAfter, caption);
        // The other response's caption keeps its default, showing that a capture touches only its
        // own side.
        QCOMPARE(otherCaptionAfter, failureKey ? "KEY =     y" : "KEY =     n");
    }

    // A key that already stands for the other response is refused with a message, as both
    // all-keys boxes are, and is not taken: the key, its caption and the file stay as they were.
    // A letter is the same key in either case, as when answering.
    void sameKeyForBothIsRefused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("failureKey");  // choosing the failure key, else the success key
        QTest::addColumn<int>("key");
        QTest::addColumn<char>("ascii");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const QByteArray yn = kNewPrefsFile;
        // Both keys here are non-typing keys, the codes of Page Down and F5 from keyCapture_data,
        // with method 2.
        const QByteArray footSwitch =
            "PESTPREFS\t0\t100\t100\t1200105\t1200005\t0\t0\t0\t1\t0\t0\tENDOFFILE";
        QTest::newRow("failure key y, success y") << yn << true << int(Qt::Key_Y) << 'y' << none;
        // Shift+Y is refused against a success key of y, so letters are compared without regard to
        // case.
        QTest::newRow("failure key Y, success y") << yn << true << int(Qt::Key_Y) << 'Y' << shift;
        QTest::newRow("success key n, failure n") << yn << false << int(Qt::Key_N) << 'n' << none;
        QTest::newRow("success key F5, failure F5")
            << footSwitch << false << int(Qt::Key_F5) << '\0' << none;
        QTest::newRow("failure key Page Down, success Page Down")
            << footSwitch << true << int(Qt::Key_PageDown) << '\0' << none;
    }

    void sameKeyForBothIsRefused() {
        QFETCH(QByteArray, file);
        QFETCH(bool, failureKey);
        QFETCH(int, key);
        QFETCH(char, ascii);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        putPrefs(file);
        ModalDriver driver;
        int keyBefore = -1;
        int keyAfter = -1;
        QString captionBefore;
        QString captionAfter;
        int selectedAfter = -1;
        driver.then<Window2>([&](Window2* w) {
            QLabel* caption = failureKey ? w->StaticText6 : w->StaticText5;
            // A reference into the dialog, so the same name reads the key before and after the
            // capture.
            const int& chosen = failureKey ? w->tempfailkey : w->tempsuccesskey;
            keyBefore = chosen;
            captionBefore = caption->text();
            click(failureKey ? w->PushButton3 : w->PushButton2);
            keyAfter = chosen;
            captionAfter = caption->text();
            selectedAfter = w->selectedkey;
            click(w->PushButton4);  // OK: writes what the dialog holds
        });
        driver.then<Window3>([&](Window3* c) { pressKey(c, Qt::Key(key), ascii, modifiers); });
        Window2::runModal(nullptr);
        QVERIFY(driver.allStepsDone());
        // This refusal has its own wording, unlike kRefusal for the all-keys boxes, and is the
        // only message shown.
        QCOMPARE(driver.messages,
                 QStringList{"You cannot have both successes AND failures represented by the "
                             "same key."});
        QCOMPARE(keyAfter, keyBefore);
        QCOMPARE(captionAfter, captionBefore);
        // 0 here, against the captured code in keyCapture, shows the refused key was not kept as
        // selected.
        QCOMPARE(selectedAfter, 0);  // nothing was taken
        // OK writes what the dialog holds, so an unchanged file shows the refused key reached
        // neither field.
        QCOMPARE(prefsBytes(), file);
    }

    // A file written elsewhere with one key for both is read as it is, without a message, and
    // OK writes it back as it is.
    void fileWithTheSameKeyForBothIsReadAsItIs() {
        // Both key fields are 121 (y); the dialog loads them as they are and shows no refusal.
        const QByteArray file = "PESTPREFS\t0\t100\t100\t121\t121\t0\t0\t0\t1\t0\t0\tENDOFFILE";
        putPrefs(file);
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            QCOMPARE(w->tempsuccesskey, 121);
            QCOMPARE(w->tempfailkey, 121);
            QCOMPARE(w->StaticText5->text(), "KEY =     y");
            QCOMPARE(w->StaticText6->text(), "KEY =     y");
            click(w->PushButton4);
        });
        Window2::runModal(nullptr);
        QVERIFY(driver.allStepsDone());
        QVERIFY(driver.messages.isEmpty());
        QCOMPARE(prefsBytes(), file);
    }

    // Closed by the window manager: nothing captured, the key and its caption stay as they were,
    // even when another key was captured earlier in the same dialog.
    void captureClosedWithoutAKeyKeepsTheKey() {
        ModalDriver driver;
        // Two capture dialogs open in turn: the first takes a, the second is closed without a key,
        // and the failure key stays n (110) with its caption.
        driver.then<Window2>([](Window2* w) {
            click(w->PushButton2);
            QCOMPARE(w->tempsuccesskey, int('a'));
            click(w->PushButton3);
            QCOMPARE(w->tempfailkey, 110);
            QCOMPARE(w->StaticText6->text(), "KEY =     n");
            click(w->PushButton5);
        });
        driver.then<Window3>([](Window3* c) { pressKey(c, Qt::Key_A, 'a', Qt::NoModifier); });
        // Closing the capture dialog with no key ends the PushButton3 click without a capture.
        driver.then<Window3>([](Window3* c) { c->close(); });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
    }

    // Neither Return nor Escape presses OK or Cancel, whichever button has the focus.
    void returnAndEscapeCloseNothing() {
        // Seeding the default file lets the final comparison show that nothing was written.
        putPrefs(kNewPrefsFile);
        ModalDriver driver;
        bool stillOpen = false;
        driver.then<Window2>([&](Window2* w) {
            click(w->PushButton1);  // Reset Defaults: a save would now change the file
            // OK, Cancel and Reset Defaults get the focus in turn and each receives Return, keypad
            // Enter and Escape; none of these may close the dialog.
            for (QPushButton* focused : {w->PushButton4, w->PushButton5, w->PushButton1}) {
                focused->setFocus();
                pressKey(w, Qt::Key_Return, 0, Qt::NoModifier);
                pressKey(w, Qt::Key_Enter, 0, Qt::KeypadModifier);
                pressKey(w, Qt::Key_Escape, 0, Qt::NoModifier);
            }
            // Read before the Cancel click, which is what closes the dialog.
            stillOpen = w->isVisible();
            click(w->PushButton5);
        });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(stillOpen);
        QVERIFY(!outcome.saved);
        QVERIFY(driver.messages.isEmpty());
        QCOMPARE(prefsBytes(), kNewPrefsFile);
    }

    // Checking CheckBox1 greys the success caption but keeps its text; CheckBox2 is then refused
    // with kRefusal and stays clear until CheckBox1 is cleared, after which it is taken with no
    // further message.
    void allKeysBoxesGreyTheCaptionAndRefuseBoth() {
        putPrefs(kNewPrefsFile);
        ModalDriver driver;
        driver.then<Window2>([&](Window2* w) {
            QCOMPARE(captionColour(w->StaticText5), kBlack);
            click(w->CheckBox1);
            QVERIFY(w->CheckBox1->isChecked());
            QCOMPARE(captionColour(w->StaticText5), kGrey);
            QCOMPARE(w->StaticText5->text(), "KEY =     y");  // still shown, in grey
            click(w->CheckBox2);
            QCOMPARE(driver.messages, QStringList{kRefusal});
            QVERIFY(!w->CheckBox2->isChecked());
            QCOMPARE(captionColour(w->StaticText6), kBlack);
            QVERIFY(w->CheckBox1->isChecked());
            click(w->CheckBox1);
            QCOMPARE(captionColour(w->StaticText5), kBlack);
            click(w->CheckBox2);  // allowed now
            QCOMPARE(captionColour(w->StaticText6), kGrey);
            QCOMPARE(driver.messages.size(), 1);
            click(w->PushButton5);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
    }

    // Both all-keys flags are set in the file: the first is kept and the second refused while the
    // file loads, so the refusal is already recorded when the step first sees the dialog.
    void fileWithBothAllKeysFlagsRefusesTheSecondWhileOpening() {
        putPrefs("PESTPREFS\t0\t100\t100\t121\t110\t1\t1\t0\t1\t0\t0\tENDOFFILE");
        ModalDriver driver;
        QStringList messagesBeforeShown;
        driver.then<Window2>([&](Window2* w) {
            messagesBeforeShown = driver.messages;
            QVERIFY(w->CheckBox1->isChecked());
            QVERIFY(!w->CheckBox2->isChecked());
            QCOMPARE(captionColour(w->StaticText5), kGrey);
            QCOMPARE(captionColour(w->StaticText6), kBlack);
            click(w->PushButton5);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QCOMPARE(messagesBeforeShown, QStringList{kRefusal});
        QCOMPARE(driver.messages, QStringList{kRefusal});
    }

    void okWritesAllThirteenFields() {
        putPrefs(kNewPrefsFile);
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            w->Slider1->setValue(10);
            QTest::keyClick(w->Slider2, Qt::Key_PageDown);  // 100 - 20
            w->Slider3->setValue(55);
            click(w->PushButton2);
            click(w->PushButton3);
            click(w->CheckBox2);
            click(w->RadioButton4);
            QCOMPARE(checkedMethod(w), 4);
            click(w->PushButton4);
        });
        // The two capture steps answer the PushButton2 and PushButton3 clicks in that order.
        driver.then<Window3>([](Window3* c) { pressKey(c, Qt::Key_Return, 0, Qt::NoModifier); });
        driver.then<Window3>([](Window3* c) { pressKey(c, Qt::Key_Z, 'Z', Qt::ShiftModifier); });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        QVERIFY(outcome.saved);
        // Trace of the expected record: Slider1 10, Slider2 100 less one page step of 20 gives 80,
        // Slider3 55, Return captured for success as 13, Shift+Z for failure as 90, CheckBox1 0,
        // CheckBox2 1, then method flags 0 0 0 1 for RadioButton4.
        QCOMPARE(prefsBytes(), "PESTPREFS\t10\t80\t55\t13\t90\t0\t1\t0\t0\t0\t1\tENDOFFILE");
    }

    // A record that stops after the failure key leaves all four method buttons clear and both
    // boxes unchecked; OK still writes all thirteen fields, with the missing flags as 0.
    void okWithoutChangesStillWritesTheWholeFile() {
        putPrefs("PESTPREFS\t5\t6\t7\t89\t78");  // short file
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            QCOMPARE(checkedMethod(w), 0);
            click(w->PushButton4);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QCOMPARE(prefsBytes(), "PESTPREFS\t5\t6\t7\t89\t78\t0\t0\t0\t0\t0\t0\tENDOFFILE");
    }

    // Without the PESTPREFS signature the file's values are ignored: the dialog holds the initial
    // values but leaves both key captions empty, and OK writes the default file with no message.
    void fileWithoutSignatureShowsInitialValuesAndOkRepairsIt() {
        putPrefs("NOTPREFS\t99\t99\t99\t65\t66\t1\t0\t1\t0\t0\t0\tENDOFFILE");
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            QCOMPARE(w->tempsuccesskey, 121);
            QCOMPARE(w->tempfailkey, 110);
            QCOMPARE(w->StaticText5->text(), "");
            QCOMPARE(w->StaticText6->text(), "");
            QCOMPARE(w->Slider1->value(), 0);
            QCOMPARE(w->Slider2->value(), 100);
            QCOMPARE(w->Slider3->value(), 100);
            QCOMPARE(checkedMethod(w), 2);
            QVERIFY(!w->CheckBox1->isChecked());
            click(w->PushButton4);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.messages.isEmpty());
        QCOMPARE(prefsBytes(), kNewPrefsFile);
    }

    // Volumes outside the sliders' range of 0 to 100 load at the nearer end: -5 shows as 0 and 250
    // as 100.
    void volumesOutsideTheSlidersAreClamped() {
        putPrefs("PESTPREFS\t-5\t250\t50\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE");
        ModalDriver driver;
        driver.then<Window2>([](Window2* w) {
            QCOMPARE(w->Slider1->value(), 0);
            QCOMPARE(w->Slider2->value(), 100);
            click(w->PushButton5);
        });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
    }

    // A folder named PREFS: the file can be neither read nor written. One message as the dialog
    // opens, one when OK fails; the dialog closes and hands its values on; nothing hangs.
    void unreadableAndUnwritableFileIsToldOnceEach() {
        // A folder named PREFS sits where the prefs file should be, so reading fails with "Is a
        // directory" and the save on OK fails as well.
        QVERIFY(QDir().mkdir("PREFS"));
        const QString path = fixture_.prefsPath();
        ModalDriver driver;
        int messagesWhileOpen = -1;
        driver.then<Window2>([&](Window2* w) {
            messagesWhileOpen = int(driver.messages.size());
            // After the read failure the dialog falls back to its initial values.
            QCOMPARE(w->Slider2->value(), 100);  // initial values
            QCOMPARE(checkedMethod(w), 2);
            w->Slider1->setValue(33);
            click(w->PushButton4);
        });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QCOMPARE(messagesWhileOpen, 1);
        QCOMPARE(driver.messages.size(), 2);
        QVERIFY(driver.messages[0].contains("could not be read"));
        QVERIFY(driver.messages[0].contains("\"" + path + "\""));
        QVERIFY(driver.messages[0].contains("Is a directory"));
        QVERIFY(driver.messages[1].contains("could not be saved"));
        QVERIFY(driver.messages[1].contains("\"" + path + "\""));
        QVERIFY(!outcome.saved);
        // The values OK could not save come back in unsavedValues, voice volume 33 from Slider1
        // and the default success key 121, and shownMessages holds both messages.
        QVERIFY(outcome.unsavedValues);
        QCOMPARE(outcome.unsavedValues->voiceVolume, 33);
        QCOMPARE(outcome.unsavedValues->successKey, 121);
        QCOMPARE(outcome.shownMessages.size(), std::size_t(2));
        // The failed save must leave the folder in place.
        QVERIFY(QFileInfo(path).isDir());
    }

    // The working folder has gone (which stops even root from writing): the missing file is
    // tried once, the operator is told once, and the dialog still opens with its initial values.
    void missingFileThatCannotBeCreatedIsTriedOnce() {
        // With the working folder gone the default file cannot be created as the dialog opens,
        // giving one "No such file or directory" message before the step runs; Cancel then hands
        // on no values.
        QVERIFY(QDir(fixture_.path()).removeRecursively());
        ModalDriver driver;
        int messagesWhileOpen = -1;
        driver.then<Window2>([&](Window2* w) {
            messagesWhileOpen = int(driver.messages.size());
            QCOMPARE(w->StaticText5->text(), "");
            QCOMPARE(w->tempsuccesskey, 121);
            click(w->PushButton5);
        });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QCOMPARE(messagesWhileOpen, 1);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages[0].contains("could not be saved"));
        QVERIFY(driver.messages[0].contains("No such file or directory"));
        QVERIFY(!outcome.unsavedValues);
    }

    // Each folder string names a condition for UnwritableWorkingFolder to set up, which gives a
    // skip reason when it cannot.
    void sameSaveFailureIsToldOnce_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("working folder removed") << "removed";
        QTest::newRow("working folder on a full disk") << "full disk";
    }

    // No PREFS can be made: the new file fails as the dialog opens, and the same save fails
    // again on OK. One cause, one message; the dialog still hands its values on.
    void sameSaveFailureIsToldOnce() {
        QFETCH(QString, folder);
        // Held to the end of the test so the condition lasts through both save attempts.
        const korvanel::testing_support::UnwritableWorkingFolder unwritable(folder);
        if (unwritable.skipReason()) QSKIP(unwritable.skipReason()->c_str());
        // The full path; the bare name where the working folder has gone and cannot be named.
        const QString path = QString::fromStdString(korvanel::prefsFilePath().string());
        ModalDriver driver(5000);
        driver.then<Window2>([](Window2* w) {
            w->Slider1->setValue(33);
            click(w->PushButton4);
        });
        const Window2::Outcome outcome = Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        // The failure on opening and the identical one on OK give a single message, whose text
        // includes the path and the reason the helper reports.
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages[0].contains("could not be saved"));
        QVERIFY(driver.messages[0].contains("\"" + path + "\""));
        QVERIFY2(driver.messages[0].contains(unwritable.reason()), qPrintable(driver.messages[0]));
        QCOMPARE(outcome.shownMessages.size(), std::size_t(1));
        QVERIFY(!outcome.saved);
        QVERIFY(outcome.unsavedValues);
        QCOMPARE(outcome.unsavedValues->voiceVolume, 33);
        // Neither attempt may leave a file behind.
        QVERIFY(!QFileInfo::exists(path));
    }

private:
    // Used by init and cleanup, and by the tests that need the working folder or the prefs file
    // path.
    WidgetFixture fixture_;
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(PrefsDialogsTest)
#include "prefs_dialogs_test.moc"

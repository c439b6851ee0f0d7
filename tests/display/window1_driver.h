#pragma once

// Drives the real main window with real key and mouse events, as an operator would.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

#include "display/canvas.h"
#include "display/text_area.h"
#include "display/window1.h"
#include "graph/run_graph.h"
#include "input/method_buttons.h"
#include "input/window5.h"
#include "prefs/prefs_codec.h"
#include "support/widget_test.h"

namespace korvanel::testing_support {

// The widget a key press goes to: the focused control of the window, or the window itself.
inline QWidget* keyTarget(Window1& window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == &window ? focus : &window;
}

// The key-release pause of the windows the tests open: up to the next tick, so a run of
// answers goes quickly while every answer still waits for the pause of the one before it.
inline constexpr double kShortPauseTicks = 0;

// What a test window takes instead of the platform's: the short pause, no sound, the run
// journals in "runs" and the settings file "korvanel.conf" of the current (temporary) working
// folder.
inline Window1Seams testSeams() {
    Window1Seams seams;
    seams.pauseTicks = kShortPauseTicks;
    seams.clips = nullptr;
    seams.journalFolder = QDir::current().filePath(QStringLiteral("runs")).toStdString();
    seams.settingsFile = QDir::current().filePath(QStringLiteral("korvanel.conf")).toStdString();
    return seams;
}

// Lets the event loop run until every key release (and every click behind them) the window
// was given has been handled; the last pause may still be under way. False on a timeout.
inline bool waitForAnswers(const Window1& window, int timeoutMs = 5000) {
    return QTest::qWaitFor([&window] { return window.pacer().waiting() == 0; }, timeoutMs);
}

// One key press and release per character, each handled before the next is typed: 'y' the
// default success key "1", 'n' the default failure key "0"; any other character is typed as it
// stands.
inline void answer(Window1& window, const char* answers) {
    for (const char* a = answers; *a; ++a) {
        const char key = *a == 'y' ? '1' : *a == 'n' ? '0' : *a;
        QTest::keyClick(keyTarget(window), key);
        QVERIFY2(waitForAnswers(window), "an answer was not handled in time");
    }
}

inline QRadioButton* methodButton(Window1& window, int method) {
    switch (method) {
        case 1: return window.RadioButton1;
        case 2: return window.RadioButton2;
        case 3: return window.RadioButton3;
        default: return window.RadioButton4;
    }
}

// Leaves no method selected, as a preferences file without a method flag does.
inline void selectNoMethod(Window1& window) {
    setSelectedMethod(
        {window.RadioButton1, window.RadioButton2, window.RadioButton3, window.RadioButton4},
        kNoMethod);
}

// What the motor-threshold dialog should do when START opens it.
inline constexpr const char* kCancel = "<cancel>";

// The operator chooses other response keys in the preferences: PREFS is written with the
// window's volumes, its selected method and its keys as `change` leaves them, and the window
// reads the file as it does after the preferences dialog has closed.
inline void chooseKeys(Window1& window, const std::function<void(ResponseKeys&)>& change) {
    ResponseKeys keys = window.runSession().keys;
    change(keys);
    PrefsValues values;
    values.voiceVolume = window.Slider1->value();
    values.bellVolume = window.Slider2->value();
    values.clickVolume = window.Slider3->value();
    values.successKey = keys.successkey;
    values.failKey = keys.failkey;
    values.successAll = keys.successall;
    values.failAll = keys.failall;
    if (const int method = window.selectedMethod(); method != kNoMethod)
        values.methodFlags[static_cast<std::size_t>(method - 1)] = true;
    putPrefs(QByteArray::fromStdString(writePrefsText(values)));
    window.loadprefs();
    const ResponseKeys& chosen = window.runSession().keys;
    QCOMPARE(chosen.successkey, keys.successkey);
    QCOMPARE(chosen.failkey, keys.failkey);
    QCOMPARE(chosen.successall, keys.successall);
    QCOMPARE(chosen.failall, keys.failall);
}

// Chooses the method with the mouse and presses START with it. For methods 3 and 4 the dialog
// gets `typed` and "Enter", or "Cancel" when `typed` is kCancel. Returns whether the dialog
// opened (false for methods 1 and 2, where none should).
inline bool startRun(Window1& window, int method, const QString& typed = QString()) {
    QTest::mouseClick(methodButton(window, method), Qt::LeftButton);
    std::shared_ptr<bool> dialogOpened;
    if (method >= 3) {
        dialogOpened = whenModalOpens<Window5>([typed](Window5* dialog) {
            if (typed == QLatin1String(kCancel)) {
                QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
                return;
            }
            QTest::keyClicks(dialog->EditField1, typed);
            QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
        });
    }
    QTest::mouseClick(window.PushButton1, Qt::LeftButton);
    return dialogOpened && *dialogOpened;
}

// Quits the program as the operator does, `by` "Quit" (the button), "FileQuit" (the menu item)
// or "Ctrl+Q", from inside the event loop, and returns the loop's exit code (-1 when the program
// did not quit within five seconds).
inline int quitBy(Window1& window, const QString& by) {
    QTimer::singleShot(0, &window, [&window, by] {
        if (by == QLatin1String("Ctrl+Q")) {
            QTest::keyClick(keyTarget(window), Qt::Key_Q, Qt::ControlModifier);
        } else if (by == QLatin1String("FileQuit")) {
            window.findChild<QAction*>(QStringLiteral("FileQuit"))->trigger();
        } else {
            QTest::mouseClick(window.PushButton2, Qt::LeftButton);
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(5000);
    return QCoreApplication::exec();
}

// What the canvas shows on screen, rendered as its paint handler draws it.
inline QImage shownOnCanvas(const Window1& w) {
    return w.Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The part of a picture the canvas shows.
inline QImage graphArea(const QImage& picture) {
    return picture.copy(0, 0, kGraphWidth, kGraphHeight).convertToFormat(QImage::Format_RGB32);
}

// Whether the canvas shows the splash buffer: p is a new 550 x 387 splash buffer and its
// top-left part is what the canvas shows.
inline bool showsSplash(const Window1& w) {
    return w.pictureBuffer().size() == QSize(kSplashBufferWidth, kSplashBufferHeight) &&
           graphArea(w.pictureBuffer()) == graphArea(newSplashBuffer()) &&
           shownOnCanvas(w) == graphArea(w.pictureBuffer());
}

// Every text readout of the window, for comparing whole states.
struct Readouts {
    QStringList texts;
    QList<QColor> colours;  // StaticText4, StaticText1, StaticText2
    bool operator==(const Readouts&) const = default;
};

inline QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

inline Readouts readouts(const Window1& w) {
    return {
        {w.StaticText4->text(), w.StaticText5->text(), w.StaticText6->text(), w.StaticText1->text(),
         w.StaticText2->text(), w.EditField2->text(), w.EditField5->text(), w.StaticText7->text(),
         w.StaticText8->text(), w.StaticText9->text(), w.StaticText3->text(),
         w.StaticText23->text(), w.StaticText24->text()},
        {textColour(w.StaticText4), textColour(w.StaticText1), textColour(w.StaticText2)}};
}

// Opens a fresh main window, shown and active. `beforeShow` sees it as built, before any event
// has been handled (so before Timer5 can have fired). With `prefsAtOnce` the window reads PREFS
// at once instead of a second later, so that no reading of the file falls into the middle of a
// test that is not about the start-up.
inline std::unique_ptr<Window1> openMainWindow(const Window1Seams& seams = testSeams(),
                                               const std::function<void(Window1&)>& beforeShow = {},
                                               bool prefsAtOnce = true) {
    auto window = std::make_unique<Window1>(seams);
    if (beforeShow) beforeShow(*window);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    if (prefsAtOnce) {
        window->Timer5->stop();
        window->Timer5_Action();
    }
    return window;
}

// PREFS holding the main window's own opening values: keys "1" and "0", no all-keys flag,
// volumes 0, 85, 85, method 2. Reading it changes nothing.
inline const QByteArray kOpeningValuesPrefs =
    "PESTPREFS\t0\t85\t85\t49\t48\t0\t0\t0\t1\t0\t0\tENDOFFILE";

// How a main-window test function finds its working folder as the window opens.
struct MainWindowStart {
    // The bytes of PREFS; nothing for no file.
    std::optional<QByteArray> prefs = kOpeningValuesPrefs;
    // Read the file at once (see openMainWindow), or when Timer5 fires.
    bool loadPrefsAtOnce = true;
    // Runs on the window as built, before it is shown (see openMainWindow).
    std::function<void(Window1&)> beforeShow;
};

// PREFS with `prefs`, read at once as the window opens.
inline MainWindowStart prefsReadAtOnce(const QByteArray& prefs) {
    return {prefs, true, {}};
}

// As the operator starts the program: PREFS with `prefs` (nothing: no file), read when Timer5
// fires a second after the window has opened.
inline MainWindowStart prefsReadByTimer(const std::optional<QByteArray>& prefs,
                                        std::function<void(Window1&)> beforeShow = {}) {
    return {prefs, false, std::move(beforeShow)};
}

// What each main-window test function starts from: the widget fixture (a fresh working folder,
// warnings that fail the test), PREFS as `start` says, and a fresh main window, shown and active.
class MainWindowFixture {
public:
    // In init(); false when the folder cannot be made or the window does not become active.
    bool setUp(const MainWindowStart& start = {}) {
        if (!widgets_.setUp()) return false;
        if (start.prefs) putPrefs(*start.prefs);
        window_ = openMainWindow(testSeams(), start.beforeShow, start.loadPrefsAtOnce);
        return window_ != nullptr;
    }
    // Replaces the window by a fresh one with other seams (testSeams() changed as needed).
    bool reopen(const Window1Seams& seams) {
        window_.reset();
        window_ = openMainWindow(seams);
        return window_ != nullptr;
    }
    // In cleanup().
    void tearDown() {
        window_.reset();
        widgets_.tearDown();
    }
    Window1& window() { return *window_; }
    const WidgetFixture& folder() const { return widgets_; }

private:
    WidgetFixture widgets_;
    std::unique_ptr<Window1> window_;
};

}  // namespace korvanel::testing_support

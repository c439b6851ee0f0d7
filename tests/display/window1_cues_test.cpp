// The main window's graph canvas, click, bells, colours and key-release pause, driven with real
// key and mouse events.

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "display/canvas.h"
#include "display/text_area.h"
#include "display/window1.h"
#include "graph/run_graph.h"
#include "report_window/window4.h"
#include "support/recording_clips.h"
#include "support/widget_test.h"
#include "ui/resources/resources.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::graphArea;
using testing_support::keyTarget;
using testing_support::Recorder;
using testing_support::recordingLoader;
using testing_support::shownOnCanvas;
using testing_support::showsSplash;
using testing_support::startRun;
using testing_support::testSeams;
using testing_support::textColour;
using testing_support::waitForAnswers;

namespace {

using Clock = std::chrono::steady_clock;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 220, 56);
const QColor kGreen(0, 255, 0);

// A pause of six ticks, a tenth of a second, where a test needs to see it.
constexpr double kTenthOfASecond = 6;
constexpr auto kTenth = std::chrono::milliseconds(100);

// Calls back on every paint event of the widget it watches.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

// The answer rows of a journal file: its lines after the comments and the column names.
int journalRows(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    int rows = 0;
    for (const QByteArray& line : lines) {
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("step,")) ++rows;
    }
    return rows;
}

// Three answers typed at once, faster than any pause: the first is handled at once, the other
// two wait.
void typeThreeAnswersAtOnce(Window1& w) {
    for (char key : {'0', '1', '0'})
        QTest::keyClick(keyTarget(w), key);
}

}  // namespace

class Window1CuesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void canvasShowsTheSplashUntilStepFour_data();
    void canvasShowsTheSplashUntilStepFour();
    void bellsAndColoursByStage_data();
    void bellsAndColoursByStage();
    void clickOnEveryAcceptedAnswerOnly();
    void answersTypedAtOnceArePacedAndShownAtOnce();
    void theFirstAnswerAtOnceAfterShowingIsClicked();
    void clickWhileAnswersWaitRunsAfterThem_data();
    void clickWhileAnswersWaitRunsAfterThem();
    void quitRecordsTheAnswersWaiting_data();
    void quitRecordsTheAnswersWaiting();

private:
    testing_support::MainWindowFixture fixture_;
    Recorder recorder_;
};

void Window1CuesTest::init() {
    recorder_ = Recorder{};
    QVERIFY(fixture_.setUp());
}

void Window1CuesTest::cleanup() {
    fixture_.tearDown();
}

void Window1CuesTest::canvasShowsTheSplashUntilStepFour_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");  // into the motor-threshold dialog
    QTest::newRow("method 2") << 2 << "";
    QTest::newRow("method 3, Enter 50") << 3 << "50";
}

void Window1CuesTest::canvasShowsTheSplashUntilStepFour() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    Window1& w = fixture_.window();
    // At the window's opening the canvas's backdrop is the splash picture and p the splash
    // buffer.
    QCOMPARE(w.Canvas1->backdrop(), splashPicture());
    QVERIFY(showsSplash(w));

    startRun(w, method, typed);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(showsSplash(w));
    const qint64 buffer = w.pictureBuffer().cacheKey();
    for (const char* a : {"n", "y", "n"}) {
        answer(w, a);
        QVERIFY(showsSplash(w));
        QCOMPARE(w.pictureBuffer().cacheKey(), buffer);  // steps 1 to 3 leave the buffer alone
    }

    answer(w, "y");
    QCOMPARE(w.pictureBuffer().size(), QSize(kGraphWidth, kGraphHeight));
    QCOMPARE(w.pictureBuffer(),
             *drawRunGraph(w.runSession().run(), 4, method));  // the run's method's guide levels
    QCOMPARE(w.Canvas1->backdrop(), w.pictureBuffer());
    QCOMPARE(shownOnCanvas(w), graphArea(w.pictureBuffer()));
    // The frame, the dot of step 4 at x = 24 on the centre line, the lower half of its bar
    // 90 pixels long with its tick, and on the right, away from dots and bars, only the
    // guide lines in the stage colours.
    QCOMPARE(w.pictureBuffer().pixelColor(0, 0), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(377, 197), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(24, 99), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(24, 150), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(22, 189), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(26, 189), kBlack);
    QCOMPARE(w.pictureBuffer().pixelColor(60, 99), kWhite);  // no fifth step yet
    QSet<QRgb> guideColours;
    for (int y = 1; y < kGraphHeight - 1; ++y) {
        if (w.pictureBuffer().pixelColor(300, y) != kWhite)
            guideColours.insert(w.pictureBuffer().pixel(300, y));
    }
    QCOMPARE(guideColours, (QSet<QRgb>{kRed.rgb(), kYellow.rgb(), kGreen.rgb()}));

    answer(w, "y");
    QCOMPARE(w.pictureBuffer(), *drawRunGraph(w.runSession().run(), 5, method));
    QCOMPARE(shownOnCanvas(w), graphArea(w.pictureBuffer()));
    QCOMPARE(w.pictureBuffer().pixelColor(36, 99), kBlack);  // the dot of step 5

    // Reset brings the splash buffer back at once, over the last graph.
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    QVERIFY(showsSplash(w));
}

void Window1CuesTest::bellsAndColoursByStage_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("bellSteps");
    QTest::newRow("method 1") << 1 << "" << QList<int>{12, 17, 31};
    QTest::newRow("method 4, Enter 50") << 4 << "50" << QList<int>{9, 14, 28};
}

// Two runs with Reset between them: each rings its three bells at the steps that first reach a
// stage and no others, at the bell slider's value of that moment; the readouts take the colour
// of the highest stage reached and turn black again at Reset.
void Window1CuesTest::bellsAndColoursByStage() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(QList<int>, bellSteps);
    Window1Seams seams = testSeams();
    seams.clips = recordingLoader(recorder_);
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    const QList<QColor> stageColours{kBlack, kRed, kYellow, kGreen};

    for (int runNumber = 0; runNumber < 2; ++runNumber) {
        startRun(w, method, typed);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QList<int> rangAt;
        std::vector<int> bellVolumes;
        for (int step = 1; step <= 33; ++step) {
            w.Slider2->setValue(100 - step);
            const int bellsBefore = recorder_.bellsSoFar();
            answer(w, step % 2 == 0 ? "y" : "n");
            QCOMPARE(w.runSession().run().stepnum, step);
            if (recorder_.bellsSoFar() > bellsBefore) {
                QCOMPARE(recorder_.bellsSoFar(), bellsBefore + 1);
                rangAt.append(step);
                bellVolumes.push_back(100 - step);
            }
            int stage = 0;
            while (stage < 3 && step >= bellSteps[stage])
                ++stage;
            for (const QLabel* readout : {w.StaticText4, w.StaticText1, w.StaticText2}) {
                QCOMPARE(textColour(readout), stageColours[stage]);
            }
        }
        QCOMPARE(rangAt, bellSteps);
        const std::vector<int>& played = recorder_.volumes[kBellClip];
        QCOMPARE(std::vector<int>(played.end() - 3, played.end()), bellVolumes);

        QTest::mouseClick(w.PushButton3, Qt::LeftButton);
        for (const QLabel* readout : {w.StaticText4, w.StaticText1, w.StaticText2}) {
            QCOMPARE(textColour(readout), kBlack);
        }
    }
    QCOMPARE(recorder_.bellsSoFar(), 6);
    // Each clip was loaded once and kept.
    QCOMPARE(recorder_.loads, (std::vector<QString>{kClickClip, kBellClip}));
}

// A click at the click slider's value of that moment for every accepted answer; none for a
// key that means nothing, nor for a 52nd answer that the full run refuses.
void Window1CuesTest::clickOnEveryAcceptedAnswerOnly() {
    Window1Seams seams = testSeams();
    seams.clips = recordingLoader(recorder_);
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    startRun(w, 2);
    std::vector<int> expected;
    for (int step = 1; step <= 51; ++step) {
        w.Slider3->setValue(step);
        answer(w, step % 2 == 0 ? "y" : "n");
        expected.push_back(step);
        if (step == 3) {
            answer(w, "x2");  // ignored keys
            QCOMPARE(w.runSession().run().stepnum, 3);
        }
    }
    QCOMPARE(recorder_.volumes[kClickClip], expected);

    w.Slider3->setValue(99);
    auto closed = testing_support::whenModalOpens<QMessageBox>(
        [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); });
    answer(w, "y");
    QVERIFY(*closed);
    QCOMPARE(w.runSession().run().stepnum, 51);
    QCOMPARE(recorder_.volumes[kClickClip], expected);  // no click for the refused answer
}

// Three answers typed within a tenth of a second: all recorded, in order, each at least the
// pause after the one before; the large display shows each new output at once, painted while
// the answers behind it still wait.
void Window1CuesTest::answersTypedAtOnceArePacedAndShownAtOnce() {
    Window1Seams seams = testSeams();
    seams.pauseTicks = kTenthOfASecond;
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    startRun(w, 2);
    QVERIFY(waitForAnswers(w));
    QTRY_VERIFY(!w.pacer().busy());

    struct Handled {
        int step;
        Clock::time_point at;
    };
    std::vector<Handled> handled;
    connect(w.EditField2, &TextArea::textChanged, this, [&] {
        if (handled.empty() || handled.back().step != w.runSession().run().stepnum)
            handled.push_back({w.runSession().run().stepnum, Clock::now()});
    });
    struct Painted {
        QString text;
        std::size_t waiting;
    };
    std::vector<Painted> painted;
    PaintWatcher watcher([&] { painted.push_back({w.StaticText4->text(), w.pacer().waiting()}); });
    w.StaticText4->installEventFilter(&watcher);

    QElapsedTimer typing;
    typing.start();
    typeThreeAnswersAtOnce(w);
    QVERIFY(typing.elapsed() < 100);
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(w.pacer().waiting(), std::size_t{2});
    const QString first = w.StaticText4->text();
    QTRY_VERIFY(!painted.empty());
    // Painted with the first answer's output while the other two still waited.
    QCOMPARE(painted.front().text, first);
    QCOMPARE(painted.front().waiting, std::size_t{2});

    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 3);
    QCOMPARE(handled.size(), std::size_t{3});
    for (std::size_t i = 0; i < handled.size(); ++i)
        QCOMPARE(handled[i].step, static_cast<int>(i) + 1);
    for (std::size_t i = 1; i < handled.size(); ++i)
        QVERIFY(handled[i].at - handled[i - 1].at >= kTenth);
    // In the order typed: failure, success, failure.
    QCOMPARE(w.runSession().run().engine.thevariable1[3], 0.0);
    QCOMPARE(w.runSession().run().engine.thevariable1[4], 1.0);
    QCOMPARE(w.runSession().run().engine.thevariable1[5], 0.0);
    QTRY_VERIFY(std::any_of(painted.begin(), painted.end(),
                            [&](const Painted& p) { return p.text == w.StaticText4->text(); }));
    w.StaticText4->removeEventFilter(&watcher);
}

// START and the first answer come before the window has had its first paint, so before the
// clips were loaded after it: the click of that answer waits for its clip and is heard.
void Window1CuesTest::theFirstAnswerAtOnceAfterShowingIsClicked() {
    Window1Seams seams = testSeams();
    seams.clips = recordingLoader(recorder_);
    Window1 w(seams);
    w.show();
    QVERIFY(recorder_.loads.empty());
    w.Slider3->setValue(37);
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);
    QVERIFY(w.runSession().isUnderWay());
    QTest::keyClick(keyTarget(w), '0');
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(recorder_.volumes[kClickClip], std::vector<int>{37});
    QTRY_COMPARE(recorder_.loads, (std::vector<QString>{kClickClip, kBellClip}));
}

void Window1CuesTest::clickWhileAnswersWaitRunsAfterThem_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byReturn");  // START pressed with the Return key
    QTest::newRow("Reset") << "PushButton3" << false;
    QTest::newRow("Print/Save") << "PushButton4" << false;
    QTest::newRow("Prefs") << "PushButton6" << false;
    QTest::newRow("START after Reset") << "PushButton1" << false;
    QTest::newRow("START by Return after Reset") << "PushButton1" << true;
    QTest::newRow("method button after Reset") << "RadioButton1" << false;
}

// A click made while answers wait comes after them, in the order the operator made it. After
// Reset, answers extend the old run: a START that overtook them would put them into the new
// run instead.
void Window1CuesTest::clickWhileAnswersWaitRunsAfterThem() {
    QFETCH(QString, button);
    QFETCH(bool, byReturn);
    Window1Seams seams = testSeams();
    seams.pauseTicks = kTenthOfASecond;
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    auto* target = w.findChild<QAbstractButton*>(button);
    QVERIFY(target);
    startRun(w, 2);
    const bool afterReset = target == w.PushButton1 || target == w.RadioButton1;
    if (afterReset) {
        answer(w, "y");
        QTest::mouseClick(w.PushButton3, Qt::LeftButton);
        QTRY_VERIFY(!w.pacer().busy());  // the answer's pause is over
    }
    if (target == w.PushButton4 || target == w.PushButton6) {
        // What these buttons open is not this test's business, only when they act.
        QObject::disconnect(target, &QAbstractButton::clicked, nullptr, nullptr);
    }
    const int trialsBefore = w.runSession().run().engine.nrstimulus;
    const std::filesystem::path runJournal = w.runSession().journal().path();
    std::optional<int> trialsAtClick;
    // START empties the log as it acts; its journal tells where the answers went instead.
    if (target != w.PushButton1) {
        connect(target, &QAbstractButton::clicked, this,
                [&] { trialsAtClick = w.runSession().run().engine.nrstimulus; });
    }

    typeThreeAnswersAtOnce(w);
    QCOMPARE(w.pacer().waiting(), std::size_t{2});
    if (byReturn) {
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QVERIFY(!target->isDown());
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(w.runSession().journal().path(), runJournal);
    QVERIFY(!trialsAtClick);  // it waits behind the answers

    QVERIFY(waitForAnswers(w));
    if (target == w.PushButton1) {
        QCOMPARE(w.runSession().run().engine.nrstimulus, 2);  // the new run holds its seeds only
        QCOMPARE(w.runSession().run().stepnum, 0);
        QVERIFY(!w.PushButton1->isEnabled());
        QCOMPARE(w.StaticText4->text(), QStringLiteral("45"));
        // The first answer and the three after Reset are the old run's; none is the new one's.
        QVERIFY(w.runSession().journal().path() != runJournal);
        QCOMPARE(journalRows(runJournal), 4);
        QCOMPARE(journalRows(w.runSession().journal().path()), 0);
        return;
    }
    QVERIFY(trialsAtClick);
    QCOMPARE(*trialsAtClick, trialsBefore + 3);
    if (target == w.PushButton3) {
        QCOMPARE(w.runSession().run().stepnum, 0);
        QVERIFY(w.EditField2->text().isEmpty());
        QVERIFY(w.PushButton1->isEnabled());
    } else if (target == w.RadioButton1) {
        QCOMPARE(w.selectedMethod(), 1);
        QCOMPARE(w.runSession().run().stepnum, 3);
    } else {
        QCOMPARE(w.runSession().run().stepnum, 3);
    }
}

void Window1CuesTest::quitRecordsTheAnswersWaiting_data() {
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("clickWaiting");  // a button clicked between the answers, if any
    QTest::newRow("Quit") << "Quit"
                          << "";
    QTest::newRow("Ctrl+Q") << "Ctrl+Q"
                            << "";
    QTest::newRow("File > Quit") << "FileQuit"
                                 << "";
    QTest::newRow("Quit, Reset waiting") << "Quit"
                                         << "PushButton3";
    QTest::newRow("Quit, Prefs waiting") << "Quit"
                                         << "PushButton6";
    QTest::newRow("Quit, Print/Save waiting") << "Quit"
                                              << "PushButton4";
}

// With the program's half-second pause and two answers waiting, Quit ends the event loop with
// 0 at once, and the answers typed are still recorded, in order, before the program ends: in
// the history and the journal, without clicks or bells, with the window gone from the screen.
// A click waiting among them runs if it opens no window; Prefs and Print/Save would open one
// that the ending program closes at once, so they do not.
void Window1CuesTest::quitRecordsTheAnswersWaiting() {
    QFETCH(QString, by);
    QFETCH(QString, clickWaiting);
    Window1Seams seams = testSeams();
    seams.pauseTicks = KeyReleasePacer::kPauseTicks;
    seams.clips = recordingLoader(recorder_);
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    startRun(w, 2);
    // Three answers typed at once (the first is handled at once), a click between the last two.
    QTest::keyClick(keyTarget(w), '0');
    QTest::keyClick(keyTarget(w), '1');
    if (!clickWaiting.isEmpty()) {
        auto* button = w.findChild<QAbstractButton*>(clickWaiting);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTest::keyClick(keyTarget(w), '0');
    QCOMPARE(w.pacer().waiting(), std::size_t{clickWaiting.isEmpty() ? 2u : 3u});
    QCOMPARE(recorder_.clicksSoFar(), 1);

    int stepsAtQuit = -1;
    QTimer::singleShot(0, &w, [&w, by, &stepsAtQuit] {
        stepsAtQuit = w.runSession().run().stepnum;
        if (by == QLatin1String("Ctrl+Q")) {
            QTest::keyClick(keyTarget(w), Qt::Key_Q, Qt::ControlModifier);
        } else if (by == QLatin1String("FileQuit")) {
            w.findChild<QAction*>(QStringLiteral("FileQuit"))->trigger();
        } else {
            QTest::mouseClick(w.PushButton2, Qt::LeftButton);
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(stepsAtQuit, 1);  // Quit came while the first answer's pause ran

    QCOMPARE(w.pacer().waiting(), std::size_t{0});
    QVERIFY(!w.isVisible());
    QCOMPARE(recorder_.clicksSoFar(), 1);
    QCOMPARE(recorder_.bellsSoFar(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!w.findChild<Window4*>());
    const QStringList lines = w.EditField2->text().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (clickWaiting == QLatin1String("PushButton3")) {
        // Reset came between: the last answer starts again from step 1 of the same log.
        QCOMPARE(w.runSession().run().stepnum, 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith(QStringLiteral("01  ")));
        QCOMPARE(lines[0].mid(12, 3), QStringLiteral("0.0"));
        QCOMPARE(w.runSession().run().engine.nrstimulus, 2 + 3);
        QCOMPARE(journalRows(w.runSession().journal().path()), 3);
        return;
    }
    QCOMPARE(w.runSession().run().stepnum, 3);
    QCOMPARE(w.runSession().run().engine.nrstimulus, 2 + 3);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("03  ")));
    QCOMPARE(lines[0].mid(12, 3), QStringLiteral("0.0"));  // the answers 0, 1, 0 in order
    QCOMPARE(lines[1].mid(12, 3), QStringLiteral("1.0"));
    QCOMPARE(journalRows(w.runSession().journal().path()), 3);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1CuesTest)
#include "window1_cues_test.moc"

#include <QPainter>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <vector>

#include "run/key_release_pacer.h"
#include "run/tick_counter.h"

namespace korvanel {
namespace {

using Clock = std::chrono::steady_clock;

// Six ticks, a tenth of a second, instead of the program's half second.
constexpr double kTestPauseTicks = 6;
constexpr auto kTestPause = std::chrono::milliseconds(100);

// Stands for the window: handling a key writes a readout and asks for a repaint.
class Readout : public QWidget {
  public:
    int paints = 0;
    int shown = -1;  // the key whose result was last painted
    int written = -1;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), QString::number(written));
        shown = written;
        ++paints;
    }
};

struct Handled {
    int key;
    Clock::time_point at;
    int tickerFiresBefore;  // how often an unrelated timer had fired by then
    int readoutShownBefore;
};

}  // namespace

class KeyReleasePacerTest : public QObject {
    Q_OBJECT

  private slots:
    void programPauseIsHalfASecond() {
        const KeyReleasePacer pacer;
        QCOMPARE(pacer.pauseTicks(), 30.0);
        QCOMPARE(KeyReleasePacer::kPauseTicks / kTicksPerSecond, 0.5);
    }

    void firstKeyIsHandledAtOnce() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        QVERIFY(!pacer.busy());
        int handled = 0;
        pacer.submit([&] { ++handled; });
        QCOMPARE(handled, 1);   // before submit returned
        QVERIFY(pacer.busy());  // the pause follows
        QTRY_VERIFY_WITH_TIMEOUT(!pacer.busy(), 5000);
        pacer.submit([&] { ++handled; });  // no pause pending: again at once
        QCOMPARE(handled, 2);
    }

    // Three keys typed within 100 ms: all handled, in order, each at least one pause after the
    // end of the one before, while the event loop goes on and shows each result at once.
    void threeQuickKeysArePacedInOrder() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        Readout readout;
        readout.resize(100, 30);
        readout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&readout));

        int tickerFires = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++tickerFires; });
        ticker.start(5);

        std::vector<Handled> handled;
        std::vector<Clock::time_point> finished;
        const auto keyHandling = [&](int key) {
            return [&, key] {
                handled.push_back({key, Clock::now(), tickerFires, readout.shown});
                readout.written = key;
                readout.update();
                finished.push_back(Clock::now());
            };
        };
        pacer.submit(keyHandling(1));
        QTest::qWait(30);
        pacer.submit(keyHandling(2));
        QTest::qWait(30);
        pacer.submit(keyHandling(3));
        QCOMPARE(handled.size(), std::size_t{1});
        QCOMPARE(pacer.waiting(), std::size_t{2});

        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), std::size_t{3}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pacer.busy(), 5000);
        for (std::size_t i = 0; i < handled.size(); ++i) {
            QCOMPARE(handled[i].key, static_cast<int>(i) + 1);
        }
        for (std::size_t i = 1; i < handled.size(); ++i) {
            QVERIFY2(handled[i].at - finished[i - 1] >= kTestPause, "the pause was cut short");
            // The event loop ran during the pause: the timer fired, and the previous key's
            // readout was painted before the next key was taken.
            QVERIFY(handled[i].tickerFiresBefore > handled[i - 1].tickerFiresBefore);
            QCOMPARE(handled[i].readoutShownBefore, handled[i - 1].key);
        }
        QTRY_COMPARE(readout.shown, 3);
    }

    void everyKeyIsFollowedByThePause() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<int> order;
        // An ignored key does nothing but still brings its pause.
        pacer.submit([] {});
        pacer.submit([&] { order.push_back(1); });
        QVERIFY(order.empty());
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), std::size_t{1}, 5000);
        QVERIFY(pacer.busy());  // the answer's own pause
        pacer.submit([&] { order.push_back(2); });
        QVERIFY(order.size() == 1);
        QTRY_COMPARE_WITH_TIMEOUT(order, (std::vector<int>{1, 2}), 5000);
    }

    void keySubmittedWhileHandlingWaitsItsTurn() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<int> order;
        pacer.submit([&] {
            pacer.submit([&] { order.push_back(2); });
            order.push_back(1);
        });
        pacer.submit([&] { order.push_back(3); });
        QCOMPARE(order, std::vector<int>{1});
        QTRY_COMPARE_WITH_TIMEOUT(order, (std::vector<int>{1, 2, 3}), 5000);
    }

    void manyKeysNoneDropped() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{1});
        std::vector<int> order;
        std::vector<int> expected;
        for (int key = 0; key < 12; ++key) {
            pacer.submit([&order, key] { order.push_back(key); });
            expected.push_back(key);
        }
        QTRY_COMPARE_WITH_TIMEOUT(order, expected, 10000);
    }
};

}  // namespace korvanel

QTEST_MAIN(korvanel::KeyReleasePacerTest)
#include "key_release_pacer_test.moc"

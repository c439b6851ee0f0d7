#include <QPainter>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <vector>

#include "input/key_release_pacer.h"
#include "run/tick_counter.h"

namespace korvanel {
namespace {

using Clock = std::chrono::steady_clock;

// Twelve ticks, a fifth of a second, instead of the program's half second.
constexpr double kTestPauseTicks = 12;
constexpr auto kTestPause = std::chrono::milliseconds(200);

// Stands for the window: handling a key writes a readout and asks for a repaint; painting
// notes whether the pause of that key was still under way.
class Readout : public QWidget {
public:
    explicit Readout(const KeyReleasePacer& pacer) : pacer_(pacer) {}
    int written = -1;
    int shown = -1;                    // the key whose result was last painted
    std::vector<int> shownInItsPause;  // keys whose result was painted during their pause

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), QString::number(written));
        if (written != shown && pacer_.busy()) shownInItsPause.push_back(written);
        shown = written;
    }

private:
    const KeyReleasePacer& pacer_;
};

// When each key's handling started and ended.
struct Handling {
    int key;
    Clock::time_point start;
    Clock::time_point end;
};

// A handling that notes its key and the moment it ran.
KeyReleasePacer::Handling noting(std::vector<Handling>& handled, int key) {
    return [&handled, key] {
        const auto now = Clock::now();
        handled.push_back({key, now, now});
    };
}

void expectPacedInOrder(const std::vector<Handling>& handled, const std::vector<int>& keys) {
    QCOMPARE(handled.size(), keys.size());
    for (std::size_t i = 0; i < handled.size(); ++i)
        QCOMPARE(handled[i].key, keys[i]);
    for (std::size_t i = 1; i < handled.size(); ++i) {
        QVERIFY2(handled[i].start - handled[i - 1].end >= kTestPause,
                 qPrintable(QString("the pause before key %1 was cut short").arg(keys[i])));
    }
}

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
        QVERIFY(pacer.busy());  // its pause follows
        QTRY_VERIFY_WITH_TIMEOUT(!pacer.busy(), 5000);
        pacer.submit([&] { ++handled; });  // no pause pending: again at once
        QCOMPARE(handled, 2);
    }

    // Three keys typed within 100 ms: all handled, in order, each at least one pause after the
    // end of the one before, while the event loop goes on: an unrelated timer keeps firing
    // and each key's readout is painted during its own pause.
    void threeQuickKeysArePacedInOrder() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        Readout readout(pacer);
        readout.resize(100, 30);
        readout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&readout));

        int tickerFires = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++tickerFires; });
        ticker.start(5);
        std::vector<int> firesAtStart;

        std::vector<Handling> handled;
        const auto key = [&](int k) {
            return [&, k] {
                firesAtStart.push_back(tickerFires);
                handled.push_back({k, Clock::now(), {}});
                readout.written = k;
                readout.update();
                handled.back().end = Clock::now();
            };
        };
        pacer.submit(key(1));
        pacer.submit(key(2));
        QCOMPARE(handled.size(), std::size_t{1});
        QCOMPARE(pacer.waiting(), std::size_t{1});
        // The third arrives through the event loop, during the first pause.
        QTimer::singleShot(50, [&] { pacer.submit(key(3)); });

        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), std::size_t{3}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pacer.busy(), 5000);
        expectPacedInOrder(handled, {1, 2, 3});
        QVERIFY(firesAtStart[1] > firesAtStart[0]);
        QVERIFY(firesAtStart[2] > firesAtStart[1]);
        QCOMPARE(readout.shownInItsPause, (std::vector<int>{1, 2, 3}));
    }

    // Ignored keys bring their pause too: an ignored key, an answer and another answer, typed
    // at once, are taken one pause apart.
    void everyKeyIsFollowedByThePause() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<Handling> handled;
        pacer.submit(noting(handled, 0));  // ignored: nothing to do
        pacer.submit(noting(handled, 1));
        pacer.submit(noting(handled, 2));
        QCOMPARE(pacer.waiting(), std::size_t{2});
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), std::size_t{3}, 10000);
        expectPacedInOrder(handled, {0, 1, 2});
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

    // A click made while keys wait runs behind them, after the pause of the key before it,
    // and brings no pause of its own: the key after it follows at once.
    void actionInTurnWaitsBehindKeysWithoutAPauseOfItsOwn() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<Handling> handled;
        constexpr int kAction = 100;
        pacer.submit(noting(handled, 1));
        pacer.submit(noting(handled, 2));
        pacer.submitInTurn(noting(handled, kAction));
        pacer.submit(noting(handled, 3));
        QCOMPARE(handled.size(), std::size_t{1});  // the action did not overtake key 2
        QCOMPARE(pacer.waiting(), std::size_t{3});
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), std::size_t{4}, 10000);
        QCOMPARE(handled[0].key, 1);
        QCOMPARE(handled[1].key, 2);
        QCOMPARE(handled[2].key, kAction);
        QCOMPARE(handled[3].key, 3);
        QVERIFY(handled[1].start - handled[0].end >= kTestPause);
        QVERIFY(handled[2].start - handled[1].end >= kTestPause);  // after key 2's pause
        QVERIFY(handled[3].start - handled[2].end < kTestPause);   // none of its own
        QTRY_VERIFY_WITH_TIMEOUT(!pacer.busy(), 5000);
    }

    // With no key waiting the action runs at once, even during a pause, and leaves that pause
    // as it was: the next key still waits for it.
    void actionInTurnWithNothingWaitingRunsAtOnce() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<int> order;
        pacer.submitInTurn([&] { order.push_back(0); });
        QCOMPARE(order, std::vector<int>{0});
        QVERIFY(!pacer.busy());  // no pause after it

        pacer.submit([&] { order.push_back(1); });
        QVERIFY(pacer.busy());
        pacer.submitInTurn([&] { order.push_back(2); });
        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QVERIFY(pacer.busy());  // key 1's pause goes on
        pacer.submit([&] { order.push_back(3); });
        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QCOMPARE(pacer.waiting(), std::size_t{1});
        QTRY_COMPARE_WITH_TIMEOUT(order, (std::vector<int>{0, 1, 2, 3}), 5000);
    }

    // A key released while an action runs (one that opens a dialog, say) waits for it.
    void keyDuringAnActionWaitsForIt() {
        KeyReleasePacer pacer(KeyReleasePacer::PauseForTests{kTestPauseTicks});
        std::vector<int> order;
        pacer.submitInTurn([&] {
            pacer.submit([&] { order.push_back(2); });
            order.push_back(1);
        });
        QCOMPARE(order, (std::vector<int>{1, 2}));  // handled right after the action
        QVERIFY(pacer.busy());                      // with its pause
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

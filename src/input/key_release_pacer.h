#pragma once

#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>

namespace korvanel {

// The key-release pause. Every key release is handled, then a pause of 30 ticks (half a
// second) follows, for answers and ignored keys alike, so answers are taken at least half a
// second apart. The pause does not block the GUI thread: key releases that come during it
// wait in a queue, in the order they came, and a timer hands the next one over when the pause
// has run out; none is dropped. Meanwhile the event loop goes on, so the readouts written by
// the last handled key are painted at once.
//
// The pause ends once the tick counter has passed its reading at the end of the handling plus
// the pause, so consecutive handlings are always more than the pause apart.
//
// Other input must not overtake the key releases waiting either: a button clicked while
// answers wait (START, Reset, ...) is handed over with submitInTurn and runs right after
// them, without a pause of its own.
class KeyReleasePacer {
public:
    using Handling = std::function<void()>;

    // The program's pause, in ticks.
    static constexpr double kPauseTicks = 30;

    // A shorter pause so tests run fast. The program never uses it.
    struct PauseForTests {
        double ticks;
    };

    KeyReleasePacer();
    explicit KeyReleasePacer(PauseForTests pause);
    KeyReleasePacer(const KeyReleasePacer&) = delete;
    KeyReleasePacer& operator=(const KeyReleasePacer&) = delete;

    // Hands over one key release. With no pause under way and nothing waiting it is handled
    // now, before this returns; otherwise it waits its turn. A handling that submits another
    // key release puts it at the end of the queue.
    void submit(Handling handling);

    // Hands over an action that must keep its place behind the key releases waiting, with no
    // pause after it. With nothing waiting it runs now, before this returns, even while a
    // pause is under way; otherwise it runs in its turn, as soon as the entry before it and its
    // pause are done, and the entry after it follows at once.
    void submitInTurn(Handling action);

    // Runs every entry still waiting now, in order, without pauses (the program is ending and
    // must not lose an answer that was typed). Entries handed over meanwhile run too.
    void finish();

    // Whether a pause is under way (or a key release is being handled).
    bool busy() const { return pausing_ || handling_; }
    // Key releases (and actions behind them) waiting for their turn.
    std::size_t waiting() const { return queue_.size(); }

    double pauseTicks() const { return pauseTicks_; }

private:
    struct Entry {
        Handling handling;
        bool paused;  // a key release, followed by the pause
    };
    void handleWaiting();      // runs the waiting entries until a pause starts or none is left
    void handle(Entry entry);  // runs one entry and starts its pause, if it has one
    void startPause();
    void armTimer();
    void pauseTimedOut();

    double pauseTicks_;
    std::deque<Entry> queue_;
    QTimer timer_;
    std::int64_t pauseStart_ = 0;
    bool pausing_ = false;
    bool handling_ = false;
};

}  // namespace korvanel

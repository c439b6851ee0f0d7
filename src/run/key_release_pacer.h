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
// Wiring in the main window (member `pacer`, window lives on the GUI thread):
//     void Window1::keyReleaseEvent(QKeyEvent* event) {
//         if (event->isAutoRepeat()) return;   // the window's own choice
//         const int code = /* the key's character code */;
//         pacer.submit([this, code] { Event_KeyUp(code); });
//     }
// `Event_KeyUp` then no longer calls a delay of its own.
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

    // Whether a pause is under way (or a key release is being handled).
    bool busy() const { return pausing_ || handling_; }
    // Key releases waiting for their turn.
    std::size_t waiting() const { return queue_.size(); }

    double pauseTicks() const { return pauseTicks_; }

private:
    void handle(Handling handling);  // runs one handling and starts the pause after it
    void startPause();
    void armTimer();
    void pauseTimedOut();

    double pauseTicks_;
    std::deque<Handling> queue_;
    QTimer timer_;
    std::int64_t pauseStart_ = 0;
    bool pausing_ = false;
    bool handling_ = false;
};

}  // namespace korvanel

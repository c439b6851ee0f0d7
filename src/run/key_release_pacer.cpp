/*
 * Runs each submitted key-release handling at once or queues it, then times a pause on the tick
 * counter with a single-shot precise timer; when the timer fires past the pause, the oldest queued
 * handling runs and starts the next pause. busy() joins the two flags, and submit checks it along
 * with the queue so queued releases keep their order.
 */
#include "run/key_release_pacer.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "run/tick_counter.h"

namespace korvanel {

KeyReleasePacer::KeyReleasePacer() : KeyReleasePacer(PauseForTests{kPauseTicks}) {}

KeyReleasePacer::KeyReleasePacer(PauseForTests pause) : pauseTicks_(pause.ticks) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { pauseTimedOut(); });
}

void KeyReleasePacer::submit(Handling handling) {
    if (busy() || !queue_.empty()) {
        queue_.push_back(std::move(handling));
        return;
    }
    handle(std::move(handling));
}

void KeyReleasePacer::handle(Handling handling) {
    handling_ = true;
    if (handling) handling();
    handling_ = false;
    startPause();
}

void KeyReleasePacer::startPause() {
    pausing_ = true;
    pauseStart_ = tickCount();
    armTimer();
}

// Waits until the first tick past the pause: the counter must read more than start + pause.
void KeyReleasePacer::armTimer() {
    // Example: a pause starting at tick 100 with 30 ticks gives first tick 131, and the timer
    // waits until that tick starts, in whole milliseconds rounded up, never less than 0.
    const auto firstTickAfter =
        static_cast<std::int64_t>(std::floor(static_cast<double>(pauseStart_) + pauseTicks_)) + 1;
    const auto left = startOfTick(firstTickAfter) - TickClock::now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    timer_.start(static_cast<int>(ms < 0 ? 0 : ms));
}

void KeyReleasePacer::pauseTimedOut() {
    if (static_cast<double>(tickCount()) <= static_cast<double>(pauseStart_) + pauseTicks_) {
        armTimer();  // the timer came a little early
        return;
    }
    pausing_ = false;
    if (queue_.empty()) return;
    Handling next = std::move(queue_.front());
    queue_.pop_front();
    handle(std::move(next));
}

}  // namespace korvanel

/*
 * Queues key releases and in-turn actions, running each entry and, for key releases only, a
 * tick-counted pause that a single-shot timer ends. handleWaiting drains the queue until a pause
 * starts, and pauseTimedOut drains it again.
 */
#include "input/key_release_pacer.h"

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
    // Entries from submit carry the pause flag; those from submitInTurn do not.
    queue_.push_back({std::move(handling), true});
    handleWaiting();
}

void KeyReleasePacer::submitInTurn(Handling action) {
    if (queue_.empty() && !handling_) {
        handle({std::move(action), false});  // nothing to overtake; a pause goes on as it was
        handleWaiting();
        return;
    }
    queue_.push_back({std::move(action), false});
    handleWaiting();
}

void KeyReleasePacer::finish() {
    timer_.stop();
    pausing_ = false;
    while (!queue_.empty()) {
        Entry next = std::move(queue_.front());
        queue_.pop_front();
        // With handling_ set, a submit made inside this handling only queues, and this loop picks
        // it up.
        handling_ = true;
        if (next.handling) next.handling();
        handling_ = false;
    }
}

void KeyReleasePacer::handleWaiting() {
    while (!handling_ && !pausing_ && !queue_.empty()) {
        Entry next = std::move(queue_.front());
        queue_.pop_front();
        handle(std::move(next));
    }
}

void KeyReleasePacer::handle(Entry entry) {
    handling_ = true;
    if (entry.handling) entry.handling();
    handling_ = false;
    if (entry.paused) startPause();
}

void KeyReleasePacer::startPause() {
    pausing_ = true;
    pauseStart_ = tickCount();
    armTimer();
}

// Waits until the first tick past the pause: the counter must read more than start + pause.
void KeyReleasePacer::armTimer() {
    // With a start of 100 and a pause of 30 this is tick 131; with a pause of 0.5 it is tick 101.
    const auto firstTickAfter =
        static_cast<std::int64_t>(std::floor(static_cast<double>(pauseStart_) + pauseTicks_)) + 1;
    const auto left = startOfTick(firstTickAfter) - TickClock::now();
    // Rounding up keeps the timer from firing before that tick; a time already past starts it at
    // 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    timer_.start(static_cast<int>(ms < 0 ? 0 : ms));
}

void KeyReleasePacer::pauseTimedOut() {
    if (static_cast<double>(tickCount()) <= static_cast<double>(pauseStart_) + pauseTicks_) {
        armTimer();  // the timer came a little early
        return;
    }
    pausing_ = false;
    handleWaiting();
}

}  // namespace korvanel

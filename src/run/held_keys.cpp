#include "run/held_keys.h"

namespace korvanel {

bool HeldKeys::isRepeat(int key, Time time) const {
    if (time == 0) return false;
    const auto last = lastRelease_.find(key);
    return last != lastRelease_.end() && last->second.time == time;
}

HeldKeys::Outcome HeldKeys::press(int key, Time time) {
    Outcome outcome;
    outcome.repeat = isRepeat(key, time);
    if (outcome.repeat) {
        if (waiting_ && waiting_->key == key) {
            down_[key] = waiting_->answered;  // the release was no release
            waiting_.reset();
        } else {
            confirmInto(outcome);
            // Its release was confirmed already (or was no answer): down again, answered.
            if (lastRelease_[key].wasDown) down_[key] = true;
        }
        return outcome;
    }
    confirmInto(outcome);
    down_.emplace(key, false);  // a key already down stays as it is
    return outcome;
}

HeldKeys::Outcome HeldKeys::release(int key, int code, Time time) {
    Outcome outcome;
    confirmInto(outcome);
    const auto down = down_.find(key);
    lastRelease_[key] = {time, down != down_.end()};
    if (down == down_.end()) return outcome;
    const bool answered = down->second;
    down_.erase(down);
    waiting_ = WaitingRelease{key, code, time, answered};
    if (time == 0) confirmInto(outcome);  // nothing could pair with it
    return outcome;
}

HeldKeys::Outcome HeldKeys::confirm() {
    Outcome outcome;
    confirmInto(outcome);
    return outcome;
}

void HeldKeys::forget(int key) {
    down_.erase(key);
}

void HeldKeys::confirmInto(Outcome& outcome) {
    if (!waiting_) return;
    if (!waiting_->answered) outcome.answers.push_back(waiting_->code);
    waiting_.reset();
}

}  // namespace korvanel

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace korvanel {

// Which key releases are answers: a key that goes down and comes up again is one answer, given
// on its release, however long it was held.
//
// While a key is held, the window system repeats it. Where the platform marks those repeats
// the caller drops them before they come here; but X can also deliver a repeat as a plain
// release and press of the key that nobody marked (more often on a loaded machine). The two
// events of such a pair carry the same time stamp, and the press follows its release at once
// in the stream of events. So a release is not an answer yet: it waits until
//   - the next key event comes: a press of the same key with the same time stamp makes the
//     pair a repeat (the key is still down, nothing is answered); any other event (another
//     key, or the same key later) confirms the release as an answer first;
//   - or no event comes for a short while (confirm(), called by the caller's timer).
// A repeat press that comes only after its release was confirmed (the machine was so slow that
// the wait ran out) is still recognised by its time stamp: the key is down again but has
// answered, so it gives no second answer.
//
// A press of a key that is already down is never a new press. A release of a key that is not
// down (its press went elsewhere) is no answer. Events without a time stamp (time 0) cannot be
// paired: their releases are answers at once.
//
// Keys are the platform's key identities; codes are what an answer carries (keyCodeOf).
class HeldKeys {
public:
    using Time = std::uint64_t;  // the window system's time of an event, in milliseconds

    struct Outcome {
        std::vector<int> answers;  // codes of the releases confirmed now, oldest first
        bool repeat = false;       // press(): the press of a repeat pair, no press of its own
    };

    Outcome press(int key, Time time);
    Outcome release(int key, int code, Time time);
    // The wait for a repeat press is over: the waiting release, if any, is an answer.
    Outcome confirm();
    // The key's press was taken for something else: its release is no answer.
    void forget(int key);

    // Whether a release waits for confirmation.
    bool waiting() const { return waiting_.has_value(); }

private:
    struct WaitingRelease {
        int key;
        int code;
        Time time;
        bool answered;  // the key had already answered: confirming it gives nothing
    };
    struct LastRelease {
        Time time;
        bool wasDown;
    };

    void confirmInto(Outcome& outcome);
    bool isRepeat(int key, Time time) const;

    std::map<int, bool> down_;  // keys down; true once the key has answered
    std::map<int, LastRelease> lastRelease_;
    std::optional<WaitingRelease> waiting_;
};

}  // namespace korvanel

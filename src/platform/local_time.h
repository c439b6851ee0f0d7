#pragma once

// The wall clock: the moment now in local time and the UTC offset it has, and seconds since the
// epoch of a moment given in local time. Only here does the program ask the system about time
// zones.

#include <cstdint>
#include <optional>

namespace korvanel {

// A moment in local time, as the wall clock shows it, and how far that local time is ahead of
// UTC when that is known.
struct LocalDateTime {
    int year = 1970;
    int month = 1;                                       // 1..12
    int day = 1;                                         // 1..31
    int hour = 0;                                        // 0..23
    int minute = 0;                                      // 0..59
    int second = 0;                                      // 0..60
    std::optional<int> utcOffsetMinutes = std::nullopt;  // +60 for 14:30 local at 13:30 UTC

    bool operator==(const LocalDateTime&) const = default;
};

// UTC offsets lie within this many minutes either way.
inline constexpr int kLargestUtcOffsetMinutes = 18 * 60;

// The current local time, with its UTC offset.
LocalDateTime localNow();

// A moment given as seconds since the epoch, in local time with its UTC offset; the epoch
// itself when the system cannot tell.
LocalDateTime localTimeAt(std::int64_t epochSeconds);

// Seconds since the epoch of a moment: exact when its UTC offset is known, else as the time
// zone of now reads its local time.
std::int64_t epochSeconds(const LocalDateTime& at);

// Seconds since the epoch of the moment whose UTC wall clock shows `at` (its offset unread).
// Fields beyond their range carry over as the calendar does (second 60 is the next minute).
std::int64_t utcEpochSeconds(const LocalDateTime& at);

}  // namespace korvanel

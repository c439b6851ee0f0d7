#include "platform/local_time.h"

#include <chrono>
#include <ctime>

#include "platform/local_calendar.h"

namespace korvanel {

std::int64_t utcEpochSeconds(const LocalDateTime& at) {
    using namespace std::chrono;
    // A month beyond 1..12 carries over into the year, as a day beyond the month's carries over
    // into the next month (sys_days counts days from the first of the month on).
    const int monthsFromYearZero = at.year * 12 + (at.month - 1);
    const int year =
        monthsFromYearZero >= 0 ? monthsFromYearZero / 12 : -((-monthsFromYearZero + 11) / 12);
    const int month = monthsFromYearZero - year * 12 + 1;
    const sys_days firstOfMonth{std::chrono::year{year} /
                                std::chrono::month{static_cast<unsigned>(month)} /
                                std::chrono::day{1}};
    const std::int64_t days = firstOfMonth.time_since_epoch().count() + (at.day - 1);
    return days * 86'400 + static_cast<std::int64_t>(at.hour) * 3'600 +
           static_cast<std::int64_t>(at.minute) * 60 + at.second;
}

std::int64_t epochSeconds(const LocalDateTime& at) {
    if (at.utcOffsetMinutes)
        return utcEpochSeconds(at) - static_cast<std::int64_t>(*at.utcOffsetMinutes) * 60;
    std::tm fields{};
    fields.tm_year = at.year - 1900;
    fields.tm_mon = at.month - 1;
    fields.tm_mday = at.day;
    fields.tm_hour = at.hour;
    fields.tm_min = at.minute;
    fields.tm_sec = at.second;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

LocalDateTime localTimeAt(std::int64_t epochSeconds) {
    std::tm local{};
    if (!localCalendarOf(static_cast<std::time_t>(epochSeconds), local)) return {};
    LocalDateTime at{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
    // How far the local wall clock is ahead of UTC's at that moment.
    const std::int64_t offset = (utcEpochSeconds(at) - epochSeconds) / 60;
    if (offset >= -kLargestUtcOffsetMinutes && offset <= kLargestUtcOffsetMinutes)
        at.utcOffsetMinutes = static_cast<int>(offset);
    return at;
}

LocalDateTime localNow() {
    return localTimeAt(static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace korvanel

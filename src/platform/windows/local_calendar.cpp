/*
 * Converts a time_t to local calendar time, reporting whether localtime_s succeeded.
 */
#include "platform/local_calendar.h"

#include <time.h>

namespace korvanel {

bool localCalendarOf(std::time_t moment, std::tm& local) {
    return ::localtime_s(&local, &moment) == 0;
}

}  // namespace korvanel

/*
 * Converts a time_t into the local calendar through the reentrant localtime_r.
 */
#include "platform/local_calendar.h"

#include <time.h>

namespace korvanel {

bool localCalendarOf(std::time_t moment, std::tm& local) {
    return ::localtime_r(&moment, &local) != nullptr;
}

}  // namespace korvanel

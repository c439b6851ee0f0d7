#pragma once

// The system's own reading of a moment in the local time zone; each system implements it.

#include <ctime>

namespace korvanel {

// Fills `local` with the local calendar fields of `moment`; false when the system cannot.
bool localCalendarOf(std::time_t moment, std::tm& local);

}  // namespace korvanel

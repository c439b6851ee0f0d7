#pragma once

#include <optional>
#include <string>

#include "journal/run_details.h"
#include "journal/run_journal.h"

namespace korvanel {

// Whose run it is, said where the operator sees it without looking for it, and asked again on
// a new day: details kept across starts are right for the last subject of yesterday, and a
// new day's first run is the moment they are most likely wrong.

// A calendar day, as the settings file keeps it ("2026-12-13").
struct CalendarDay {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    auto operator<=>(const CalendarDay&) const = default;
};

CalendarDay calendarDayOf(const LocalDateTime& at);
// "2026-12-13".
std::string calendarDayText(const CalendarDay& day);
// The day of a "YYYY-MM-DD" text; nothing for anything else (out-of-range months and days
// included).
std::optional<CalendarDay> parseCalendarDay(const std::string& text);

// Subject and session as the main window's title names them: "S021, session visit 2",
// "S021", "no subject, session visit 2", or "no subject".
std::string whoseRunText(const RunDetails& details);

// Whether START must ask before taking the details: there are details, and they were last
// confirmed before `today` (or it is not known when).
bool needsDetailsConfirmation(const RunDetails& details, std::optional<CalendarDay> confirmed,
                              const CalendarDay& today);

// The question: "Subject S021, session visit 2 — entered on 13 December." (the year added when
// it is not today's; "entered on an earlier day" when the day is not known), then every detail
// that is set on a line of its own, "Label: value".
std::string detailsConfirmationQuestion(const RunDetails& details,
                                        std::optional<CalendarDay> confirmed,
                                        const CalendarDay& today);

inline constexpr const char* kKeepDetailsCaption = "Keep them for this run";
inline constexpr const char* kChangeDetailsCaption = "Change…";

}  // namespace korvanel

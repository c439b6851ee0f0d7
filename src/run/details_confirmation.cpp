/*
 * Formats, parses and compares calendar days for deciding when run details must be confirmed
 * again, and words the question shown to the operator. A day is written as year-month-day with
 * two-digit month and day, and parseCalendarDay reads back exactly that ten-character form,
 * checking month range and month length with leap years. needsDetailsConfirmation asks only when
 * some detail is set and it was not confirmed on today or later; detailsConfirmationQuestion then
 * names whose run it is, when the details were entered and each set detail.
 */
#include "run/details_confirmation.h"

#include <array>
#include <charconv>

namespace korvanel {
namespace {

constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

bool isLeapYear(int year) {
    // Every fourth year except centuries, and every fourth century: 1900 is not a leap year, 2000
    // is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must lie in 1..12, since it indexes the table directly.
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Built by appending: GCC 12 takes a literal put in front of a temporary string for an
// overlapping copy.
std::string twoDigits(int value) {
    // 7 gives "07", 12 gives "12".
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

// A run of exactly `width` ASCII digits at `at`.
std::optional<int> digitsAt(const std::string& text, std::size_t at, std::size_t width) {
    // Checked first, so the read below never passes the end of `text`.
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + width, value);
    // from_chars would accept a leading minus sign, so a sign is rejected explicitly; a stop
    // before `width` characters, as in "1a", also fails.
    if (error != std::errc() || end != first + width || *first == '-' || *first == '+')
        return std::nullopt;
    return value;
}

// Every line break (CR LF, CR or LF) as one line feed, as a message box shows lines.
std::string withLineFeeds(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
            text += '\n';
            // A CR directly followed by LF counts as one break: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

}  // namespace

CalendarDay calendarDayOf(const LocalDateTime& at) {
    return {at.year, at.month, at.day};
}

std::string calendarDayText(const CalendarDay& day) {
    // The year is not padded, so only four-digit years give the form parseCalendarDay reads back.
    return std::to_string(day.year) + "-" + twoDigits(day.month) + "-" + twoDigits(day.day);
}

std::optional<CalendarDay> parseCalendarDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::optional<int> year = digitsAt(text, 0, 4);
    const std::optional<int> month = digitsAt(text, 5, 2);
    const std::optional<int> day = digitsAt(text, 8, 2);
    // Year 0000 is rejected.
    if (!year || !month || !day || *year < 1) return std::nullopt;
    // The month is range-checked before daysInMonth is reached, which relies on || stopping early.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    return CalendarDay{*year, *month, *day};
}

std::string whoseRunText(const RunDetails& details) {
    // Subject "S014" with session "2" gives "S014, session 2"; an empty subject gives "no subject,
    // session 2".
    std::string text = details.subject.empty() ? "no subject" : details.subject;
    if (!details.session.empty()) text += ", session " + details.session;
    return text;
}

bool needsDetailsConfirmation(const RunDetails& details, std::optional<CalendarDay> confirmed,
                              const CalendarDay& today) {
    // Details with nothing set never ask; otherwise the question comes when there is no
    // confirmation or, by CalendarDay's <, it is before today.
    return hasAnyDetail(details) && (!confirmed || *confirmed < today);
}

std::string detailsConfirmationQuestion(const RunDetails& details,
                                        std::optional<CalendarDay> confirmed,
                                        const CalendarDay& today) {
    std::string who = details.subject.empty() ? "No subject" : "Subject " + details.subject;
    if (!details.session.empty()) who += ", session " + details.session;
    std::string when = "entered on an earlier day";
    // The month range guards the table index; an invalid month keeps the general wording. The year
    // is added only when it differs from today's, giving "entered on <day> <month>" or "entered on
    // <day> <month> <year>".
    if (confirmed && confirmed->month >= 1 && confirmed->month <= 12) {
        when = "entered on ";
        when += std::to_string(confirmed->day);
        when += ' ';
        when += kMonthNames[static_cast<std::size_t>(confirmed->month - 1)];
        if (confirmed->year != today.year) {
            when += ' ';
            when += std::to_string(confirmed->year);
        }
    }
    // The question is the who-and-when line, then one "label: value" line per set detail in
    // kDetailFields order, each value's line breaks as line feeds.
    std::string question = who + " — " + when + ".\n";
    for (const DetailField& field : kDetailFields) {
        const std::string& value = details.*field.member;
        if (value.empty()) continue;
        question += '\n';
        question += field.label;
        question += ": ";
        question += withLineFeeds(value);
    }
    return question;
}

}  // namespace korvanel

/*
 * Checks how a run's details are confirmed. whoseRunText names the subject and session.
 * parseCalendarDay and calendarDayText convert days written as four-digit year, two-digit month
 * and two-digit day, in both directions. needsDetailsConfirmation decides whether to ask again,
 * and detailsConfirmationQuestion builds the question. The parameterised suites run each table row
 * through one assertion, and PrintTo with CaseName gives each row a readable name. The
 * confirmation tests share the fixed day kToday, so the day the details were entered is compared
 * with a known date rather than the clock.
 */
#include "run/details_confirmation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.h"
#include "support/run_details_samples.h"

namespace korvanel {
namespace {

// Sets only subject and session and leaves every other field at its default, so each case isolates
// how those two fields appear in the text.
RunDetails subjectAndSession(std::string subject, std::string session) {
    RunDetails details;
    details.subject = std::move(subject);
    details.session = std::move(session);
    return details;
}

// PrintTo prints only the case name, so gtest reports a failing row by its name instead of by the
// raw contents of RunDetails.
struct WhoseCase {
    std::string name;
    RunDetails details;
    std::string expected;
    friend void PrintTo(const WhoseCase& c, std::ostream* out) { *out << c.name; }
};

class WhoseRun : public testing::TestWithParam<WhoseCase> {};

TEST_P(WhoseRun, NamesSubjectAndSession) {
    EXPECT_EQ(whoseRunText(GetParam().details), GetParam().expected);
}

// An empty subject becomes "no subject", while an empty session drops the ", session ..." part
// entirely, so default RunDetails gives just "no subject".
INSTANTIATE_TEST_SUITE_P(Titles, WhoseRun,
                         testing::Values(WhoseCase{"both", subjectAndSession("S021", "visit 2"),
                                                   "S021, session visit 2"},
                                         WhoseCase{"subject_only", subjectAndSession("S021", ""),
                                                   "S021"},
                                         WhoseCase{"session_only", subjectAndSession("", "visit 2"),
                                                   "no subject, session visit 2"},
                                         WhoseCase{"nothing", RunDetails{}, "no subject"}),
                         testing_support::CaseName());

struct DayCase {
    std::string name;
    std::string text;
    std::optional<CalendarDay> day;
    friend void PrintTo(const DayCase& c, std::ostream* out) { *out << c.name; }
};

class CalendarDayText : public testing::TestWithParam<DayCase> {};

// A day that parses must also print back to exactly the same text, so every accepted row uses
// two-digit months and days.
TEST_P(CalendarDayText, ReadsOnlyRealDays) {
    const DayCase& c = GetParam();
    EXPECT_EQ(parseCalendarDay(c.text), c.day);
    if (c.day) {
        EXPECT_EQ(calendarDayText(*c.day), c.text);
    }
}

// The rejected rows cover calendar checks (29 February outside a leap year, month 13, day 0 or 32)
// and shape checks (a leading sign, a one-digit month, trailing text, empty or non-numeric input).
INSTANTIATE_TEST_SUITE_P(Days, CalendarDayText,
                         testing::Values(DayCase{"plain", "2026-12-13", CalendarDay{2026, 12, 13}},
                                         DayCase{"leap_day", "2028-02-29",
                                                 CalendarDay{2028, 2, 29}},
                                         DayCase{"no_leap_day", "2026-02-29", std::nullopt},
                                         DayCase{"month_13", "2026-13-01", std::nullopt},
                                         DayCase{"day_0", "2026-12-00", std::nullopt},
                                         DayCase{"day_32", "2026-12-32", std::nullopt},
                                         DayCase{"signed", "+026-12-13", std::nullopt},
                                         DayCase{"short", "2026-1-13", std::nullopt},
                                         DayCase{"trailing", "2026-12-13x", std::nullopt},
                                         DayCase{"empty", "", std::nullopt},
                                         DayCase{"words", "yesterday!", std::nullopt}),
                         testing_support::CaseName());

// The day every confirmation test treats as today, so 13 December 2026 is "yesterday" for these
// cases.
const CalendarDay kToday{2026, 12, 14};

TEST(DetailsConfirmation, AskedOnlyForDetailsConfirmedBeforeToday) {
    const RunDetails details = subjectAndSession("S021", "visit 2");
    // Details entered yesterday, a year earlier or on an unknown day (nullopt) all call for
    // confirmation.
    EXPECT_TRUE(needsDetailsConfirmation(details, CalendarDay{2026, 12, 13}, kToday));
    EXPECT_TRUE(needsDetailsConfirmation(details, CalendarDay{2025, 12, 20}, kToday));
    EXPECT_TRUE(needsDetailsConfirmation(details, std::nullopt, kToday));
    // Details entered today are not asked about.
    EXPECT_FALSE(needsDetailsConfirmation(details, kToday, kToday));
    // A clock set back: a later day is not an earlier one.
    EXPECT_FALSE(needsDetailsConfirmation(details, CalendarDay{2026, 12, 15}, kToday));
    // Empty details are never asked about, even from an earlier day, yet a single filled field
    // such as notes is enough to ask.
    EXPECT_FALSE(needsDetailsConfirmation(RunDetails{}, CalendarDay{2026, 12, 13}, kToday));
    RunDetails notesOnly;
    notesOnly.notes = "x";
    EXPECT_TRUE(needsDetailsConfirmation(notesOnly, std::nullopt, kToday));
}

TEST(DetailsConfirmation, TheQuestionNamesTheDetailsInFull) {
    const RunDetails details = testing_support::everyDetailSet();
    const std::string question =
        detailsConfirmationQuestion(details, CalendarDay{2026, 12, 13}, kToday);
    // Within the current year the entry date shows only day and month.
    EXPECT_TRUE(
        question.starts_with("Subject S014, session week 3, visit 2 — entered on 13 "
                             "December.\n"))
        << question;
    // Each non-empty field except notes must appear on its own line as label, colon and value.
    // Notes are checked separately because their line breaks spread them over several lines.
    for (const DetailField& field : kDetailFields) {
        // The value is read through the table's pointer to member, so a field added to
        // kDetailFields is checked without changing this loop.
        if (field.member == &RunDetails::notes || (details.*field.member).empty()) continue;
        EXPECT_NE(question.find(std::string("\n") + field.label + ": " + details.*field.member),
                  std::string::npos)
            << field.key;
    }
    // Line breaks of every kind are lines of the question.
    EXPECT_TRUE(
        question.ends_with("\nNotes: first line\nsecond line\nthird, with a \\n that is "
                           "no break\nlast"))
        << question;
}

TEST(DetailsConfirmation, TheQuestionSaysWhenTheyWereEntered) {
    const RunDetails details = subjectAndSession("S021", "visit 2");
    EXPECT_EQ(detailsConfirmationQuestion(details, CalendarDay{2026, 12, 13}, kToday),
              "Subject S021, session visit 2 — entered on 13 December.\n\nSubject: S021\n"
              "Session: visit 2");
    // A day from another year adds the year, as in "2 January 2025".
    EXPECT_TRUE(detailsConfirmationQuestion(details, CalendarDay{2025, 1, 2}, kToday)
                    .starts_with("Subject S021, session visit 2 — entered on 2 January 2025.\n"));
    // With no recorded day the question says "an earlier day" instead of a date.
    EXPECT_TRUE(detailsConfirmationQuestion(details, std::nullopt, kToday)
                    .starts_with("Subject S021, session visit 2 — entered on an earlier day.\n"));
    // With no subject and only a muscle set, the first line is "No subject" with no session part,
    // and the field list uses the label "Target muscle".
    RunDetails muscle;
    muscle.muscle = "FDI";
    EXPECT_EQ(detailsConfirmationQuestion(muscle, CalendarDay{2026, 12, 1}, kToday),
              "No subject — entered on 1 December.\n\nTarget muscle: FDI");
}

}  // namespace
}  // namespace korvanel

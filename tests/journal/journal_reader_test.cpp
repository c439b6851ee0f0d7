#include "journal/journal_reader.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/methods.h"
#include "format/number_text.h"
#include "journal/run_journal.h"
#include "platform/durable_file.h"
#include "run/pest_run.h"
#include "support/case_name.h"
#include "support/file_faults.h"
#include "support/run_details_samples.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The opening of a format 1 journal (before the details existed) and of a format 2 one.
const std::string kFormat1Header =
    "# program,Korvanel,1.0.0\n"
    "# method,2,Threshold estimation in the range from 20% to 80% stimulator output\n"
    "# seed outputs,20,80\n"
    "# started,2026-12-13 14:30:05\n"
    "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage\n";
// Format 2 adds the format line and a subject line to format 1, so its column line is the seventh
// and its first row the eighth; the subject is the value later read back as the details' subject.
const std::string kFormat2Header =
    "# program,Korvanel,1.0.0\n"
    "# format,2\n"
    "# method,2,Threshold estimation in the range from 20% to 80% stimulator output\n"
    "# seed outputs,20,80\n"
    "# started,2026-12-13 14:30:05\n"
    "# subject,S014\n"
    "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage\n";
// Format 3: the start with its UTC offset, and the time of each answer.
const std::string kFormat3Header =
    "# program,Korvanel,1.1.0\n"
    "# format,3\n"
    "# method,2,Threshold estimation in the range from 20% to 80% stimulator output\n"
    "# seed outputs,20,80\n"
    "# started,2026-12-13 14:30:05+01:00\n"
    "# subject,S014\n"
    "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage,"
    "time_ms\n";
constexpr int kFormat1Rows = 6;  // the line of the first row
constexpr int kFormat2Rows = 8;
// Format 3 has as many header lines as format 2; only its column line grows, by time_ms.
constexpr int kFormat3Rows = 8;

// An eight-field row of a format 1 or 2 run. In these rows the shown output equals the estimate of
// the row above, and the recorded output is that value rounded to a whole number, as
// 41.718750000000004 shown and 42 recorded; the long decimal checks that the reader keeps every
// digit.
const std::string kRow1 = "1,50,50,1,41.718750000000004,36.2,47.23,0\n";
// Step 2 follows step 1, so kRow1 + kRow2 reads as one segment of two rows; kRow1 placed after
// them begins a new segment.
const std::string kRow2 = "2,41.718750000000004,42,0,45.25,39.1,51.4,0\n";
// Step 3 of the same run; placed straight after kRow1 it is a skipped step and reads as damage.
const std::string kRow3 = "3,45.25,45,1,43.5,38,49,0\n";
// The cases accept reset, start and quit as the third field of an end line and report an unknown
// word such as crash as damage.
const std::string kResetEnd = "# ended,2026-12-13 14:41:52,reset\n";
// The ninth field is the answer's time in milliseconds; times must not go back, so kTimedRow2 with
// 5120 may follow this row with 2310, but a later row with 2000 may not.
const std::string kTimedRow1 = "1,50,50,1,41.718750000000004,36.2,47.23,0,2310\n";
// The values of kRow2 plus a time; inside a format 2 text it is a row with one field too many.
const std::string kTimedRow2 = "2,41.718750000000004,42,0,45.25,39.1,51.4,0,5120\n";
// Step 1 again, later: after a Reset, or given again after take-backs.
const std::string kTimedRow1Later = "1,50,50,1,41.718750000000004,36.2,47.23,0,9870\n";
// The round-trip test shows that the writer puts this end line in the previous file when a new run
// begins.
const std::string kStartEnd = "# ended,2026-12-13 14:50:00,start\n";

// What a text must read as.
struct ReadCase {
    // Shown in test output through PrintTo and used for the test's name.
    std::string name;
    // The whole text given to parseJournal; it may hold any bytes, a NUL included, as the binary
    // case does.
    std::string text;
    // Expected Journal::format; a text whose format line is refused, or that is no journal at all,
    // reads as format 1, as the empty, garbage and newer-format cases show.
    int format;
    // The cases expect an empty vector, meaning no segment at all, when the header or its column
    // line is refused, while {0} means an accepted header with no answer yet.
    std::vector<std::size_t> segmentRows;  // rows per segment
    // Whether the last segment must carry an accepted end line; interrupted() is checked to be its
    // opposite.
    bool ended;
    // The journal line of each damage entry, in the order reported; 0 stands for the text as a
    // whole, and one line appears twice when it holds two faults, as in no_column_row.
    std::vector<int> damagedLines;
    // The line of a last line that lacks its line feed; empty when the text ends with a line feed
    // or is empty.
    std::optional<int> truncatedLine;
    // Matched with find, so a short piece such as "format" or "estimate" is enough; an empty value
    // skips the check.
    std::string firstReason = {};  // a part of the first damage's reason, when there is one
    // gtest calls PrintTo when it prints a parameter, so a failure shows the case name instead of
    // the whole journal text.
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

// Each instance gets one ReadCase from kReadCases through GetParam.
class ReadJournalText : public testing::TestWithParam<ReadCase> {};

// The cases show the rules the reader keeps: a row must continue the step count of its segment; a
// faulty row is reported and skipped, yet its step still counts, so the next row is not blamed. In
// format 1, which has no end lines, a step-1 row after others simply opens a new segment; in
// format 2 the same row opens one but is also damage. Take-backs may remove only the latest answer
// of an open run.
TEST_P(ReadJournalText, GivesItsSegmentsEndAndDamage) {
    const ReadCase& c = GetParam();
    const Journal journal = parseJournal(c.text);
    EXPECT_EQ(journal.format, c.format);
    // Only the counts are compared here; the values inside the rows are checked by the single
    // tests below.
    std::vector<std::size_t> segmentRows;
    for (const JournalSegment& segment : journal.segments)
        segmentRows.push_back(segment.rows.size());
    // An end line closes its segment, and the next row, even a damaged one, opens another; so
    // kRow1 + kResetEnd + kRow2 gives {1, 0}, with the step-2 row as damage because step 1 was
    // due.
    EXPECT_EQ(segmentRows, c.segmentRows);
    // Answers after a reset end line leave the last segment without an end, so the run reads as
    // interrupted again; a cut-off end line does not end it either.
    EXPECT_EQ(journal.ended(), c.ended);
    // Every case expects interrupted() to be exactly the opposite of ended().
    EXPECT_EQ(journal.interrupted(), !c.ended);
    std::vector<int> damagedLines;
    for (const JournalDamage& damage : journal.damage)
        damagedLines.push_back(damage.line);
    // Compared as whole vectors, so both the order and any repeated line must match.
    EXPECT_EQ(damagedLines, c.damagedLines);
    EXPECT_EQ(journal.truncatedLine, c.truncatedLine);
    // When damage is expected but none is reported, the comparison of lines above already fails,
    // and this guard keeps front() off an empty list.
    if (!c.firstReason.empty() && !journal.damage.empty()) {
        // The reason is streamed so that a failed match shows the whole text.
        EXPECT_NE(journal.damage.front().reason.find(c.firstReason), std::string::npos)
            << journal.damage.front().reason;
    }
    // isDamaged() must agree with whether any damage line was expected, so a cut-off row on its
    // own leaves the journal undamaged.
    EXPECT_EQ(journal.isDamaged(), !c.damagedLines.empty());
}

// Replaces only the first occurrence of from. When from is absent, find gives npos and
// std::string::replace throws std::out_of_range instead of returning the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // With from equal to to the text comes back unchanged.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Turns every LF into CRLF, the last one too; the saved_again_with_crlf case expects such a text
// to read exactly like its LF form.
std::string crlf(const std::string& text) {
    std::string windows;
    for (char c : text)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return windows;
}

// clang-format off
const ReadCase kReadCases[] = {
    // Sound journals.
    {.name = "format1_run", .text = kFormat1Header + kRow1 + kRow2 + kRow3, .format = 1,
     .segmentRows = {3}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format1_answers_after_reset",
     .text = kFormat1Header + kRow1 + kRow2 + kRow3 + kRow1, .format = 1, .segmentRows = {3, 1},
     .ended = false, .damagedLines = {}, .truncatedLine = {}, .firstReason = {}},
    {.name = "format1_no_answer_yet", .text = kFormat1Header, .format = 1, .segmentRows = {0},
     .ended = false, .damagedLines = {}, .truncatedLine = {}, .firstReason = {}},
    {.name = "format2_ended_by_reset", .text = kFormat2Header + kRow1 + kRow2 + kResetEnd,
     .format = 2, .segmentRows = {2}, .ended = true, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format2_no_answer_then_reset", .text = kFormat2Header + kResetEnd, .format = 2,
     .segmentRows = {0}, .ended = true, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format2_answers_after_reset_interrupted",
     .text = kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1, .format = 2,
     .segmentRows = {2, 1}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format2_answers_after_reset_then_start",
     .text = kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1 + kRow2 + kStartEnd,
     .format = 2, .segmentRows = {2, 2}, .ended = true, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format2_two_resets",
     .text = kFormat2Header + kRow1 + kResetEnd + kRow1 + kResetEnd + kRow1 + kRow2 +
         "# ended,2026-12-13 15:00:00,quit\n",
     .format = 2, .segmentRows = {1, 1, 2}, .ended = true, .damagedLines = {},
     .truncatedLine = {}, .firstReason = {}},
    {.name = "saved_again_with_crlf", .text = crlf(kFormat2Header + kRow1 + kResetEnd),
     .format = 2, .segmentRows = {1}, .ended = true, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    // A crash while a line was being written: the piece is dropped, not damage.
    {.name = "truncated_row", .text = kFormat2Header + kRow1 + "2,41.71", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {}, .truncatedLine = kFormat2Rows + 1,
     .firstReason = {}},
    {.name = "truncated_end_line", .text = kFormat2Header + kRow1 + "# ended,2026-12-13 14:4",
     .format = 2, .segmentRows = {1}, .ended = false, .damagedLines = {},
     .truncatedLine = kFormat2Rows + 1, .firstReason = {}},
    {.name = "row_without_its_line_feed", .text = kFormat1Header + kRow1 + "2,1,1,0,1,1,1,0",
     .format = 1, .segmentRows = {1}, .ended = false, .damagedLines = {},
     .truncatedLine = kFormat1Rows + 1, .firstReason = {}},
    {.name = "truncated_header", .text = "# program,Korvanel,1.0.0\n# form", .format = 1,
     .segmentRows = {}, .ended = false, .damagedLines = {2}, .truncatedLine = 2,
     .firstReason = "ends before the column names"},
    // Not a journal.
    {.name = "empty", .text = "", .format = 1, .segmentRows = {}, .ended = false,
     .damagedLines = {0}, .truncatedLine = {}, .firstReason = "empty"},
    {.name = "garbage", .text = "hello\nworld\n", .format = 1, .segmentRows = {},
     .ended = false, .damagedLines = {1}, .truncatedLine = {},
     .firstReason = "not a Korvanel journal"},
    {.name = "binary", .text = std::string("\0\xff\x01,\n", 5), .format = 1, .segmentRows = {},
     .ended = false, .damagedLines = {1}, .truncatedLine = {},
     .firstReason = "not a Korvanel journal"},
    {.name = "another_program", .text = "# program,Other,2\n" + kFormat1Header.substr(25),
     .format = 1, .segmentRows = {}, .ended = false, .damagedLines = {1}, .truncatedLine = {},
     .firstReason = "another program"},
    {.name = "newer_format", .text = replaced(kFormat2Header, "# format,2", "# format,4"),
     .format = 1, .segmentRows = {}, .ended = false, .damagedLines = {2}, .truncatedLine = {},
     .firstReason = "format"},
    // Format 3: every row has the time of its answer.
    {.name = "format3_run_with_reset",
     .text = kFormat3Header + kTimedRow1 + kTimedRow2 + kResetEnd + kTimedRow1Later,
     .format = 3, .segmentRows = {2, 1}, .ended = false, .damagedLines = {},
     .truncatedLine = {}, .firstReason = {}},
    {.name = "format3_row_without_time", .text = kFormat3Header + kTimedRow1 + kRow2,
     .format = 3, .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "fields instead of 9"},
    {.name = "format2_row_with_an_extra_column",
     .text = kFormat2Header + kRow1 + kTimedRow2 + kRow3, .format = 2, .segmentRows = {2},
     .ended = false, .damagedLines = {kFormat2Rows + 1}, .truncatedLine = {},
     .firstReason = "fields instead of 8"},
    // What every real run has: times that never go back, an estimate its interval can
    // belong to.
    {.name = "format3_time_going_back",
     .text = kFormat3Header + kTimedRow1 + "2,41.718750000000004,42,0,45.25,39.1,51.4,0,2000\n",
     .format = 3, .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "before the time of the answer above it"},
    {.name = "estimate_outside_its_interval",
     .text = kFormat3Header + "1,45,45,0,-0,50.09,58.41,0,2310\n", .format = 3,
     .segmentRows = {0}, .ended = false, .damagedLines = {kFormat3Rows}, .truncatedLine = {},
     .firstReason = "is not that of the estimate 0 at step 1"},
    // A row written without its time has an empty field there; no other column may be empty.
    {.name = "format3_row_with_no_time",
     .text = kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,\n" + kTimedRow2,
     .format = 3, .segmentRows = {2}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format3_row_with_no_estimate",
     .text = kFormat3Header + "1,50,50,1,,36.2,47.23,0,2310\n", .format = 3, .segmentRows = {0},
     .ended = false, .damagedLines = {kFormat3Rows}, .truncatedLine = {},
     .firstReason = "column estimate"},
    // Seed outputs no run has are quoted as written, not as a 301-digit number.
    {.name = "seeds_no_run_has",
     .text = replaced(kFormat3Header, "# seed outputs,20,80", "# seed outputs,1e300,1e300"),
     .format = 3, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs \"1e300\" and \"1e300\""},
    // Every start this program writes in format 3 gives its UTC offset.
    {.name = "format3_started_without_offset",
     .text = replaced(kFormat3Header, "14:30:05+01:00", "14:30:05"), .format = 3,
     .segmentRows = {0}, .ended = false, .damagedLines = {5}, .truncatedLine = {},
     .firstReason = "no UTC offset"},
    {.name = "format3_offset_without_its_minutes",
     .text = replaced(kFormat3Header, "14:30:05+01:00", "14:30:05+01"), .format = 3,
     .segmentRows = {0}, .ended = false, .damagedLines = {5}, .truncatedLine = {},
     .firstReason = "date and time"},
    {.name = "format3_offset_beyond_any_zone",
     .text = replaced(kFormat3Header, "+01:00", "+19:00"), .format = 3, .segmentRows = {0},
     .ended = false, .damagedLines = {5}, .truncatedLine = {}, .firstReason = "date and time"},
    {.name = "format3_offset_minutes_past_59",
     .text = replaced(kFormat3Header, "+01:00", "+01:60"), .format = 3, .segmentRows = {0},
     .ended = false, .damagedLines = {5}, .truncatedLine = {}, .firstReason = "date and time"},
    {.name = "format2_with_the_format3_columns",
     .text = replaced(kFormat3Header, "# format,3", "# format,2"), .format = 2,
     .segmentRows = {}, .ended = false, .damagedLines = {5, 7, 7}, .truncatedLine = {},
     .firstReason = "date and time"},
    // Numbers as another locale writes them are damage, never read as numbers.
    {.name = "decimal_comma_splits_a_row",
     .text = kFormat1Header + kRow1 + "2,41,718750000000004,42,0,45,25,39,1,51,4,0\n",
     .format = 1, .segmentRows = {1}, .ended = false, .damagedLines = {kFormat1Rows + 1},
     .truncatedLine = {}, .firstReason = "fields instead of 8"},
    {.name = "decimal_comma_in_quotes",
     .text = kFormat1Header + kRow1 + "2,\"41,71875\",42,0,45.25,39.1,51.4,0\n", .format = 1,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat1Rows + 1},
     .truncatedLine = {}, .firstReason = "fields instead of 8"},
    {.name = "decimal_comma_seed_outputs",
     .text = replaced(kFormat1Header, "# seed outputs,20,80", "# seed outputs,20,5,80,5"),
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {3}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "semicolon_separated", .text = kFormat1Header + "1;50;50;1;41,7;36,2;47,23;0\n",
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows},
     .truncatedLine = {}, .firstReason = "fields instead of 8"},
    {.name = "number_with_blank", .text = kFormat1Header + "1, 50,50,1,41.7,36.2,47.23,0\n",
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows},
     .truncatedLine = {}, .firstReason = "output_shown"},
    {.name = "not_finite", .text = kFormat1Header + "1,50,50,1,nan,36.2,47.23,0\n", .format = 1,
     .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows}, .truncatedLine = {},
     .firstReason = "estimate"},
    {.name = "infinite", .text = kFormat1Header + "1,50,50,1,41.7,inf,47.23,0\n", .format = 1,
     .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows}, .truncatedLine = {},
     .firstReason = "lower_bound"},
    // Values out of their range, and steps out of order.
    {.name = "response_two", .text = kFormat1Header + "1,50,50,2,41.7,36.2,47.23,0\n",
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows},
     .truncatedLine = {}, .firstReason = "response"},
    {.name = "stage_four", .text = kFormat1Header + "1,50,50,1,41.7,36.2,47.23,4\n",
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows},
     .truncatedLine = {}, .firstReason = "stage"},
    {.name = "step_zero", .text = kFormat1Header + "0,50,50,1,41.7,36.2,47.23,0\n", .format = 1,
     .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows}, .truncatedLine = {},
     .firstReason = "step"},
    {.name = "step_fraction", .text = kFormat1Header + "1.5,50,50,1,41.7,36.2,47.23,0\n",
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {kFormat1Rows},
     .truncatedLine = {}, .firstReason = "step"},
    // Values no run can produce: refused with the line and the column.
    {.name = "estimate_far_too_large",
     .text = kFormat2Header + kRow1 + "2,41.7,42,0,1e16,39.1,51.4,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "estimate"},
    {.name = "estimate_above_101",
     .text = kFormat2Header + kRow1 + "2,41.7,42,0,101.5,39.1,51.4,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "estimate"},
    {.name = "output_shown_negative",
     .text = kFormat2Header + kRow1 + "2,-1,42,0,45.25,39.1,51.4,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "output_shown"},
    {.name = "output_recorded_above_101",
     .text = kFormat2Header + kRow1 + "2,41.7,102,0,45.25,39.1,51.4,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "output_recorded"},
    {.name = "bound_far_too_low",
     .text = kFormat2Header + kRow1 + "2,41.7,42,0,45.25,-1e300,51.4,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "lower_bound"},
    {.name = "bounds_not_ordered",
     .text = kFormat2Header + kRow1 + "2,41.7,42,0,45.25,51.4,39.1,0\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "above the upper bound"},
    {.name = "time_negative",
     .text = kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,-1\n", .format = 3,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "time_ms"},
    {.name = "time_beyond_any_run",
     .text = kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,10000000000000\n",
     .format = 3, .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "time_ms"},
    {.name = "time_not_whole",
     .text = kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,12.5\n", .format = 3,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "time_ms"},
    {.name = "seeds_no_method_gives",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,2,"),
         "# seed outputs,20,80", "# seed outputs,1e300,-1e300"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_another_method",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,2,"),
         "# seed outputs,20,80", "# seed outputs,0,100"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_method_3_not_30_apart",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
         "# seed outputs,20,80", "# seed outputs,35,66"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_method_3_beyond_100",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
         "# seed outputs,20,80", "# seed outputs,90,120"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_method_4_not_of_one_threshold",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
         "# seed outputs,20,80", "# seed outputs,40,62"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_method_4_not_whole",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
         "# seed outputs,20,80", "# seed outputs,40.5,60"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_with_no_method_of_none",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
         "# seed outputs,20,80", "# seed outputs,1,5"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "seed outputs"},
    {.name = "seeds_of_method_3",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
         "# seed outputs,20,80", "# seed outputs,32.7,62.7"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "seeds_of_method_3_cancelled",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
         "# seed outputs,20,80", "# seed outputs,20,80"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "seeds_of_method_4",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
         "# seed outputs,20,80", "# seed outputs,40,61"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "seeds_of_method_4_lowest",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
         "# seed outputs,20,80", "# seed outputs,0,0"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "seeds_with_no_method_before_any",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
         "# seed outputs,20,80", "# seed outputs,0,0"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "seeds_with_no_method_after_method_1",
     .text = replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
         "# seed outputs,20,80", "# seed outputs,0,100"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "step_skipped", .text = kFormat1Header + kRow1 + kRow3, .format = 1,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat1Rows + 1},
     .truncatedLine = {}, .firstReason = "step 3 where step 2 was due"},
    {.name = "one_bad_row_is_not_blamed_on_the_next",
     .text = kFormat1Header + kRow1 + "2,x,42,0,45.25,39.1,51.4,0\n" + kRow3, .format = 1,
     .segmentRows = {2}, .ended = false, .damagedLines = {kFormat1Rows + 1},
     .truncatedLine = {}, .firstReason = "output_shown"},
    {.name = "format2_restart_without_end_line", .text = kFormat2Header + kRow1 + kRow2 + kRow1,
     .format = 2, .segmentRows = {2, 1}, .ended = false, .damagedLines = {kFormat2Rows + 2},
     .truncatedLine = {}, .firstReason = "step 1 where step 3 was due"},
    {.name = "after_reset_not_from_step_one",
     .text = kFormat2Header + kRow1 + kResetEnd + kRow2, .format = 2, .segmentRows = {1, 0},
     .ended = false, .damagedLines = {kFormat2Rows + 2}, .truncatedLine = {},
     .firstReason = "step 2 where step 1 was due"},
    {.name = "answer_after_start_end", .text = kFormat2Header + kRow1 + kStartEnd + kRow1,
     .format = 2, .segmentRows = {1}, .ended = true, .damagedLines = {kFormat2Rows + 2},
     .truncatedLine = {}, .firstReason = "after the run ended by start"},
    {.name = "two_end_lines", .text = kFormat2Header + kRow1 + kResetEnd + kStartEnd,
     .format = 2, .segmentRows = {1}, .ended = true, .damagedLines = {kFormat2Rows + 2},
     .truncatedLine = {}, .firstReason = "second end line"},
    {.name = "unknown_end_reason",
     .text = kFormat2Header + kRow1 + "# ended,2026-12-13 14:41:52,crash\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "crash"},
    {.name = "end_time_not_a_time",
     .text = kFormat2Header + kRow1 + "# ended,2026-13-13 14:41:52,reset\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "date and time"},
    // Header damage.
    {.name = "no_started_line",
     .text = replaced(kFormat1Header, "# started,2026-12-13 14:30:05\n", ""), .format = 1,
     .segmentRows = {0}, .ended = false, .damagedLines = {4}, .truncatedLine = {},
     .firstReason = "no started line"},
    {.name = "unknown_header_key", .text = replaced(kFormat2Header, "# subject", "# colour"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {6}, .truncatedLine = {},
     .firstReason = "colour"},
    {.name = "unknown_escape", .text = replaced(kFormat2Header, "S014", "S0\\t14"), .format = 2,
     .segmentRows = {0}, .ended = false, .damagedLines = {6}, .truncatedLine = {},
     .firstReason = "escape"},
    {.name = "repeated_key",
     .text = replaced(kFormat2Header, "# subject,S014\n", "# subject,S014\n# subject,S015\n"),
     .format = 2, .segmentRows = {0}, .ended = false, .damagedLines = {7}, .truncatedLine = {},
     .firstReason = "second subject"},
    {.name = "open_quote", .text = replaced(kFormat2Header, "S014", "\"S014"), .format = 2,
     .segmentRows = {0}, .ended = false, .damagedLines = {6}, .truncatedLine = {},
     .firstReason = "comment line"},
    {.name = "method_five", .text = replaced(kFormat1Header, "# method,2", "# method,5"),
     .format = 1, .segmentRows = {0}, .ended = false, .damagedLines = {2}, .truncatedLine = {},
     .firstReason = "method"},
    {.name = "header_line_among_rows", .text = kFormat2Header + kRow1 + "# subject,S015\n",
     .format = 2, .segmentRows = {1}, .ended = false, .damagedLines = {kFormat2Rows + 1},
     .truncatedLine = {}, .firstReason = "after the column names"},
    {.name = "empty_line_among_rows", .text = kFormat1Header + kRow1 + "\n" + kRow2,
     .format = 1, .segmentRows = {2}, .ended = false, .damagedLines = {kFormat1Rows + 1},
     .truncatedLine = {}, .firstReason = "empty line"},
    // Take-backs: the row taken back is left out, the next row is its step again.
    {.name = "format3_taken_back",
     .text = kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n" + kTimedRow2,
     .format = 3, .segmentRows = {2}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format3_taken_back_twice_in_a_row",
     .text = kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n# taken back,1\n" +
         kTimedRow1Later,
     .format = 3, .segmentRows = {1}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format3_taken_back_to_no_answer",
     .text = kFormat3Header + kTimedRow1 + "# taken back,1\n", .format = 3, .segmentRows = {0},
     .ended = false, .damagedLines = {}, .truncatedLine = {}, .firstReason = {}},
    {.name = "format3_take_back_of_an_earlier_step",
     .text = kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,1\n", .format = 3,
     .segmentRows = {2}, .ended = false, .damagedLines = {kFormat3Rows + 2},
     .truncatedLine = {}, .firstReason = "not the latest answer"},
    {.name = "format3_take_back_before_any_answer",
     .text = kFormat3Header + "# taken back,1\n" + kTimedRow1, .format = 3, .segmentRows = {1},
     .ended = false, .damagedLines = {kFormat3Rows}, .truncatedLine = {},
     .firstReason = "not the latest answer"},
    {.name = "format3_take_back_after_the_end",
     .text = kFormat3Header + kTimedRow1 + kResetEnd + "# taken back,1\n", .format = 3,
     .segmentRows = {1}, .ended = true, .damagedLines = {kFormat3Rows + 2}, .truncatedLine = {},
     .firstReason = "outside the run"},
    {.name = "format3_take_back_without_a_step",
     .text = kFormat3Header + kTimedRow1 + "# taken back,one\n", .format = 3,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "not a step"},
    {.name = "format3_take_back_of_two_steps",
     .text = kFormat3Header + kTimedRow1 + "# taken back,1,2\n", .format = 3,
     .segmentRows = {1}, .ended = false, .damagedLines = {kFormat3Rows + 1},
     .truncatedLine = {}, .firstReason = "values instead of"},
    // A format-2 run continued by this program: its take-backs are read as in format 3.
    {.name = "format2_continued_with_a_take_back",
     .text = kFormat2Header + kRow1 + kRow2 + "# taken back,2\n", .format = 2,
     .segmentRows = {1}, .ended = false, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "format1_continued_with_a_take_back_and_an_end",
     .text = kFormat1Header + kRow1 + "# taken back,1\n" + kRow1 + kStartEnd, .format = 1,
     .segmentRows = {1}, .ended = true, .damagedLines = {}, .truncatedLine = {},
     .firstReason = {}},
    {.name = "no_column_row", .text = replaced(kFormat1Header, "step,", "stop,"), .format = 1,
     .segmentRows = {}, .ended = false, .damagedLines = {5, 5}, .truncatedLine = {},
     .firstReason = "column names"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, ReadJournalText, testing::ValuesIn(kReadCases),
                         testing_support::CaseName());

// The first lower entries of method 1's guide table are negative: there a real interval lies
// above its estimate, and such a row is no damage.
TEST(ReadJournal, AnIntervalTheGuideTablesGiveIsNoDamageWhereverItLies) {
    // interval(method, step, estimate) gives the guide tables' interval; method 1 at step 1 with
    // estimate 37 is used because its lower bound lies above the estimate.
    const GuideTables tables;
    const double estimate = 37;
    const Interval interval = tables.interval(1, 1, estimate);
    // Stops the test unless the interval really lies above 37, since only then does it cover such
    // a row.
    ASSERT_GT(interval.lower, estimate);
    // The seeds become 0 and 100 and the method line becomes method 1 with its own caption, so
    // that the header raises no damage and only the row is judged.
    const std::string header =
        replaced(replaced(kFormat3Header, "# seed outputs,20,80", "# seed outputs,0,100"),
                 "# method,2,Threshold estimation in the range from 20% to 80% stimulator output",
                 "# method,1," + methodCaption(1));
    // One answer of no at output 37, estimate 37, with the tables' own bounds written by
    // numberText and a time of 2310 ms.
    const Journal journal = parseJournal(header + "1,37,37,0,37," + numberText(interval.lower) +
                                         "," + numberText(interval.upper) + ",0,2310\n");
    // The streamed reason is built only when the assertion fails, that is when damage is not
    // empty, so front() is safe to reach there.
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_EQ(journal.answerCount(), 1u);
}

// A trailing comma leaves the time field empty; the row is still an answer and its elapsedMs has
// no value rather than 0.
TEST(ReadJournal, AnEmptyTimeIsNoTime) {
    const Journal journal =
        parseJournal(kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,\n");
    // Any damage would stop the test before lastRow() is used.
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    ASSERT_EQ(journal.answerCount(), 1u);
    // lastRow() is dereferenced only after the count of one shows a row exists.
    EXPECT_FALSE(journal.lastRow()->elapsedMs.has_value());
}

// Reads a format 2 text with two segments and checks each header value, each field of one row and
// the journal line numbers the reader stores.
TEST(ReadJournal, HeaderValuesAndRowNumbersAreReadExactly) {
    const Journal journal =
        parseJournal(kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1 + kStartEnd);
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_TRUE(journal.hasHeader);
    EXPECT_EQ(journal.format, 2);
    // The version is the third field of the first header line.
    EXPECT_EQ(journal.programVersion, "1.0.0");
    EXPECT_EQ(journal.header.method, 2);
    EXPECT_EQ(journal.header.caption, methodCaption(2));
    EXPECT_EQ(journal.header.seeds.lower, 20);
    EXPECT_EQ(journal.header.seeds.upper, 80);
    // Formats 1 and 2 write the start without a UTC offset, so it is compared with six fields
    // here, unlike in the format 3 test below.
    EXPECT_EQ(journal.header.startedAt, (LocalDateTime{2026, 12, 13, 14, 30, 5}));
    EXPECT_EQ(journal.header.details.subject, "S014");
    EXPECT_EQ(journal.answerCount(), 3u);

    // The reset end line splits the text into rows 1 and 2, then row 1 again.
    ASSERT_EQ(journal.segments.size(), 2u);
    const JournalRow& second = journal.segments[0].rows[1];
    EXPECT_EQ(second.line, kFormat2Rows + 1);
    EXPECT_EQ(second.step, 2);
    // Compared with ==, so the double must be exactly the one the text denotes.
    EXPECT_EQ(second.shownOutput, 41.718750000000004);
    // A nearby shorter value; this fails if the reader loses the last digit.
    EXPECT_NE(second.shownOutput, 41.71875) << "the last digit counts";
    EXPECT_EQ(second.recordedOutput, 42);
    EXPECT_EQ(second.response, 0);
    EXPECT_EQ(second.estimate, 45.25);
    EXPECT_EQ(second.interval.lower, 39.1);
    EXPECT_EQ(second.interval.upper, 51.4);
    EXPECT_EQ(second.stage, 0);

    ASSERT_TRUE(journal.segments[0].end.has_value());
    EXPECT_EQ(journal.segments[0].end->line, kFormat2Rows + 2);
    EXPECT_EQ(journal.segments[0].end->why, "reset");
    EXPECT_EQ(journal.segments[0].end->at, (LocalDateTime{2026, 12, 13, 14, 41, 52}));
    ASSERT_TRUE(journal.segments[1].end.has_value());
    // The second segment closes with the start end line at the end of the text.
    EXPECT_EQ(journal.segments[1].end->why, "start");

    ASSERT_NE(journal.lastRow(), nullptr);
    EXPECT_EQ(journal.lastRow()->line, kFormat2Rows + 3);
    EXPECT_EQ(journal.allRows().size(), 3u);
    EXPECT_EQ(journal.allRows()[2].line, kFormat2Rows + 3);
}

// Format 3 adds the start's UTC offset and a time to every row.
TEST(ReadJournal, AFormat3FileGivesItsStartsOffsetAndEachAnswersTime) {
    const Journal journal = parseJournal(kFormat3Header + kTimedRow1 + kTimedRow2);
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_EQ(journal.format, 3);
    // The seventh field holds the offset in minutes: +01:00 gives 60.
    EXPECT_EQ(journal.header.startedAt, (LocalDateTime{2026, 12, 13, 14, 30, 5, 60}));
    ASSERT_EQ(journal.answerCount(), 2u);
    // Each row's time is the ninth field as written, 2310 and 5120 ms.
    EXPECT_EQ(journal.allRows()[0].elapsedMs, 2310);
    EXPECT_EQ(journal.allRows()[1].elapsedMs, 5120);
    EXPECT_EQ(journal.allRows()[1].estimate, 45.25);

    // Only the header is read here; in a negative offset both parts count as negative, so -05:30
    // gives -(5 × 60 + 30) = -330.
    const Journal west = parseJournal(replaced(kFormat3Header, "+01:00", "-05:30"));
    EXPECT_EQ(west.header.startedAt.utcOffsetMinutes, -330);
    // A format 2 row has no time column, so its elapsedMs is empty.
    EXPECT_FALSE(parseJournal(kFormat2Header + kRow1).allRows()[0].elapsedMs.has_value());
}

// The ranges the reader holds the bounds to are those the guide tables can give.
TEST(JournalColumns, EveryIntervalARunCanGiveLiesWithinTheBoundsRange) {
    // Sweeps every method from kNoMethod to kMethodCount, every step up to PestRun::kMaxSteps and
    // a set of estimates, and requires each interval to lie within kLowestBound and kHighestBound
    // with its lower end not above its upper end; a table interval outside these bounds would make
    // the reader refuse a row a real run writes.
    const GuideTables tables;
    for (int method = kNoMethod; method <= kMethodCount; ++method) {
        for (int step = 1; step <= PestRun::kMaxSteps; ++step) {
            // The ends 0 and 101 are included, along with values between them.
            for (double estimate : {0.0, 0.5, 20.0, 49.75, 80.0, 100.0, 101.0}) {
                const Interval interval = tables.interval(method, step, estimate);
                // The method and step are streamed so a failure names the table entry.
                EXPECT_GE(interval.lower, kLowestBound) << method << " " << step;
                EXPECT_LE(interval.upper, kHighestBound) << method << " " << step;
                EXPECT_LE(interval.lower, interval.upper) << method << " " << step;
            }
        }
    }
}

// The one table gives the writer's column line and the reader's columns for each format.
TEST(JournalColumns, EachFormatHasItsColumns) {
    // The column line of format 1; format 2 keeps it and format 3 appends time_ms, which gives 8
    // and 9 columns.
    EXPECT_EQ(journalColumnsLine(1),
              "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage");
    EXPECT_EQ(journalColumnsLine(2), journalColumnsLine(1));
    EXPECT_EQ(journalColumnsLine(3), journalColumnsLine(2) + ",time_ms");
    EXPECT_EQ(journalColumnCount(2), 8u);
    EXPECT_EQ(journalColumnCount(3), 9u);
    // A row with a value in every column, its time included, so the written text has nine fields.
    JournalRow row{.line = 0,
                   .step = 4,
                   .shownOutput = 41.75,
                   .recordedOutput = 42,
                   .response = 1,
                   .estimate = 45.25,
                   .interval = {39.1, 51.4},
                   .stage = 1,
                   .elapsedMs = 123456};
    // The written row ends with its line feed, so it can be appended straight to a journal text.
    EXPECT_EQ(journalRowText(row), "4,41.75,42,1,45.25,39.1,51.4,1,123456\n");
    // Three rows come first, so the written row, step 4, is the step due, and their times 9, 10
    // and 11 stay below its 123456, so time never goes back.
    const Journal read =
        parseJournal(kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,9\n" +
                     "2,41.718750000000004,42,0,45.25,39.1,51.4,0,10\n" +
                     "3,45.25,45,1,43.5,38,49,0,11\n" + journalRowText(row));
    ASSERT_FALSE(read.isDamaged()) << read.damage.front().reason;
    const JournalRow back = read.allRows().back();
    // Each column's own getter reads both the row read back and the original, so every column in
    // the table takes part in the round trip.
    for (const JournalColumn& column : kJournalRowColumns)
        EXPECT_EQ(column.get(back), column.get(row)) << column.name;
}

// After "# taken back,2" the second row is left out, and the next row gives step 2 again with
// other values.
TEST(ReadJournal, ATakeBackLeavesOutItsRowAndCountsTheAnswersThatStand) {
    // Step 2 again, answered yes this time, with its own estimate, interval and a later time of
    // 9000 ms.
    const std::string retaken = "2,41.718750000000004,42,1,40.5,35,46,0,9000\n";
    const Journal journal =
        parseJournal(kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n" + retaken);
    // A take-back followed by a retaken step is no damage.
    ASSERT_FALSE(journal.isDamaged());
    ASSERT_EQ(journal.answerCount(), 2u);
    // answerLines is also 2, not the three row lines the text holds.
    EXPECT_EQ(journal.answerLines, 2u);
    const JournalRow* last = journal.lastRow();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->line, kFormat3Rows + 3);
    EXPECT_EQ(last->response, 1);
    EXPECT_EQ(last->estimate, 40.5);
    EXPECT_EQ(last->elapsedMs, 9000);
    // The first answer is untouched by the take-back of step 2.
    EXPECT_EQ(journal.allRows().front().line, kFormat3Rows);
}

// Format 1 has no subject line, so the details equal a default RunDetails; with no end line the
// run reads as interrupted.
TEST(ReadJournal, AFormat1FileHasNoDetailsAndNoEnd) {
    const Journal journal = parseJournal(kFormat1Header + kRow1);
    EXPECT_TRUE(journal.hasHeader);
    EXPECT_EQ(journal.format, 1);
    EXPECT_EQ(journal.header.details, RunDetails{});
    EXPECT_TRUE(journal.interrupted());
    EXPECT_EQ(journal.lastRow()->estimate, 41.718750000000004);
}

// A header with no rows and an empty text both give a null lastRow() and no answers.
TEST(ReadJournal, AJournalWithoutAnswersHasNoLastRow) {
    EXPECT_EQ(parseJournal(kFormat2Header).lastRow(), nullptr);
    EXPECT_EQ(parseJournal("").lastRow(), nullptr);
    EXPECT_EQ(parseJournal(kFormat2Header).answerCount(), 0u);
}

// hasHeader is false as soon as any header line is damaged, here the seed outputs or a start time
// without seconds; damage among the rows leaves it true.
TEST(ReadJournal, AHeaderWithDamageIsNotAWholeHeader) {
    EXPECT_FALSE(parseJournal(replaced(kFormat1Header, "20,80", "20,x")).hasHeader);
    EXPECT_FALSE(parseJournal(replaced(kFormat1Header, "14:30:05", "14:30")).hasHeader);
    EXPECT_TRUE(parseJournal(kFormat1Header + "x\n").hasHeader) << "damage among the rows";
}

// 5000 damaged lines follow a format 1 header, and the reader must cap how many it lists.
TEST(ReadJournal, GarbageIsReportedOnlyUpToALimit) {
    std::string text = kFormat1Header;
    for (int i = 0; i < 5000; ++i)
        text += "x\n";
    const Journal journal = parseJournal(text);
    // More than one entry is listed, but at most 101.
    ASSERT_GT(journal.damage.size(), 1u);
    EXPECT_LE(journal.damage.size(), 101u);
    EXPECT_EQ(journal.damage.front().line, kFormat1Rows);
    // The last entry's reason tells that more damaged lines follow.
    EXPECT_NE(journal.damage.back().reason.find("more damaged lines"), std::string::npos);
}

// --- What the writer writes, the reader reads back the same ---

using JournalRoundTrip = testing_support::TemporaryFolderTest;

// Compares a row read back with the StepResult the run gave for it, field by field with ==, so the
// writer must write every double so that it reads back exactly; the stage comes from the step's
// cue.
void expectRowIs(const JournalRow& row, const StepResult& step) {
    EXPECT_EQ(row.step, step.step);
    EXPECT_EQ(row.shownOutput, step.shownOutput);
    EXPECT_EQ(row.recordedOutput, step.recordedOutput);
    EXPECT_EQ(row.response, step.response);
    EXPECT_EQ(row.estimate, step.estimate);
    EXPECT_EQ(row.interval.lower, step.interval.lower);
    EXPECT_EQ(row.interval.upper, step.interval.upper);
    EXPECT_EQ(row.stage, step.cue.stage);
}

// Writes a method 3 run of 15 answers, a reset and 3 more answers, reads the file back and
// compares every row; then begins a new journal and checks the old file now ends with start.
TEST_F(JournalRoundTrip, ARunWithAResetReadsBackExactly) {
    // Method 3 from a raw estimate of 50: unrounded outputs and long decimals.
    PestRun run;
    run.resetStepCount();
    // The run starts from the seed outputs 35 and 65, the same values the header records.
    run.start(35, 65, kRunSpread);
    RunJournal journal;
    const LocalDateTime started{2026, 12, 13, 14, 30, 5, 60};
    // The header carries method 3, the seeds, a start with an offset of 60 minutes and every
    // detail set, so the read-back covers every header value.
    journal.begin(root, journalHeader(3, {35, 65}, started, testing_support::everyDetailSet()));
    std::vector<StepResult> before, after;
    // 'y' records a yes and any other letter a no; each result is kept for the comparison and
    // appended at once, so the file holds the rows in answer order.
    for (char yn : std::string("ynnyynynyynnyny")) {
        before.push_back(*run.record(yn == 'y', 3));
        journal.append(journalRowOf(before.back(), 0));
    }
    // After the reset end line the step count and bells are reset, so the next answers start again
    // from step 1 in a second segment.
    journal.end({2026, 12, 13, 14, 41, 52}, JournalEndReason::reset);
    run.resetStepCount();
    run.resetBells();
    for (char yn : std::string("nyy")) {
        after.push_back(*run.record(yn == 'y', 3));
        journal.append(journalRowOf(after.back(), 0));
    }
    const fs::path file = journal.path();
    EXPECT_EQ(file.filename(), "S014_2026-12-13_143005.csv");

    // Reads the file from disk, so what is checked is what the writer put there.
    Journal read = readJournalFile(file);
    ASSERT_FALSE(read.isDamaged())
        << read.damage.front().line << ": " << read.damage.front().reason;
    // The last segment has answers but no end line yet.
    EXPECT_TRUE(read.interrupted()) << "answers after Reset, no end yet";
    // The program version must be the build's own.
    EXPECT_EQ(read.programVersion, KORVANEL_VERSION);
    // Every detail the header carried must come back equal.
    EXPECT_EQ(read.header.details, testing_support::everyDetailSet());
    EXPECT_EQ(read.header.method, 3);
    EXPECT_EQ(read.header.caption, methodCaption(3));
    EXPECT_EQ(read.header.seeds.lower, 35);
    EXPECT_EQ(read.header.startedAt, started);
    // Two segments, split at the reset, each with exactly as many rows as answers given.
    ASSERT_EQ(read.segments.size(), 2u);
    ASSERT_EQ(read.segments[0].rows.size(), before.size());
    ASSERT_EQ(read.segments[1].rows.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        expectRowIs(read.segments[0].rows[i], before[i]);
    for (std::size_t i = 0; i < after.size(); ++i)
        expectRowIs(read.segments[1].rows[i], after[i]);

    // The next START ends it.
    journal.begin(root, journalHeader(3, {35, 65}, {2026, 12, 13, 15, 0, 0}));
    // Beginning a new journal with the same writer closed the previous file with a start end line,
    // so it now reads as ended.
    read = readJournalFile(file);
    EXPECT_FALSE(read.isDamaged());
    EXPECT_TRUE(read.ended());
    EXPECT_EQ(read.segments.back().end->why, "start");
}

// --- Reading a file: only regular files, without waiting, and not too much ---

TEST_F(JournalRoundTrip, FilesThatAreNotJournalsGiveTheReasonAtLineZero) {
    // Reads one path, expects one damage entry and no segments, and returns that entry's line and
    // reason joined by a space, or an empty text when there is none so the comparison fails
    // visibly.
    const auto reasonFor = [](const fs::path& path) {
        const Journal journal = readJournalFile(path);
        EXPECT_EQ(journal.damage.size(), 1u) << path;
        EXPECT_TRUE(journal.segments.empty());
        return journal.damage.empty()
                   ? ""
                   : std::to_string(journal.damage[0].line) + " " + journal.damage[0].reason;
    };
    EXPECT_EQ(reasonFor(root / "missing.csv"), "0 No such file or directory");
    fs::create_directory(root / "folder.csv");
    EXPECT_EQ(reasonFor(root / "folder.csv"), "0 Is a directory");

#if !defined(_WIN32)  // Windows has neither FIFOs nor /dev/zero
    // A FIFO with no writer would block an ordinary open for ever.
    ASSERT_EQ(::mkfifo((root / "fifo.csv").c_str(), 0600), 0) << std::strerror(errno);
    // The reader must report a FIFO as not a regular file without waiting for a writer.
    EXPECT_EQ(reasonFor(root / "fifo.csv"), "0 Not a regular file");

    // A device that never ends.
    fs::create_symlink("/dev/zero", root / "zero.csv");
    // The link points at a device that never ends, and the reader must judge the target and refuse
    // it instead of reading on.
    EXPECT_EQ(reasonFor(root / "zero.csv"), "0 Not a regular file");
#endif

    // Larger than any journal (a sparse file: no disk is filled).
    { std::ofstream(root / "huge.csv") << kFormat1Header; }
    // resize_file makes the file one byte larger than kMaxJournalBytes without writing the bytes,
    // and the reason must be exactly tooLargeReason for that limit.
    fs::resize_file(root / "huge.csv", kMaxJournalBytes + 1);
    EXPECT_EQ(reasonFor(root / "huge.csv"), "0 " + tooLargeReason(kMaxJournalBytes));
}

// A file of exactly kMaxJournalBytes is still read: the header, one row, then a line of x
// characters that fills the file up to the limit.
TEST_F(JournalRoundTrip, AFileOfTheLargestSizeIsRead) {
    std::string text = kFormat1Header + kRow1;
    // The x line is the limit minus the text so far minus one for its line feed, so the size is
    // text.size() + (kMaxJournalBytes - text.size() - 1) + 1 = kMaxJournalBytes.
    text += std::string(kMaxJournalBytes - text.size() - 1, 'x') + "\n";
    { std::ofstream(root / "big.csv", std::ios::binary) << text; }
    const Journal journal = readJournalFile(root / "big.csv");
    ASSERT_EQ(journal.damage.size(), 1u);
    EXPECT_EQ(journal.damage[0].line, kFormat1Rows + 1);
    EXPECT_EQ(journal.answerCount(), 1u);
}

// The first damage's reason of readJournalFile(path) as an unprivileged user reads it.
std::string reasonForUnprivileged(const fs::path& path) {
    // Receives the cause when the check cannot run as another user.
    std::string whyNot;
    // The lambda gives "read" when the file reads without damage and otherwise the first reason;
    // when runUnprivileged gives no value, the result says the check did not run and why, so the
    // expectations below fail.
    const std::optional<std::string> reason = testing_support::runUnprivileged(
        [&] {
            const Journal journal = readJournalFile(path);
            return journal.damage.empty() ? std::string("read") : journal.damage[0].reason;
        },
        whyNot);
    return reason.value_or("not checked: " + whyNot);
}

TEST_F(JournalRoundTrip, AFileTheUserMayNotReadIsReported) {
#if defined(_WIN32)
    GTEST_SKIP() << testing_support::kNoOtherUser;
#endif
    // The folder gives its owner every right and everyone else only exec, so another user can
    // reach the files by name but cannot list the folder.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    {
        // Both files are written while the owner can still write and read them, before their
        // rights are narrowed.
        std::ofstream(root / "locked.csv", std::ios::binary) << kFormat1Header;
        std::ofstream(root / "open.csv", std::ios::binary) << kFormat1Header;
    }
    // locked.csv keeps only owner write, so no other user may read it.
    fs::permissions(root / "locked.csv", fs::perms::owner_write);
    // open.csv is readable by others, so a read that fails here points at the unprivileged check
    // rather than the reader.
    fs::permissions(root / "open.csv", fs::perms::owner_read | fs::perms::others_read);
    EXPECT_EQ(reasonForUnprivileged(root / "locked.csv"), "Permission denied");
    EXPECT_EQ(reasonForUnprivileged(root / "open.csv"), "read") << "the check itself works";
}

}  // namespace
}  // namespace korvanel

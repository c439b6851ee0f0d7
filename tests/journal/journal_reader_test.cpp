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
constexpr int kFormat3Rows = 8;

const std::string kRow1 = "1,50,50,1,41.718750000000004,36.2,47.23,0\n";
const std::string kRow2 = "2,41.718750000000004,42,0,45.25,39.1,51.4,0\n";
const std::string kRow3 = "3,45.25,45,1,43.5,38,49,0\n";
const std::string kResetEnd = "# ended,2026-12-13 14:41:52,reset\n";
const std::string kTimedRow1 = "1,50,50,1,41.718750000000004,36.2,47.23,0,2310\n";
const std::string kTimedRow2 = "2,41.718750000000004,42,0,45.25,39.1,51.4,0,5120\n";
// Step 1 again, later: after a Reset, or given again after take-backs.
const std::string kTimedRow1Later = "1,50,50,1,41.718750000000004,36.2,47.23,0,9870\n";
const std::string kStartEnd = "# ended,2026-12-13 14:50:00,start\n";

// What a text must read as.
struct ReadCase {
    std::string name;
    std::string text;
    int format;
    std::vector<std::size_t> segmentRows;  // rows per segment
    bool ended;
    std::vector<int> damagedLines;
    std::optional<int> truncatedLine;
    std::string firstReason = {};  // a part of the first damage's reason, when there is one
};

class ReadJournalText : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadJournalText, GivesItsSegmentsEndAndDamage) {
    const ReadCase& c = GetParam();
    const Journal journal = parseJournal(c.text);
    EXPECT_EQ(journal.format, c.format);
    std::vector<std::size_t> segmentRows;
    for (const JournalSegment& segment : journal.segments)
        segmentRows.push_back(segment.rows.size());
    EXPECT_EQ(segmentRows, c.segmentRows);
    EXPECT_EQ(journal.ended(), c.ended);
    EXPECT_EQ(journal.interrupted(), !c.ended);
    std::vector<int> damagedLines;
    for (const JournalDamage& damage : journal.damage)
        damagedLines.push_back(damage.line);
    EXPECT_EQ(damagedLines, c.damagedLines);
    EXPECT_EQ(journal.truncatedLine, c.truncatedLine);
    if (!c.firstReason.empty() && !journal.damage.empty()) {
        EXPECT_NE(journal.damage.front().reason.find(c.firstReason), std::string::npos)
            << journal.damage.front().reason;
    }
    EXPECT_EQ(journal.isDamaged(), !c.damagedLines.empty());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::string crlf(const std::string& text) {
    std::string windows;
    for (char c : text)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return windows;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadJournalText,
    testing::Values(
        // Sound journals.
        ReadCase{"format1_run", kFormat1Header + kRow1 + kRow2 + kRow3, 1, {3}, false, {}, {}},
        ReadCase{"format1_answers_after_reset",
                 kFormat1Header + kRow1 + kRow2 + kRow3 + kRow1,
                 1,
                 {3, 1},
                 false,
                 {},
                 {}},
        ReadCase{"format1_no_answer_yet", kFormat1Header, 1, {0}, false, {}, {}},
        ReadCase{"format2_ended_by_reset",
                 kFormat2Header + kRow1 + kRow2 + kResetEnd,
                 2,
                 {2},
                 true,
                 {},
                 {}},
        ReadCase{"format2_no_answer_then_reset", kFormat2Header + kResetEnd, 2, {0}, true, {}, {}},
        ReadCase{"format2_answers_after_reset_interrupted",
                 kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1,
                 2,
                 {2, 1},
                 false,
                 {},
                 {}},
        ReadCase{"format2_answers_after_reset_then_start",
                 kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1 + kRow2 + kStartEnd,
                 2,
                 {2, 2},
                 true,
                 {},
                 {}},
        ReadCase{"format2_two_resets",
                 kFormat2Header + kRow1 + kResetEnd + kRow1 + kResetEnd + kRow1 + kRow2 +
                     "# ended,2026-12-13 15:00:00,quit\n",
                 2,
                 {1, 1, 2},
                 true,
                 {},
                 {}},
        ReadCase{"saved_again_with_crlf",
                 crlf(kFormat2Header + kRow1 + kResetEnd),
                 2,
                 {1},
                 true,
                 {},
                 {}},
        // A crash while a line was being written: the piece is dropped, not damage.
        ReadCase{"truncated_row",
                 kFormat2Header + kRow1 + "2,41.71",
                 2,
                 {1},
                 false,
                 {},
                 kFormat2Rows + 1},
        ReadCase{"truncated_end_line",
                 kFormat2Header + kRow1 + "# ended,2026-12-13 14:4",
                 2,
                 {1},
                 false,
                 {},
                 kFormat2Rows + 1},
        ReadCase{"row_without_its_line_feed",
                 kFormat1Header + kRow1 + "2,1,1,0,1,1,1,0",
                 1,
                 {1},
                 false,
                 {},
                 kFormat1Rows + 1},
        ReadCase{"truncated_header",
                 "# program,Korvanel,1.0.0\n# form",
                 1,
                 {},
                 false,
                 {2},
                 2,
                 "ends before the column names"},
        // Not a journal.
        ReadCase{"empty", "", 1, {}, false, {0}, {}, "empty"},
        ReadCase{"garbage", "hello\nworld\n", 1, {}, false, {1}, {}, "not a Korvanel journal"},
        ReadCase{"binary",
                 std::string("\0\xff\x01,\n", 5),
                 1,
                 {},
                 false,
                 {1},
                 {},
                 "not a Korvanel journal"},
        ReadCase{"another_program",
                 "# program,Other,2\n" + kFormat1Header.substr(25),
                 1,
                 {},
                 false,
                 {1},
                 {},
                 "another program"},
        ReadCase{"newer_format",
                 replaced(kFormat2Header, "# format,2", "# format,4"),
                 1,
                 {},
                 false,
                 {2},
                 {},
                 "format"},
        // Format 3: every row has the time of its answer.
        ReadCase{"format3_run_with_reset",
                 kFormat3Header + kTimedRow1 + kTimedRow2 + kResetEnd + kTimedRow1Later,
                 3,
                 {2, 1},
                 false,
                 {},
                 {}},
        ReadCase{"format3_row_without_time",
                 kFormat3Header + kTimedRow1 + kRow2,
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "fields instead of 9"},
        ReadCase{"format2_row_with_an_extra_column",
                 kFormat2Header + kRow1 + kTimedRow2 + kRow3,
                 2,
                 {2},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "fields instead of 8"},
        // What every real run has: times that never go back, an estimate its interval can
        // belong to.
        ReadCase{"format3_time_going_back",
                 kFormat3Header + kTimedRow1 + "2,41.718750000000004,42,0,45.25,39.1,51.4,0,2000\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "before the time of the answer above it"},
        ReadCase{"estimate_outside_its_interval",
                 kFormat3Header + "1,45,45,0,-0,50.09,58.41,0,2310\n",
                 3,
                 {0},
                 false,
                 {kFormat3Rows},
                 {},
                 "is not that of the estimate 0 at step 1"},
        // A row written without its time has an empty field there; no other column may be empty.
        ReadCase{"format3_row_with_no_time",
                 kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,\n" + kTimedRow2,
                 3,
                 {2},
                 false,
                 {},
                 {}},
        ReadCase{"format3_row_with_no_estimate",
                 kFormat3Header + "1,50,50,1,,36.2,47.23,0,2310\n",
                 3,
                 {0},
                 false,
                 {kFormat3Rows},
                 {},
                 "column estimate"},
        // Seed outputs no run has are quoted as written, not as a 301-digit number.
        ReadCase{"seeds_no_run_has",
                 replaced(kFormat3Header, "# seed outputs,20,80", "# seed outputs,1e300,1e300"),
                 3,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs \"1e300\" and \"1e300\""},
        // Every start this program writes in format 3 gives its UTC offset.
        ReadCase{"format3_started_without_offset",
                 replaced(kFormat3Header, "14:30:05+01:00", "14:30:05"),
                 3,
                 {0},
                 false,
                 {5},
                 {},
                 "no UTC offset"},
        ReadCase{"format3_offset_without_its_minutes",
                 replaced(kFormat3Header, "14:30:05+01:00", "14:30:05+01"),
                 3,
                 {0},
                 false,
                 {5},
                 {},
                 "date and time"},
        ReadCase{"format3_offset_beyond_any_zone",
                 replaced(kFormat3Header, "+01:00", "+19:00"),
                 3,
                 {0},
                 false,
                 {5},
                 {},
                 "date and time"},
        ReadCase{"format3_offset_minutes_past_59",
                 replaced(kFormat3Header, "+01:00", "+01:60"),
                 3,
                 {0},
                 false,
                 {5},
                 {},
                 "date and time"},
        ReadCase{"format2_with_the_format3_columns",
                 replaced(kFormat3Header, "# format,3", "# format,2"),
                 2,
                 {},
                 false,
                 {5, 7, 7},
                 {},
                 "date and time"},
        // Numbers as another locale writes them are damage, never read as numbers.
        ReadCase{"decimal_comma_splits_a_row",
                 kFormat1Header + kRow1 + "2,41,718750000000004,42,0,45,25,39,1,51,4,0\n",
                 1,
                 {1},
                 false,
                 {kFormat1Rows + 1},
                 {},
                 "fields instead of 8"},
        ReadCase{"decimal_comma_in_quotes",
                 kFormat1Header + kRow1 + "2,\"41,71875\",42,0,45.25,39.1,51.4,0\n",
                 1,
                 {1},
                 false,
                 {kFormat1Rows + 1},
                 {},
                 "fields instead of 8"},
        ReadCase{"decimal_comma_seed_outputs",
                 replaced(kFormat1Header, "# seed outputs,20,80", "# seed outputs,20,5,80,5"),
                 1,
                 {0},
                 false,
                 {3},
                 {},
                 "seed outputs"},
        ReadCase{"semicolon_separated",
                 kFormat1Header + "1;50;50;1;41,7;36,2;47,23;0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "fields instead of 8"},
        ReadCase{"number_with_blank",
                 kFormat1Header + "1, 50,50,1,41.7,36.2,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "output_shown"},
        ReadCase{"not_finite",
                 kFormat1Header + "1,50,50,1,nan,36.2,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "estimate"},
        ReadCase{"infinite",
                 kFormat1Header + "1,50,50,1,41.7,inf,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "lower_bound"},
        // Values out of their range, and steps out of order.
        ReadCase{"response_two",
                 kFormat1Header + "1,50,50,2,41.7,36.2,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "response"},
        ReadCase{"stage_four",
                 kFormat1Header + "1,50,50,1,41.7,36.2,47.23,4\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "stage"},
        ReadCase{"step_zero",
                 kFormat1Header + "0,50,50,1,41.7,36.2,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "step"},
        ReadCase{"step_fraction",
                 kFormat1Header + "1.5,50,50,1,41.7,36.2,47.23,0\n",
                 1,
                 {0},
                 false,
                 {kFormat1Rows},
                 {},
                 "step"},
        // Values no run can produce: refused with the line and the column.
        ReadCase{"estimate_far_too_large",
                 kFormat2Header + kRow1 + "2,41.7,42,0,1e16,39.1,51.4,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "estimate"},
        ReadCase{"estimate_above_101",
                 kFormat2Header + kRow1 + "2,41.7,42,0,101.5,39.1,51.4,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "estimate"},
        ReadCase{"output_shown_negative",
                 kFormat2Header + kRow1 + "2,-1,42,0,45.25,39.1,51.4,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "output_shown"},
        ReadCase{"output_recorded_above_101",
                 kFormat2Header + kRow1 + "2,41.7,102,0,45.25,39.1,51.4,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "output_recorded"},
        ReadCase{"bound_far_too_low",
                 kFormat2Header + kRow1 + "2,41.7,42,0,45.25,-1e300,51.4,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "lower_bound"},
        ReadCase{"bounds_not_ordered",
                 kFormat2Header + kRow1 + "2,41.7,42,0,45.25,51.4,39.1,0\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "above the upper bound"},
        ReadCase{"time_negative",
                 kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,-1\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "time_ms"},
        ReadCase{"time_beyond_any_run",
                 kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,10000000000000\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "time_ms"},
        ReadCase{"time_not_whole",
                 kFormat3Header + kTimedRow1 + "2,41.7,42,0,45.25,39.1,51.4,0,12.5\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "time_ms"},
        ReadCase{"seeds_no_method_gives",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,2,"),
                          "# seed outputs,20,80", "# seed outputs,1e300,-1e300"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_another_method",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,2,"),
                          "# seed outputs,20,80", "# seed outputs,0,100"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_method_3_not_30_apart",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
                          "# seed outputs,20,80", "# seed outputs,35,66"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_method_3_beyond_100",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
                          "# seed outputs,20,80", "# seed outputs,90,120"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_method_4_not_of_one_threshold",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
                          "# seed outputs,20,80", "# seed outputs,40,62"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_method_4_not_whole",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
                          "# seed outputs,20,80", "# seed outputs,40.5,60"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_with_no_method_of_none",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
                          "# seed outputs,20,80", "# seed outputs,1,5"),
                 2,
                 {0},
                 false,
                 {4},
                 {},
                 "seed outputs"},
        ReadCase{"seeds_of_method_3",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
                          "# seed outputs,20,80", "# seed outputs,32.7,62.7"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"seeds_of_method_3_cancelled",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,3,"),
                          "# seed outputs,20,80", "# seed outputs,20,80"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"seeds_of_method_4",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
                          "# seed outputs,20,80", "# seed outputs,40,61"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"seeds_of_method_4_lowest",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,4,"),
                          "# seed outputs,20,80", "# seed outputs,0,0"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"seeds_with_no_method_before_any",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
                          "# seed outputs,20,80", "# seed outputs,0,0"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"seeds_with_no_method_after_method_1",
                 replaced(replaced(kFormat2Header, "# method,2,", "# method,0,"),
                          "# seed outputs,20,80", "# seed outputs,0,100"),
                 2,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"step_skipped",
                 kFormat1Header + kRow1 + kRow3,
                 1,
                 {1},
                 false,
                 {kFormat1Rows + 1},
                 {},
                 "step 3 where step 2 was due"},
        ReadCase{"one_bad_row_is_not_blamed_on_the_next",
                 kFormat1Header + kRow1 + "2,x,42,0,45.25,39.1,51.4,0\n" + kRow3,
                 1,
                 {2},
                 false,
                 {kFormat1Rows + 1},
                 {},
                 "output_shown"},
        ReadCase{"format2_restart_without_end_line",
                 kFormat2Header + kRow1 + kRow2 + kRow1,
                 2,
                 {2, 1},
                 false,
                 {kFormat2Rows + 2},
                 {},
                 "step 1 where step 3 was due"},
        ReadCase{"after_reset_not_from_step_one",
                 kFormat2Header + kRow1 + kResetEnd + kRow2,
                 2,
                 {1, 0},
                 false,
                 {kFormat2Rows + 2},
                 {},
                 "step 2 where step 1 was due"},
        ReadCase{"answer_after_start_end",
                 kFormat2Header + kRow1 + kStartEnd + kRow1,
                 2,
                 {1},
                 true,
                 {kFormat2Rows + 2},
                 {},
                 "after the run ended by start"},
        ReadCase{"two_end_lines",
                 kFormat2Header + kRow1 + kResetEnd + kStartEnd,
                 2,
                 {1},
                 true,
                 {kFormat2Rows + 2},
                 {},
                 "second end line"},
        ReadCase{"unknown_end_reason",
                 kFormat2Header + kRow1 + "# ended,2026-12-13 14:41:52,crash\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "crash"},
        ReadCase{"end_time_not_a_time",
                 kFormat2Header + kRow1 + "# ended,2026-13-13 14:41:52,reset\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "date and time"},
        // Header damage.
        ReadCase{"no_started_line",
                 replaced(kFormat1Header, "# started,2026-12-13 14:30:05\n", ""),
                 1,
                 {0},
                 false,
                 {4},
                 {},
                 "no started line"},
        ReadCase{"unknown_header_key",
                 replaced(kFormat2Header, "# subject", "# colour"),
                 2,
                 {0},
                 false,
                 {6},
                 {},
                 "colour"},
        ReadCase{"unknown_escape",
                 replaced(kFormat2Header, "S014", "S0\\t14"),
                 2,
                 {0},
                 false,
                 {6},
                 {},
                 "escape"},
        ReadCase{"repeated_key",
                 replaced(kFormat2Header, "# subject,S014\n", "# subject,S014\n# subject,S015\n"),
                 2,
                 {0},
                 false,
                 {7},
                 {},
                 "second subject"},
        ReadCase{"open_quote",
                 replaced(kFormat2Header, "S014", "\"S014"),
                 2,
                 {0},
                 false,
                 {6},
                 {},
                 "comment line"},
        ReadCase{"method_five",
                 replaced(kFormat1Header, "# method,2", "# method,5"),
                 1,
                 {0},
                 false,
                 {2},
                 {},
                 "method"},
        ReadCase{"header_line_among_rows",
                 kFormat2Header + kRow1 + "# subject,S015\n",
                 2,
                 {1},
                 false,
                 {kFormat2Rows + 1},
                 {},
                 "after the column names"},
        ReadCase{"empty_line_among_rows",
                 kFormat1Header + kRow1 + "\n" + kRow2,
                 1,
                 {2},
                 false,
                 {kFormat1Rows + 1},
                 {},
                 "empty line"},
        // Take-backs: the row taken back is left out, the next row is its step again.
        ReadCase{"format3_taken_back",
                 kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n" + kTimedRow2,
                 3,
                 {2},
                 false,
                 {},
                 {}},
        ReadCase{"format3_taken_back_twice_in_a_row",
                 kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n# taken back,1\n" +
                     kTimedRow1Later,
                 3,
                 {1},
                 false,
                 {},
                 {}},
        ReadCase{"format3_taken_back_to_no_answer",
                 kFormat3Header + kTimedRow1 + "# taken back,1\n",
                 3,
                 {0},
                 false,
                 {},
                 {}},
        ReadCase{"format3_take_back_of_an_earlier_step",
                 kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,1\n",
                 3,
                 {2},
                 false,
                 {kFormat3Rows + 2},
                 {},
                 "not the latest answer"},
        ReadCase{"format3_take_back_before_any_answer",
                 kFormat3Header + "# taken back,1\n" + kTimedRow1,
                 3,
                 {1},
                 false,
                 {kFormat3Rows},
                 {},
                 "not the latest answer"},
        ReadCase{"format3_take_back_after_the_end",
                 kFormat3Header + kTimedRow1 + kResetEnd + "# taken back,1\n",
                 3,
                 {1},
                 true,
                 {kFormat3Rows + 2},
                 {},
                 "outside the run"},
        ReadCase{"format3_take_back_without_a_step",
                 kFormat3Header + kTimedRow1 + "# taken back,one\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "not a step"},
        ReadCase{"format3_take_back_of_two_steps",
                 kFormat3Header + kTimedRow1 + "# taken back,1,2\n",
                 3,
                 {1},
                 false,
                 {kFormat3Rows + 1},
                 {},
                 "values instead of"},
        // A format-2 run continued by this program: its take-backs are read as in format 3.
        ReadCase{"format2_continued_with_a_take_back",
                 kFormat2Header + kRow1 + kRow2 + "# taken back,2\n",
                 2,
                 {1},
                 false,
                 {},
                 {}},
        ReadCase{"format1_continued_with_a_take_back_and_an_end",
                 kFormat1Header + kRow1 + "# taken back,1\n" + kRow1 + kStartEnd,
                 1,
                 {1},
                 true,
                 {},
                 {}},
        ReadCase{"no_column_row",
                 replaced(kFormat1Header, "step,", "stop,"),
                 1,
                 {},
                 false,
                 {5, 5},
                 {},
                 "column names"}),
    testing_support::CaseName());

// The first lower entries of method 1's guide table are negative: there a real interval lies
// above its estimate, and such a row is no damage.
TEST(ReadJournal, AnIntervalTheGuideTablesGiveIsNoDamageWhereverItLies) {
    const GuideTables tables;
    const double estimate = 37;
    const Interval interval = tables.interval(1, 1, estimate);
    ASSERT_GT(interval.lower, estimate);
    const std::string header =
        replaced(replaced(kFormat3Header, "# seed outputs,20,80", "# seed outputs,0,100"),
                 "# method,2,Threshold estimation in the range from 20% to 80% stimulator output",
                 "# method,1," + methodCaption(1));
    const Journal journal = parseJournal(header + "1,37,37,0,37," + numberText(interval.lower) +
                                         "," + numberText(interval.upper) + ",0,2310\n");
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_EQ(journal.answerCount(), 1u);
}

TEST(ReadJournal, AnEmptyTimeIsNoTime) {
    const Journal journal =
        parseJournal(kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,\n");
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    ASSERT_EQ(journal.answerCount(), 1u);
    EXPECT_FALSE(journal.lastRow()->elapsedMs.has_value());
}

TEST(ReadJournal, HeaderValuesAndRowNumbersAreReadExactly) {
    const Journal journal =
        parseJournal(kFormat2Header + kRow1 + kRow2 + kResetEnd + kRow1 + kStartEnd);
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_TRUE(journal.hasHeader);
    EXPECT_EQ(journal.format, 2);
    EXPECT_EQ(journal.programVersion, "1.0.0");
    EXPECT_EQ(journal.header.method, 2);
    EXPECT_EQ(journal.header.caption, methodCaption(2));
    EXPECT_EQ(journal.header.seeds.lower, 20);
    EXPECT_EQ(journal.header.seeds.upper, 80);
    EXPECT_EQ(journal.header.startedAt, (LocalDateTime{2026, 12, 13, 14, 30, 5}));
    EXPECT_EQ(journal.header.details.subject, "S014");
    EXPECT_EQ(journal.answerCount(), 3u);

    ASSERT_EQ(journal.segments.size(), 2u);
    const JournalRow& second = journal.segments[0].rows[1];
    EXPECT_EQ(second.line, kFormat2Rows + 1);
    EXPECT_EQ(second.step, 2);
    EXPECT_EQ(second.shownOutput, 41.718750000000004);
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
    EXPECT_EQ(journal.segments[1].end->why, "start");

    ASSERT_NE(journal.lastRow(), nullptr);
    EXPECT_EQ(journal.lastRow()->line, kFormat2Rows + 3);
    EXPECT_EQ(journal.allRows().size(), 3u);
    EXPECT_EQ(journal.allRows()[2].line, kFormat2Rows + 3);
}

TEST(ReadJournal, AFormat3FileGivesItsStartsOffsetAndEachAnswersTime) {
    const Journal journal = parseJournal(kFormat3Header + kTimedRow1 + kTimedRow2);
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    EXPECT_EQ(journal.format, 3);
    EXPECT_EQ(journal.header.startedAt, (LocalDateTime{2026, 12, 13, 14, 30, 5, 60}));
    ASSERT_EQ(journal.answerCount(), 2u);
    EXPECT_EQ(journal.allRows()[0].elapsedMs, 2310);
    EXPECT_EQ(journal.allRows()[1].elapsedMs, 5120);
    EXPECT_EQ(journal.allRows()[1].estimate, 45.25);

    const Journal west = parseJournal(replaced(kFormat3Header, "+01:00", "-05:30"));
    EXPECT_EQ(west.header.startedAt.utcOffsetMinutes, -330);
    EXPECT_FALSE(parseJournal(kFormat2Header + kRow1).allRows()[0].elapsedMs.has_value());
}

// The ranges the reader holds the bounds to are those the guide tables can give.
TEST(JournalColumns, EveryIntervalARunCanGiveLiesWithinTheBoundsRange) {
    const GuideTables tables;
    for (int method = kNoMethod; method <= kMethodCount; ++method) {
        for (int step = 1; step <= PestRun::kMaxSteps; ++step) {
            for (double estimate : {0.0, 0.5, 20.0, 49.75, 80.0, 100.0, 101.0}) {
                const Interval interval = tables.interval(method, step, estimate);
                EXPECT_GE(interval.lower, kLowestBound) << method << " " << step;
                EXPECT_LE(interval.upper, kHighestBound) << method << " " << step;
                EXPECT_LE(interval.lower, interval.upper) << method << " " << step;
            }
        }
    }
}

// The one table gives the writer's column line and the reader's columns for each format.
TEST(JournalColumns, EachFormatHasItsColumns) {
    EXPECT_EQ(journalColumnsLine(1),
              "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage");
    EXPECT_EQ(journalColumnsLine(2), journalColumnsLine(1));
    EXPECT_EQ(journalColumnsLine(3), journalColumnsLine(2) + ",time_ms");
    EXPECT_EQ(journalColumnCount(2), 8u);
    EXPECT_EQ(journalColumnCount(3), 9u);
    JournalRow row{.line = 0,
                   .step = 4,
                   .shownOutput = 41.75,
                   .recordedOutput = 42,
                   .response = 1,
                   .estimate = 45.25,
                   .interval = {39.1, 51.4},
                   .stage = 1,
                   .elapsedMs = 123456};
    EXPECT_EQ(journalRowText(row), "4,41.75,42,1,45.25,39.1,51.4,1,123456\n");
    const Journal read =
        parseJournal(kFormat3Header + "1,50,50,1,41.718750000000004,36.2,47.23,0,9\n" +
                     "2,41.718750000000004,42,0,45.25,39.1,51.4,0,10\n" +
                     "3,45.25,45,1,43.5,38,49,0,11\n" + journalRowText(row));
    ASSERT_FALSE(read.isDamaged()) << read.damage.front().reason;
    const JournalRow back = read.allRows().back();
    for (const JournalColumn& column : kJournalRowColumns)
        EXPECT_EQ(column.get(back), column.get(row)) << column.name;
}

TEST(ReadJournal, ATakeBackLeavesOutItsRowAndCountsTheAnswersThatStand) {
    const std::string retaken = "2,41.718750000000004,42,1,40.5,35,46,0,9000\n";
    const Journal journal =
        parseJournal(kFormat3Header + kTimedRow1 + kTimedRow2 + "# taken back,2\n" + retaken);
    ASSERT_FALSE(journal.isDamaged());
    ASSERT_EQ(journal.answerCount(), 2u);
    EXPECT_EQ(journal.answerLines, 2u);
    const JournalRow* last = journal.lastRow();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->line, kFormat3Rows + 3);
    EXPECT_EQ(last->response, 1);
    EXPECT_EQ(last->estimate, 40.5);
    EXPECT_EQ(last->elapsedMs, 9000);
    EXPECT_EQ(journal.allRows().front().line, kFormat3Rows);
}

TEST(ReadJournal, AFormat1FileHasNoDetailsAndNoEnd) {
    const Journal journal = parseJournal(kFormat1Header + kRow1);
    EXPECT_TRUE(journal.hasHeader);
    EXPECT_EQ(journal.format, 1);
    EXPECT_EQ(journal.header.details, RunDetails{});
    EXPECT_TRUE(journal.interrupted());
    EXPECT_EQ(journal.lastRow()->estimate, 41.718750000000004);
}

TEST(ReadJournal, AJournalWithoutAnswersHasNoLastRow) {
    EXPECT_EQ(parseJournal(kFormat2Header).lastRow(), nullptr);
    EXPECT_EQ(parseJournal("").lastRow(), nullptr);
    EXPECT_EQ(parseJournal(kFormat2Header).answerCount(), 0u);
}

TEST(ReadJournal, AHeaderWithDamageIsNotAWholeHeader) {
    EXPECT_FALSE(parseJournal(replaced(kFormat1Header, "20,80", "20,x")).hasHeader);
    EXPECT_FALSE(parseJournal(replaced(kFormat1Header, "14:30:05", "14:30")).hasHeader);
    EXPECT_TRUE(parseJournal(kFormat1Header + "x\n").hasHeader) << "damage among the rows";
}

TEST(ReadJournal, GarbageIsReportedOnlyUpToALimit) {
    std::string text = kFormat1Header;
    for (int i = 0; i < 5000; ++i)
        text += "x\n";
    const Journal journal = parseJournal(text);
    ASSERT_GT(journal.damage.size(), 1u);
    EXPECT_LE(journal.damage.size(), 101u);
    EXPECT_EQ(journal.damage.front().line, kFormat1Rows);
    EXPECT_NE(journal.damage.back().reason.find("more damaged lines"), std::string::npos);
}

// --- What the writer writes, the reader reads back the same ---

using JournalRoundTrip = testing_support::TemporaryFolderTest;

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

TEST_F(JournalRoundTrip, ARunWithAResetReadsBackExactly) {
    // Method 3 from a raw estimate of 50: unrounded outputs and long decimals.
    PestRun run;
    run.resetStepCount();
    run.start(35, 65, kRunSpread);
    RunJournal journal;
    const LocalDateTime started{2026, 12, 13, 14, 30, 5, 60};
    journal.begin(root, journalHeader(3, {35, 65}, started, testing_support::everyDetailSet()));
    std::vector<StepResult> before, after;
    for (char yn : std::string("ynnyynynyynnyny")) {
        before.push_back(*run.record(yn == 'y', 3));
        journal.append(journalRowOf(before.back(), 0));
    }
    journal.end({2026, 12, 13, 14, 41, 52}, JournalEndReason::reset);
    run.resetStepCount();
    run.resetBells();
    for (char yn : std::string("nyy")) {
        after.push_back(*run.record(yn == 'y', 3));
        journal.append(journalRowOf(after.back(), 0));
    }
    const fs::path file = journal.path();
    EXPECT_EQ(file.filename(), "S014_2026-12-13_143005.csv");

    Journal read = readJournalFile(file);
    ASSERT_FALSE(read.isDamaged())
        << read.damage.front().line << ": " << read.damage.front().reason;
    EXPECT_TRUE(read.interrupted()) << "answers after Reset, no end yet";
    EXPECT_EQ(read.programVersion, KORVANEL_VERSION);
    EXPECT_EQ(read.header.details, testing_support::everyDetailSet());
    EXPECT_EQ(read.header.method, 3);
    EXPECT_EQ(read.header.caption, methodCaption(3));
    EXPECT_EQ(read.header.seeds.lower, 35);
    EXPECT_EQ(read.header.startedAt, started);
    ASSERT_EQ(read.segments.size(), 2u);
    ASSERT_EQ(read.segments[0].rows.size(), before.size());
    ASSERT_EQ(read.segments[1].rows.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        expectRowIs(read.segments[0].rows[i], before[i]);
    for (std::size_t i = 0; i < after.size(); ++i)
        expectRowIs(read.segments[1].rows[i], after[i]);

    // The next START ends it.
    journal.begin(root, journalHeader(3, {35, 65}, {2026, 12, 13, 15, 0, 0}));
    read = readJournalFile(file);
    EXPECT_FALSE(read.isDamaged());
    EXPECT_TRUE(read.ended());
    EXPECT_EQ(read.segments.back().end->why, "start");
}

// --- Reading a file: only regular files, without waiting, and not too much ---

TEST_F(JournalRoundTrip, FilesThatAreNotJournalsGiveTheReasonAtLineZero) {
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
    EXPECT_EQ(reasonFor(root / "fifo.csv"), "0 Not a regular file");

    // A device that never ends.
    fs::create_symlink("/dev/zero", root / "zero.csv");
    EXPECT_EQ(reasonFor(root / "zero.csv"), "0 Not a regular file");
#endif

    // Larger than any journal (a sparse file: no disk is filled).
    { std::ofstream(root / "huge.csv") << kFormat1Header; }
    fs::resize_file(root / "huge.csv", kMaxJournalBytes + 1);
    EXPECT_EQ(reasonFor(root / "huge.csv"), "0 " + tooLargeReason(kMaxJournalBytes));
}

TEST_F(JournalRoundTrip, AFileOfTheLargestSizeIsRead) {
    std::string text = kFormat1Header + kRow1;
    text += std::string(kMaxJournalBytes - text.size() - 1, 'x') + "\n";
    { std::ofstream(root / "big.csv", std::ios::binary) << text; }
    const Journal journal = readJournalFile(root / "big.csv");
    ASSERT_EQ(journal.damage.size(), 1u);
    EXPECT_EQ(journal.damage[0].line, kFormat1Rows + 1);
    EXPECT_EQ(journal.answerCount(), 1u);
}

// The first damage's reason of readJournalFile(path) as an unprivileged user reads it.
std::string reasonForUnprivileged(const fs::path& path) {
    std::string whyNot;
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
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    {
        std::ofstream(root / "locked.csv", std::ios::binary) << kFormat1Header;
        std::ofstream(root / "open.csv", std::ios::binary) << kFormat1Header;
    }
    fs::permissions(root / "locked.csv", fs::perms::owner_write);
    fs::permissions(root / "open.csv", fs::perms::owner_read | fs::perms::others_read);
    EXPECT_EQ(reasonForUnprivileged(root / "locked.csv"), "Permission denied");
    EXPECT_EQ(reasonForUnprivileged(root / "open.csv"), "read") << "the check itself works";
}

}  // namespace
}  // namespace korvanel

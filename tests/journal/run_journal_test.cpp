/*
 * Checks the run journal, the CSV file that receives each answer of a PEST run as it is given.
 * Most tests drive a PestRun and a RunJournal side by side. begin names a file from the start time
 * and the subject, then writes the comment header and the column line. append writes one row per
 * StepResult, end writes an "# ended" line, and resume reopens a journal that was cut short. Each
 * file is read back with parseCsv through readJournal and compared field by field with the
 * StepResult that made each row. Other groups cover file names, the writer lock, failures that
 * keep answers waiting, decimal points under any locale, CSV quoting and the escaping of header
 * values.
 */
#include "journal/run_journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/methods.h"
#include "journal/journal_reader.h"
#include "platform/durable_file.h"
#include "run/pest_run.h"
#include "run/readouts.h"
#include "support/case_name.h"
#include "support/csv_records.h"
#include "support/file_faults.h"
#include "support/file_text.h"
#include "support/run_details_samples.h"
#include "support/temporary_folder.h"
#include "support/time_zone.h"

namespace korvanel {
namespace {

using testing_support::fileText;

namespace fs = std::filesystem;
using testing_support::CsvRecord;
using testing_support::everyDetailSet;
using testing_support::FileSizeLimit;
using testing_support::parseCsv;

// kStart has no UTC offset of its own, so the "# started" line takes the offset that the time zone
// gives that local time.
constexpr LocalDateTime kStart{2026, 12, 13, 14, 30, 5};
// The last field is an offset in minutes: 60 is written as +01:00 and -330 as -05:30.
constexpr LocalDateTime kStartWithOffset{2026, 12, 13, 14, 30, 5, 60};
// With no details set, the header has exactly five comment lines: program, format, method, seed
// outputs and started, in that order.
constexpr std::size_t kCommentLines = 5;
// This indexes JournalFile::comments; field [1] of that record is the method number.
constexpr std::size_t kMethodComment = 2;  // program, format, method, ...

// A fresh folder for each test, removed afterwards.
using JournalTest = testing_support::TemporaryFolderTest;

// A journal read back: its comment records, the column names, the rows and the end lines
// among them.
struct JournalFile {
    // Every record that starts with "#" before the column line.
    std::vector<CsvRecord> comments;
    // The first record without a leading "#", or empty when the file holds only comments.
    CsvRecord columns;
    // Rows after the column line that do not start with "#".
    std::vector<CsvRecord> rows;
    // The "# ended" records, kept apart so that rows[i] is always the i-th answer whatever end
    // lines lie between.
    std::vector<CsvRecord> ends;
};

// A file that is not complete CSV fails the test. An empty JournalFile is then returned, so the
// caller's size assertions fail instead of indexing into nothing.
JournalFile readJournal(const fs::path& path) {
    JournalFile file;
    const auto records = parseCsv(fileText(path));
    EXPECT_TRUE(records.has_value()) << "not complete CSV: " << path;
    if (!records) return file;
    std::size_t i = 0;
    // Comments end at the first record without "#". Any "#" record met later is an end line, not a
    // header line.
    while (i < records->size() && (*records)[i].front().starts_with("#")) {
        file.comments.push_back((*records)[i++]);
    }
    // The record right after the comments is taken as the column names without being checked. The
    // tests compare it where it matters.
    if (i < records->size()) file.columns = (*records)[i++];
    for (; i < records->size(); ++i) {
        const CsvRecord& record = (*records)[i];
        (record.front().starts_with("#") ? file.ends : file.rows).push_back(record);
    }
    return file;
}

// A field read as a number of type T the way C reads it, whatever the locale; a field that
// is not wholly such a number fails the test.
template <class T>
T fieldAs(const std::string& text) {
    // Starting at 0 means a field that fails to parse yields 0 after the failure is recorded, so
    // the caller can go on comparing.
    T value = 0;
    // from_chars ignores every locale and takes no leading blank or '+'. Requiring ptr to reach
    // the end rejects a field that has only a number at its front: "47,5" would parse as 47 with
    // ptr left at the comma.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size())
        << "not a number of the column's kind: \"" << text << "\"";
    return value;
}

// Used for the columns that hold real numbers: outputs, estimate and bounds.
double numberField(const std::string& text) {
    return fieldAs<double>(text);
}
// Used for step, response and stage, where "1.0" fails the test because parsing stops at the '.'.
int integerField(const std::string& text) {
    return fieldAs<int>(text);
}

// The row of `step` must hold its numbers exactly, and give its history line back.
void expectRowOf(const CsvRecord& row, const StepResult& step) {
    // The column count comes from the format, nine for format 3. time_ms (row[8]) is left
    // unchecked here because each caller picks its own time.
    ASSERT_EQ(row.size(), journalColumnCount(kJournalFormat));
    EXPECT_EQ(integerField(row[0]), step.step);
    // Exact equality on doubles: the journal must write enough digits for each value to read back
    // as the same double.
    EXPECT_EQ(numberField(row[1]), step.shownOutput);
    EXPECT_EQ(numberField(row[2]), step.recordedOutput);
    EXPECT_EQ(integerField(row[3]), step.response);
    EXPECT_EQ(numberField(row[4]), step.estimate);
    EXPECT_EQ(numberField(row[5]), step.interval.lower);
    EXPECT_EQ(numberField(row[6]), step.interval.upper);
    EXPECT_EQ(integerField(row[7]), step.cue.stage);
    // Building the history line from the row's own fields proves the row alone holds everything
    // the on-screen history shows for that answer.
    EXPECT_EQ(historyLine(integerField(row[0]), numberField(row[1]), integerField(row[3]),
                          {numberField(row[5]), numberField(row[6])}),
              step.historyLine);
}

// Resets the step count, then starts from the two seed outputs with the program's kRunSpread, as a
// START of the window does.
PestRun startedRun(SeedRange seeds) {
    PestRun run;
    run.resetStepCount();
    run.start(seeds.lower, seeds.upper, kRunSpread);
    return run;
}

// 'y' records response 1 and any other character records 0. An answer that yields no step fails
// the test, and a default StepResult is returned so the caller is not left without a value.
StepResult answer(PestRun& run, int method, char yn) {
    const auto step = run.record(yn == 'y' ? 1 : 0, method);
    EXPECT_TRUE(step.has_value());
    return step.value_or(StepResult{});
}

// Gives the answers ('y' MEP, 'n' none) one by one, each journalled as the window does.
std::vector<StepResult> answerAll(PestRun& run, RunJournal& journal, int method,
                                  const std::string& answers) {
    // Every row gets time 0, since the tests that use this helper do not check time_ms.
    std::vector<StepResult> steps;
    for (char yn : answers) {
        steps.push_back(answer(run, method, yn));
        // Each row is appended right after its answer, in answer order, which is what later
        // comparisons by index rely on.
        journal.append(journalRowOf(steps.back(), 0));
    }
    return steps;
}

// --- A run's journal mirrors its history, answer by answer ---

struct RunCase {
    // Printed by PrintTo, so a failing case is reported by this name and not as raw bytes.
    std::string name;
    int method;
    SeedRange seeds;
    std::string answers;
    friend void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }
};

// Takes its temporary folder from JournalTest and its case from the parameter.
class JournalOfRun : public JournalTest, public testing::WithParamInterface<RunCase> {};

// Reads the whole file back after every single answer, so a row written late or written in pieces
// fails at the answer that caused it.
TEST_P(JournalOfRun, HoldsEveryAnswerOfTheHistoryAfterEachOne) {
    const RunCase& c = GetParam();
    // The run and the journal start from the same seeds, as the window starts them together.
    PestRun run = startedRun(c.seeds);
    RunJournal journal;
    // root/"runs" does not exist yet, so begin must create it.
    journal.begin(root / "runs", journalHeader(c.method, c.seeds, kStart));
    ASSERT_TRUE(journal.isWriting());
    // Taking the message also clears it, so the check at the end of the test sees only failures
    // that came during the answers.
    ASSERT_FALSE(journal.takeFailureMessage().has_value());

    std::vector<StepResult> steps;
    // Prepending each new line keeps the newest first, matching the order rebuilt from the file
    // below.
    std::string historyText;  // what the history shows: newest line first
    for (char yn : c.answers) {
        steps.push_back(answer(run, c.method, yn));
        journal.append(journalRowOf(steps.back(), 0));
        historyText = steps.back().historyLine + historyText;

        // Read back at once: every answer so far, in order, and nothing half written.
        const std::string text = fileText(journal.path());
        // A journal that always ends with a line feed never holds a row in the middle of being
        // written.
        ASSERT_TRUE(text.ends_with("\n"));
        const JournalFile file = readJournal(journal.path());
        // No details are passed to journalHeader, so exactly the five base comment lines are
        // expected.
        ASSERT_EQ(file.comments.size(), kCommentLines);
        ASSERT_EQ(file.rows.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            expectRowOf(file.rows[i], steps[i]);
        }
    }

    // The history read from the journal, newest first, is the history on screen.
    std::string rebuilt;
    // Walks the rows oldest first and prepends each line, which yields newest first.
    for (const CsvRecord& row : readJournal(journal.path()).rows) {
        rebuilt = historyLine(integerField(row[0]), numberField(row[1]), integerField(row[3]),
                              {numberField(row[5]), numberField(row[6])}) +
                  rebuilt;
    }
    EXPECT_EQ(rebuilt, historyText);
    // No answer of a normal run may leave a message for the operator.
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
}

// clang-format off
const RunCase kRunCases[] = {
    {.name = "method1_thirty_answers", .method = 1, .seeds = {0, 100},
     .answers = "nyynnyynynyynnynyyynnynynyynny"},
    {.name = "method2_nyny", .method = 2, .seeds = {20, 80}, .answers = "nyny"},
    {.name = "method3_from_50", .method = 3, .seeds = {35, 65}, .answers = "ynnyynynyynnyny"},
    {.name = "method4_from_50", .method = 4, .seeds = {40, 60}, .answers = "yyyyynnnnnnyny"},
    {.name = "no_method_selected", .method = kNoMethod, .seeds = {20, 80}, .answers = "yny"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Methods, JournalOfRun, testing::ValuesIn(kRunCases),
                         testing_support::CaseName());

// Nineteen alternating answers give rows 0 to 18. The stage column starts at "0" on the first row.
TEST_F(JournalTest, RowsHoldTheUnroundedOutputAndTheStageReached) {
    // Method 3 from a raw estimate of 50: the first output is 49.75, the log holds 50.
    PestRun run = startedRun({35, 65});
    RunJournal journal;
    // The folder is root itself, which already exists.
    journal.begin(root, journalHeader(3, {35, 65}, kStart));
    const std::vector<StepResult> steps = answerAll(run, journal, 3, "ynynynynynynynynyny");
    const JournalFile file = readJournal(journal.path());
    ASSERT_EQ(file.rows.size(), steps.size());
    EXPECT_EQ(file.rows[0][1], "49.75");
    // Both columns come from the first StepResult. The shown output keeps its decimals while the
    // recorded output is whole.
    EXPECT_EQ(file.rows[0][2], "50");
    EXPECT_EQ(file.rows[0][7], "0");
    // Method 3 reaches its third stage only after step 28; its first after step 9.
    EXPECT_EQ(file.rows[8][7], "0");
    EXPECT_EQ(file.rows[9][7], "1");
    EXPECT_EQ(file.rows[14][7], "2");
}

// The step count restarts but the journal is not ended, so new rows go into the same file after
// the old ones.
TEST_F(JournalTest, AnswersAfterResetGoOnIntoTheSameRunsFile) {
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    std::vector<StepResult> steps = answerAll(run, journal, 2, "nyny");
    const fs::path file = journal.path();
    // Reset: the display is cleared, the trial log goes on, steps count from 1 again.
    run.resetStepCount();
    run.resetBells();
    for (const StepResult& step : answerAll(run, journal, 2, "yn"))
        steps.push_back(step);
    // The path stays the same across a reset, and root still holds only this one file.
    EXPECT_EQ(journal.path(), file);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    const JournalFile read = readJournal(file);
    ASSERT_EQ(read.rows.size(), 6u);
    // The rows after the reset carry step numbers 1 and 2 again. Only their position in the file
    // tells them apart from the first run's rows 1 and 2.
    EXPECT_EQ(read.rows[4][0], "1");
    EXPECT_EQ(read.rows[5][0], "2");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        expectRowOf(read.rows[i], steps[i]);
    }
}

// append before any begin has no file to write into. The test expects no file, no path and no
// message.
TEST_F(JournalTest, NothingIsWrittenBeforeTheFirstStart) {
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.append(journalRowOf(answer(run, 2, 'y'), 0));
    EXPECT_FALSE(journal.isWriting());
    EXPECT_TRUE(journal.path().empty());
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
    EXPECT_TRUE(fs::is_empty(root));
}

// --- The file: where, under which name, and its opening lines ---

TEST_F(JournalTest, OpensWithCommentsOnTheRunAndTheColumnNames) {
    RunJournal journal;
    // Three levels that do not exist yet. begin makes them all.
    const fs::path folder = root / "data" / "korvanel" / "runs";  // created with its parents
    journal.begin(folder, journalHeader(3, {34.75, 64.75}, kStartWithOffset));
    ASSERT_TRUE(journal.isWriting());
    // The file name holds the start date and time but not the UTC offset: the offset appears only
    // in the started line.
    EXPECT_EQ(journal.path(), folder / "2026-12-13_143005.csv");
    // The whole file right after begin: five comment lines, then the nine column names, with no
    // row yet. The seed outputs keep their decimals.
    EXPECT_EQ(fileText(journal.path()),
              std::string("# program,Korvanel,") + KORVANEL_VERSION + "\n" + "# format,3\n" +
                  "# method,3," + methodCaption(3) + "\n" +
                  "# seed outputs,34.75,64.75\n"
                  "# started,2026-12-13 14:30:05+01:00\n"
                  "step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,"
                  "stage,time_ms\n");
    const JournalFile file = readJournal(journal.path());
    EXPECT_EQ(file.columns.size(), 9u);
    EXPECT_TRUE(file.rows.empty());
}

// The start is written with its UTC offset, and each row with the time of its answer.
TEST_F(JournalTest, TheStartHasItsUtcOffsetAndEachRowItsTime) {
    // Skipped where the process cannot be put into a named time zone.
    if (const auto why = testing_support::TimeZone::whyUnavailable()) GTEST_SKIP() << *why;
    // In December this zone is one hour ahead of UTC, which is where the +01:00 expected for
    // kStart comes from.
    const testing_support::TimeZone berlin("Europe/Berlin");
    struct Case {
        LocalDateTime start;
        std::string line;
    };
    for (const Case& c :
         {Case{{2026, 12, 13, 14, 30, 5, 60}, "# started,2026-12-13 14:30:05+01:00"},
          Case{{2026, 12, 13, 14, 30, 5, -330}, "# started,2026-12-13 14:30:05-05:30"},
          Case{{2026, 12, 13, 14, 30, 5, 0}, "# started,2026-12-13 14:30:05+00:00"},
          // Without an offset of its own: the one the time zone gives that local time.
          Case{kStart, "# started,2026-12-13 14:30:05+01:00"}}) {
        // Each case writes into its own folder, named after its offset or 9999 when it has none,
        // so the cases' journals never share a folder.
        const fs::path folder = root / std::to_string(c.start.utcOffsetMinutes.value_or(9999));
        RunJournal journal;
        journal.begin(folder, journalHeader(2, {20, 80}, c.start));
        PestRun run = startedRun({20, 80});
        // time_ms is written exactly as given. 61'000'123 must appear as "61000123", with no
        // grouping and no exponent.
        journal.append(journalRowOf(answer(run, 2, 'y'), 2310));
        journal.append(journalRowOf(answer(run, 2, 'n'), 61'000'123));
        const std::string text = fileText(journal.path());
        EXPECT_NE(text.find(c.line + "\n"), std::string::npos) << text;
        const JournalFile file = readJournal(journal.path());
        ASSERT_EQ(file.rows.size(), 2u);
        EXPECT_EQ(file.columns.back(), "time_ms");
        EXPECT_EQ(file.rows[0].back(), "2310");
        EXPECT_EQ(file.rows[1].back(), "61000123");
    }
}

// One expected file stem for one start time.
struct StemCase {
    std::string name;
    LocalDateTime time;
    std::string stem;
    friend void PrintTo(const StemCase& c, std::ostream* out) { *out << c.name; }
};

class JournalFileStem : public testing::TestWithParam<StemCase> {};

// Every field is zero-padded to a fixed width, so sorting the names as text sorts them by time.
// For example 2 January 03:04:05 gives "2027-01-02_030405".
TEST_P(JournalFileStem, NamesTheFileByTheStartTimeSortably) {
    EXPECT_EQ(journalFileStem(GetParam().time), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(
    Times, JournalFileStem,
    testing::Values(StemCase{"afternoon", {2026, 12, 13, 14, 30, 5}, "2026-12-13_143005"},
                    StemCase{"single_digits", {2027, 1, 2, 3, 4, 5}, "2027-01-02_030405"},
                    StemCase{"midnight", {2026, 6, 30, 0, 0, 0}, "2026-06-30_000000"},
                    StemCase{"last_second", {2026, 12, 31, 23, 59, 59}, "2026-12-31_235959"}),
    testing_support::CaseName());

// Checks only ranges. A second of 60 is allowed for a leap second.
TEST(LocalNow, IsAPlausibleWallClockTime) {
    const LocalDateTime now = localNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
}

// Three journals begun in the same second by separate RunJournal objects. Each later one takes the
// next free suffix, "_2" then "_3".
TEST_F(JournalTest, RunsStartedInTheSameSecondGetFilesOfTheirOwn) {
    PestRun run = startedRun({20, 80});
    RunJournal first, second, third;
    first.begin(root, journalHeader(2, {20, 80}, kStart));
    second.begin(root, journalHeader(1, {0, 100}, kStart));
    third.begin(root, journalHeader(2, {20, 80}, kStart));
    EXPECT_EQ(first.path(), root / "2026-12-13_143005.csv");
    EXPECT_EQ(second.path(), root / "2026-12-13_143005_2.csv");
    EXPECT_EQ(third.path(), root / "2026-12-13_143005_3.csv");

    // Both answers come from one run. Each journal writes what it is given, and the rows land only
    // in that journal's own file.
    const StepResult a = answer(run, 2, 'n');
    const StepResult b = answer(run, 2, 'y');
    first.append(journalRowOf(a, 0));
    second.append(journalRowOf(b, 0));
    ASSERT_EQ(readJournal(first.path()).rows.size(), 1u);
    ASSERT_EQ(readJournal(second.path()).rows.size(), 1u);
    expectRowOf(readJournal(first.path()).rows[0], a);
    expectRowOf(readJournal(second.path()).rows[0], b);
    EXPECT_TRUE(readJournal(third.path()).rows.empty());
    // The second journal's header names method 1, the method passed to its own begin.
    EXPECT_EQ(readJournal(second.path()).comments[kMethodComment][1], "1");

    // The next START of the same window in that second starts a fourth file.
    first.begin(root, journalHeader(2, {20, 80}, kStart));
    EXPECT_EQ(first.path(), root / "2026-12-13_143005_4.csv");
    EXPECT_EQ(readJournal(root / "2026-12-13_143005.csv").rows.size(), 1u);
    // The end line has no UTC offset because kStart has none.
    EXPECT_EQ(readJournal(root / "2026-12-13_143005.csv").ends,
              (std::vector<CsvRecord>{{"# ended", "2026-12-13 14:30:05", "start"}}));
}

// --- Failures: the run goes on, the operator is told once ---

struct BlockedFolderCase {
    // One way for the journal folder to be unusable.
    std::string name;
    std::string fileAt;  // a regular file put here, below the test folder
    std::string folder;  // the journal folder asked for, below the test folder
    std::string reason;
    friend void PrintTo(const BlockedFolderCase& c, std::ostream* out) { *out << c.name; }
};

// Combines the temporary folder with a blocked-path case.
class UnwritableFolder : public JournalTest,
                         public testing::WithParamInterface<BlockedFolderCase> {};

// A regular file stands at the folder's place or somewhere on its path, so the folder cannot be
// made.
TEST_P(UnwritableFolder, GivesOneMessageAndTheRunGoesOn) {
    const BlockedFolderCase& c = GetParam();
    // Written in binary, so the file's exact bytes can be compared at the end.
    std::ofstream(root / c.fileAt, std::ios::binary) << "not a folder\n";
    const fs::path folder = root / c.folder;
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(folder, journalHeader(2, {20, 80}, kStart));

    EXPECT_FALSE(journal.isWriting());
    EXPECT_TRUE(journal.path().empty());
    // The failure names the folder that was asked for, since no file name was reached.
    ASSERT_TRUE(journal.failure().has_value());
    EXPECT_EQ(journal.failure()->path, folder);
    EXPECT_EQ(journal.failure()->reason, c.reason);
    const auto message = journal.takeFailureMessage();
    ASSERT_TRUE(message.has_value());
    // The operator's message carries both the path and the system's reason text.
    EXPECT_NE(message->find(folder.string()), std::string::npos) << *message;
    EXPECT_NE(message->find(c.reason), std::string::npos) << *message;

    // The answers go on and are kept; the journal says nothing more this run.
    for (char yn : std::string("nynyy")) {
        const StepResult step = answer(run, 2, yn);
        journal.append(journalRowOf(step, 0));
        EXPECT_FALSE(journal.takeFailureMessage().has_value());
    }
    // The run itself is untouched by the failure: all five answers count as steps.
    EXPECT_EQ(run.stepnum, 5);
    EXPECT_EQ(journal.answersBehind(), 5u);
    // The blocking file keeps its content, so nothing was written in its place.
    EXPECT_EQ(fileText(root / c.fileAt), "not a folder\n");

    // The next run into the same folder fails again and says so again, once, after a word on
    // the answers the previous run's journal lacks.
    journal.begin(folder, journalHeader(2, {20, 80}, kStart));
    const auto again = journal.takeFailureMessage();
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->find("missing its last 5 answers"), std::string::npos) << *again;
    // Taking the message clears it.
    EXPECT_FALSE(journal.takeFailureMessage().has_value());

    // A run into a folder that works is journalled and brings no message.
    journal.begin(root / "good", journalHeader(2, {20, 80}, kStart));
    EXPECT_TRUE(journal.isWriting());
    EXPECT_FALSE(journal.failure().has_value());
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
}

// clang-format off
const BlockedFolderCase kBlockedFolderCases[] = {
    {.name = "parent_is_a_file", .fileAt = "data", .folder = "data/runs",
     .reason = "Not a directory"},
    {.name = "grandparent_is_a_file", .fileAt = "data", .folder = "data/korvanel/runs",
     .reason = "Not a directory"},
    {.name = "folder_is_a_file", .fileAt = "runs", .folder = "runs", .reason = "Not a directory"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder, testing::ValuesIn(kBlockedFolderCases),
                         testing_support::CaseName());

// FileSizeLimit makes any write beyond the given size fail, so rows cannot be written until the
// limit ends with its scope.
TEST_F(JournalTest, AnswersThatCannotBeWrittenAreKeptAndWrittenAtTheNextAnswer) {
    // Skipped where no such limit can be set.
    if (const auto why = FileSizeLimit::whyUnavailable()) GTEST_SKIP() << *why;
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    std::vector<StepResult> steps = answerAll(run, journal, 2, "ny");
    const fs::path file = journal.path();
    const std::string before = fileText(file);
    {
        // Room for a few bytes more, not for a whole row: the row is cut short mid-write.
        FileSizeLimit limit(before.size() + 5);
        for (char yn : std::string("nyy")) {
            steps.push_back(answer(run, 2, yn));
            journal.append(journalRowOf(steps.back(), 0));
        }
    }
    // The three rows that failed are held by the journal and counted, not dropped.
    EXPECT_TRUE(journal.isBehind());
    EXPECT_EQ(journal.answersBehind(), 3u);
    ASSERT_TRUE(journal.failure().has_value());
    EXPECT_EQ(journal.failure()->path, file);
    // The reason is the system's text for EFBIG, the error given for a write past the size limit.
    EXPECT_EQ(journal.failure()->reason, std::system_category().message(EFBIG));
    // The few bytes that did fit were taken back: the file is byte for byte as it was before.
    EXPECT_EQ(fileText(file), before) << "no half row is left behind";
    const auto message = journal.takeFailureMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
    EXPECT_NE(message->find("The 3 answers that are not in the file yet are kept"),
              std::string::npos)
        << *message;
    // A second take while still behind gives nothing.
    EXPECT_FALSE(journal.takeFailureMessage().has_value()) << "once while it is behind";
    // missingMessage is asked separately and gives the waiting count together with the file's
    // path.
    const auto missing = journal.missingMessage();
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("3 answers"), std::string::npos) << *missing;
    EXPECT_NE(missing->find(file.string()), std::string::npos) << *missing;

    // Writing works again: the next answer brings the three waiting ones with it, in order.
    steps.push_back(answer(run, 2, 'n'));
    journal.append(journalRowOf(steps.back(), 0));
    EXPECT_FALSE(journal.isBehind());
    EXPECT_FALSE(journal.missingMessage().has_value());
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
    const JournalFile read = readJournal(file);
    ASSERT_EQ(read.rows.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        expectRowOf(read.rows[i], steps[i]);
    // readJournalFile, the program's own reader, finds the result whole.
    EXPECT_FALSE(readJournalFile(file).isDamaged());
}

// Reset and Quit write what waits, with their end lines, as soon as they can; a journal still
// behind at Quit says how many answers it lacks.
TEST_F(JournalTest, ResetWritesTheWaitingAnswersAndQuitSaysWhatIsMissing) {
    // Needs FileSizeLimit as the test above does.
    if (const auto why = FileSizeLimit::whyUnavailable()) GTEST_SKIP() << *why;
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    answerAll(run, journal, 2, "ny");
    const fs::path file = journal.path();
    const std::size_t size = fileText(file).size();
    {
        // The limit equals the current size, so not one more byte fits and both "y" answers wait.
        FileSizeLimit limit(size);
        answerAll(run, journal, 2, "yy");
    }
    // end runs after the limit is gone, so it writes the two waiting rows before its end line: 4
    // answers and an ended file.
    journal.end({2026, 12, 13, 14, 41, 52}, JournalEndReason::reset);
    EXPECT_FALSE(journal.isBehind());
    Journal read = readJournalFile(file);
    EXPECT_EQ(read.answerCount(), 4u);
    EXPECT_TRUE(read.ended());

    // After Reset: answers, then a Quit while nothing can be written.
    run.resetStepCount();
    answerAll(run, journal, 2, "n");
    {
        // This time the Quit itself comes while nothing can be written.
        FileSizeLimit limit(fileText(file).size());
        answerAll(run, journal, 2, "yn");
        journal.end({2026, 12, 13, 14, 50, 0}, JournalEndReason::quit);
    }
    // Quit leaves the journal behind: of the three answers after the reset, only one reached the
    // file.
    EXPECT_TRUE(journal.isBehind());
    const auto missing = journal.missingMessage();
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("missing its last 2 answers"), std::string::npos) << *missing;
    read = readJournalFile(file);
    // The file holds 4 + 1 answers and no end line for the second part.
    EXPECT_EQ(read.answerCount(), 5u);
    EXPECT_FALSE(read.ended());

    // Had the program gone on, the next START, with room again, writes what waited first.
    journal.begin(root, journalHeader(2, {20, 80}, {2026, 12, 13, 14, 55, 0}));
    read = readJournalFile(file);
    EXPECT_EQ(read.answerCount(), 7u);
    EXPECT_TRUE(read.ended());
    EXPECT_FALSE(read.isDamaged());
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
}

// A full disk at START: no journal is left without its header, the operator is told once, the
// run goes on, and the journal is written whole once there is room again.
TEST_F(JournalTest, AFullDiskAtStartLeavesNoFileUntilThereIsRoom) {
    // Nothing is written before the SmallDisk exists, so the test can skip cleanly.
    const fs::path disk = root / "disk";
    fs::create_directory(disk);
    // A disk of 64 * 1024 bytes at that folder. The test is skipped where none can be made.
    const testing_support::SmallDisk small(disk, 64 * 1024);
    if (small.whyNot()) {
        GTEST_SKIP() << *small.whyNot();
    }
    fs::create_directory(disk / "runs");
    // The filler takes the free space. Its result is asserted only after the answers, so the
    // journal code runs either way.
    const bool filled = testing_support::fillDisk(disk / "filler", 0);
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(disk / "runs", journalHeader(2, {20, 80}, kStart));
    std::vector<StepResult> steps = answerAll(run, journal, 2, "nyny");
    ASSERT_TRUE(filled);

    // Not even a header is left: begin makes no file it cannot write whole.
    EXPECT_TRUE(fs::is_empty(disk / "runs")) << "no journal without its header";
    EXPECT_FALSE(journal.isWriting());
    EXPECT_TRUE(journal.path().empty());
    ASSERT_TRUE(journal.failure().has_value());
    // The failure names the file the journal would have had, not the folder.
    EXPECT_EQ(journal.failure()->path, disk / "runs" / "2026-12-13_143005.csv");
    EXPECT_EQ(journal.failure()->reason, std::system_category().message(ENOSPC));
    EXPECT_TRUE(journal.takeFailureMessage().has_value());
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
    EXPECT_EQ(run.stepnum, 4);
    // Every answer made while the disk was full waits in the journal.
    EXPECT_EQ(journal.answersBehind(), 4u);

    // Freeing the filler gives room again. The next append then makes the file under the same
    // name, with its header and all five rows.
    fs::remove(disk / "filler");
    steps.push_back(answer(run, 2, 'y'));
    journal.append(journalRowOf(steps.back(), 0));
    EXPECT_FALSE(journal.isBehind());
    EXPECT_EQ(journal.path(), disk / "runs" / "2026-12-13_143005.csv");
    const JournalFile read = readJournal(journal.path());
    ASSERT_EQ(read.rows.size(), 5u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        expectRowOf(read.rows[i], steps[i]);
}

// With no folder for the journals at all the run goes on without one, and says so once.
TEST_F(JournalTest, NoDataFolderIsToldOncePerRunAndTheRunGoesOn) {
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    // An empty folder path means no data folder could be found.
    journal.begin(fs::path(), journalHeader(2, {20, 80}, kStart));
    EXPECT_FALSE(journal.isWriting());
    EXPECT_TRUE(journal.path().empty());
    const auto message = journal.takeFailureMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(kNoDataFolderReason), std::string::npos) << *message;
    // The message has no "Path:" line, since there is no path to name.
    EXPECT_EQ(message->find("Path:"), std::string::npos) << "no path to name: " << *message;
    for (char yn : std::string("nyny")) {
        journal.append(journalRowOf(answer(run, 2, yn), 0));
        EXPECT_FALSE(journal.takeFailureMessage().has_value());
    }
    EXPECT_EQ(run.stepnum, 4);
    // Each new begin without a folder tells once again.
    journal.begin(fs::path(), journalHeader(2, {20, 80}, kStart));
    EXPECT_TRUE(journal.takeFailureMessage().has_value()) << "once per run";
}

// --- Where the journals go ---

struct FolderCase {
    // The folder the journals should go to, given these two environment values.
    std::string name;
    // A null pointer stands for an unset variable, and the empty string for one set to nothing.
    const char* xdgDataHome;
    const char* home;
    std::string folder;  // empty: no folder
};

// Prints the case name, as the other PrintTo functions do.
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class JournalFolder : public testing::TestWithParam<FolderCase> {};

// The cases show the rule. An absolute XDG_DATA_HOME that is not "/" gives that folder plus
// korvanel/runs, with a trailing slash dropped. Otherwise an absolute HOME that is not a root
// folder gives .local/share/korvanel/runs under it. Anything else gives an empty path.
TEST_P(JournalFolder, IsTheUsersDataFolderAndNeverTheRootFolder) {
#if defined(_WIN32)
    GTEST_SKIP() << "the folders of XDG_DATA_HOME and HOME are the POSIX rule: Windows takes "
                    "the local application data folder (platform_test checks it)";
#endif
    const FolderCase& c = GetParam();
    EXPECT_EQ(journalFolder(c.xdgDataHome, c.home), fs::path(c.folder));
}

// clang-format off
const FolderCase kFolderCases[] = {
    {.name = "data_home_set", .xdgDataHome = "/home/op/data", .home = "/home/op",
     .folder = "/home/op/data/korvanel/runs"},
    {.name = "data_home_with_a_slash_at_the_end", .xdgDataHome = "/data/", .home = "/home/op",
     .folder = "/data/korvanel/runs"},
    {.name = "home_only", .xdgDataHome = nullptr, .home = "/home/op",
     .folder = "/home/op/.local/share/korvanel/runs"},
    {.name = "empty_data_home", .xdgDataHome = "", .home = "/home/op",
     .folder = "/home/op/.local/share/korvanel/runs"},
    {.name = "relative_data_home", .xdgDataHome = "data", .home = "/home/op",
     .folder = "/home/op/.local/share/korvanel/runs"},
    {.name = "neither_set", .xdgDataHome = nullptr, .home = nullptr, .folder = ""},
    {.name = "both_empty", .xdgDataHome = "", .home = "", .folder = ""},
    {.name = "home_is_the_root_folder", .xdgDataHome = nullptr, .home = "/", .folder = ""},
    {.name = "home_is_two_slashes", .xdgDataHome = nullptr, .home = "//", .folder = ""},
    {.name = "data_home_is_the_root_folder", .xdgDataHome = "/", .home = nullptr, .folder = ""},
    {.name = "relative_home", .xdgDataHome = nullptr, .home = "op", .folder = ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Environment, JournalFolder, testing::ValuesIn(kFolderCases),
                         testing_support::CaseName());

// Killing the child with SIGKILL gives it no chance to close, flush or unlock anything. Every row
// must therefore be in the file as soon as append returns, and the lock must go with the process.
TEST_F(JournalTest, AKilledProcessLeavesEveryAnswerItMadeAndNoLock) {
#if defined(_WIN32)
    GTEST_SKIP() << "the process to kill is made with fork, which Windows lacks";
#else
    const std::string answers = "nynyynny";
    // The pipe lets the child tell the parent that all its answers are written, before the parent
    // looks at the file.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child: it writes the whole run and then waits, journal still open.
    if (child == 0) {
        ::close(ready[0]);
        PestRun run = startedRun({20, 80});
        RunJournal journal;
        journal.begin(root, journalHeader(2, {20, 80}, kStart));
        answerAll(run, journal, 2, answers);
        const char done = journal.isWriting() ? 'y' : 'n';
        // _exit leaves without running the exit handlers the child copied from the test process.
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        for (;;)
            ::pause();  // killed here, with the journal still open
    }
    ::close(ready[1]);
    char done = 0;
    // The parent blocks here until the child has written its one byte.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    const fs::path journal = root / "2026-12-13_143005.csv";
    // Checked while the child is still alive, then compared only after the child has been reaped.
    const bool lockedWhileAlive = isLockedByAWriter(journal);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from SIGKILL and not left some other way.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(done, 'y');
    // The run's lock held while the process lived, and went with it.
    EXPECT_TRUE(lockedWhileAlive);
    EXPECT_FALSE(isLockedByAWriter(journal));

    // A fresh run fed the same answers from the same seeds gives the StepResults the child's run
    // gave, so the parent can check each row without the child's objects.
    PestRun again = startedRun({20, 80});
    const JournalFile file = readJournal(journal);
    ASSERT_EQ(file.rows.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        expectRowOf(file.rows[i], answer(again, 2, answers[i]));
    }
#endif
}

// --- The lock: a journal being written is locked, from its START to its end line ---

TEST_F(JournalTest, TheLockIsHeldWhileTheRunIsUnderWayAndAfterResetWhileAnswered) {
    // The lock lasts from begin until an end line. An answer after Reset takes it again.
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    const fs::path file = journal.path();
    EXPECT_TRUE(isLockedByAWriter(file)) << "from START";
    answerAll(run, journal, 2, "ny");
    EXPECT_TRUE(isLockedByAWriter(file));
    journal.end({2026, 12, 13, 14, 41, 52}, JournalEndReason::reset);
    // end releases the lock, though the journal stays open for answers after Reset.
    EXPECT_FALSE(isLockedByAWriter(file)) << "released with the end line";
    answerAll(run, journal, 2, "y");
    EXPECT_TRUE(isLockedByAWriter(file)) << "an answer after Reset goes on in it";
    journal.end({2026, 12, 13, 14, 50, 0}, JournalEndReason::quit);
    EXPECT_FALSE(isLockedByAWriter(file)) << "released at Quit";

    // The next START releases the previous file and locks its own.
    journal.begin(root, journalHeader(2, {20, 80}, {2026, 12, 13, 14, 50, 0}));
    // A new begin releases the old file's lock and locks the new file.
    EXPECT_FALSE(isLockedByAWriter(file));
    EXPECT_TRUE(isLockedByAWriter(journal.path()));

    // Nobody else writes a locked journal: resuming it is refused.
    RunJournal other;
    // resume of a file that another RunJournal holds locked fails with kJournalInUseReason and
    // leaves that lock in place.
    other.resume(journal.path());
    EXPECT_FALSE(other.isWriting());
    ASSERT_TRUE(other.failure().has_value());
    EXPECT_EQ(other.failure()->reason, kJournalInUseReason);
    EXPECT_TRUE(isLockedByAWriter(journal.path()));
}

// Destroying a RunJournal without an end line releases its lock. resume then takes the lock until
// end.
TEST_F(JournalTest, ResumingAJournalLocksItUntilItsEnd) {
    PestRun run = startedRun({20, 80});
    fs::path file;
    {
        RunJournal first;
        first.begin(root, journalHeader(2, {20, 80}, kStart));
        answerAll(run, first, 2, "ny");
        // The path is kept outside the scope because the journal is destroyed at the closing
        // brace.
        file = first.path();
    }  // closed without an end line, as by a crash
    EXPECT_FALSE(isLockedByAWriter(file));
    RunJournal resumed;
    resumed.resume(file);
    EXPECT_TRUE(resumed.isWriting());
    EXPECT_TRUE(isLockedByAWriter(file));
    resumed.end({2026, 12, 13, 14, 41, 52}, JournalEndReason::quit);
    EXPECT_FALSE(isLockedByAWriter(file));
}

// --- Text: the decimal point and the quoting ---

// Writes a method-3 journal with decimals everywhere and returns its text.
std::string journalTextWithDecimals(const fs::path& folder) {
    // Seeds with decimals, so both the seed line and the rows need a decimal separator.
    PestRun run = startedRun({34.75, 64.75});
    RunJournal journal;
    journal.begin(folder, journalHeader(3, {34.75, 64.75}, kStart));
    answerAll(run, journal, 3, "ynnyny");
    return fileText(journal.path());
}

// directory_iterator takes the first entry, so the folder must hold only this one journal. That is
// why each locale test passes a folder of its own.
void expectDecimalPoints(const fs::path& folder) {
    const std::string text = journalTextWithDecimals(folder);
    EXPECT_NE(text.find("# seed outputs,34.75,64.75\n"), std::string::npos) << text;
    const JournalFile file = readJournal(fs::directory_iterator(folder)->path());
    ASSERT_EQ(file.rows.size(), 6u);
    EXPECT_EQ(file.rows[0][1], "49.75");
    // A comma as the decimal mark would add a column. A thousands separator, or any text other
    // than a number, would fail numberField.
    for (const CsvRecord& row : file.rows) {
        ASSERT_EQ(row.size(), journalColumnCount(kJournalFormat))
            << "a decimal comma would split a number in two";
        for (const std::string& field : row)
            numberField(field);
    }
}

// A C++ locale that writes "47,5".
struct DecimalComma : std::numpunct<char> {
    // Overrides only the punctuation: a comma for decimals and a period between groups of three
    // digits.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(JournalTest, DecimalCommaInTheProgramsLocaleStillWritesAPoint) {
    // locale::global returns the locale it replaced. It is put back at the end, which still runs
    // when an ASSERT in expectDecimalPoints returns early, since that return leaves only the
    // helper.
    const std::locale saved =
        std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    std::ostringstream probe;
    probe << 47.5 << ' ' << 1234;
    // The probe shows the locale took effect, so the check below proves the journal ignores it.
    EXPECT_EQ(probe.str(), "47,5 1.234") << "the locale must be in force for the check to count";
    expectDecimalPoints(root / "cpp");
    std::locale::global(saved);
}

TEST_F(JournalTest, GermanSystemLocaleStillWritesAPoint) {
    // The C locale's name is saved first. setlocale with a null pointer only queries the current
    // locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Skipped where that system locale is not installed.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed on this machine";
    }
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 47.5);
    EXPECT_STREQ(probe, "47,5") << "the locale must be in force for the check to count";
    // Sets the C++ global locale to the same locale, so both the C and the C++ formatting paths
    // write commas. Both are restored afterwards, C++ first.
    const std::locale savedCpp = std::locale::global(std::locale("de_DE.UTF-8"));
    expectDecimalPoints(root / "c");
    std::locale::global(savedCpp);
    std::setlocale(LC_ALL, saved.c_str());
}

struct QuoteCase {
    std::string name;
    std::string text;
    std::string field;
    friend void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.name; }
};

class CsvField : public testing::TestWithParam<QuoteCase> {};

// A field is quoted only when it holds a comma, a quote, a line feed, a carriage return, or a
// blank at either end. Quotes inside are doubled. Each case must also read back through parseCsv
// as one field between "a" and "b".
TEST_P(CsvField, QuotesWhatAReaderWouldSplit) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(csvField(c.text), c.field);
    const auto records = parseCsv("a," + csvField(c.text) + ",b\n");
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front(), (CsvRecord{"a", c.text, "b"}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvField,
    testing::Values(QuoteCase{"plain", "a raw estimate", "a raw estimate"},
                    QuoteCase{"percent_signs", "from 20% to 80%", "from 20% to 80%"},
                    QuoteCase{"empty", "", ""},
                    QuoteCase{"comma", "fast, rough", "\"fast, rough\""},
                    QuoteCase{"quote", "the \"raw\" one", "\"the \"\"raw\"\" one\""},
                    QuoteCase{"only_a_quote", "\"", "\"\"\"\""},
                    QuoteCase{"line_break", "two\nlines", "\"two\nlines\""},
                    QuoteCase{"carriage_return", "two\rlines", "\"two\rlines\""},
                    QuoteCase{"blank_at_an_end", " padded ", "\" padded \""}),
    testing_support::CaseName());

// The caption is changed after journalHeader, so begin must quote whatever caption it is given.
TEST_F(JournalTest, ACaptionWithCommasAndQuotesStaysOneField) {
    JournalHeader header = journalHeader(2, {20, 80}, kStart);
    header.caption = "Range 20%, 80% (\"wide\")";
    RunJournal journal;
    journal.begin(root, header);
    const JournalFile file = readJournal(journal.path());
    ASSERT_EQ(file.comments.size(), kCommentLines);
    // The comma and the quotes stay inside the third field.
    EXPECT_EQ(file.comments[kMethodComment],
              (CsvRecord{"# method", "2", "Range 20%, 80% (\"wide\")"}));
    EXPECT_EQ(file.columns.size(), journalColumnCount(kJournalFormat));
}

// Each method from 1 to kMethodCount has a caption of its own that is not empty.
TEST(JournalHeader, TakesTheMethodsWording) {
    for (int method = 1; method <= kMethodCount; ++method) {
        const JournalHeader header = journalHeader(method, {20, 80}, kStart);
        EXPECT_EQ(header.method, method);
        EXPECT_EQ(header.caption, methodCaption(method));
        EXPECT_FALSE(header.caption.empty());
    }
}

// --- Subject and session details in the header; the subject in the file name ---

// The text's physical lines (split at every line feed and carriage return, as a spreadsheet
// might), without the empty piece after the last line feed.
std::vector<std::string> physicalLines(const std::string& text) {
    // Splitting at each '\r' and each '\n' means "\r\n" gives an empty line between them. Only the
    // last empty piece is dropped.
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line with no line feed after it is still kept.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Details come after the started line, one line each, in a fixed order. Line breaks and
// backslashes inside a value are escaped first, then the value is CSV-quoted if it needs to be.
TEST_F(JournalTest, DetailsFollowTheStartedLineOneEscapedLineEach) {
    RunJournal journal;
    // everyDetailSet fills every detail field.
    journal.begin(root, journalHeader(2, {20, 80}, kStartWithOffset, everyDetailSet()));
    const std::string text = fileText(journal.path());
    const std::string expected =
        std::string("# program,Korvanel,") + KORVANEL_VERSION +
        "\n"
        "# format,3\n"
        "# method,2," +
        methodCaption(2) +
        "\n"
        "# seed outputs,20,80\n"
        "# started,2026-12-13 14:30:05+01:00\n"
        "# subject,S014\n"
        "# session,\"week 3, visit 2\"\n"
        "# muscle,FDI\n"
        "# hemisphere,left\n"
        "# criterion,MEP ≥ 50 µV peak-to-peak\n"
        "# stimulator,\"stimulator \"\"A\"\"\"\n"
        "# coil,\"figure-of-8, 70 mm\"\n"
        "# operator,Zoë Ångström\n"
        "# notes,\"first line\\nsecond line\\r\\nthird, with a \\\\n that is no "
        "break\\rlast\"\n" +
        journalColumnsLine() + "\n";
    EXPECT_EQ(text, expected);

    // A reader that skips lines beginning with "#" sees the columns first, whatever a detail
    // holds: every header line is one line of the file.
    const std::vector<std::string> lines = physicalLines(text);
    // 15 lines: five base comments, nine detail lines and the column line. Escaping keeps every
    // line break out of the values.
    ASSERT_EQ(lines.size(), 15u);
    // Every line but the last is a comment.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("# ")) << lines[i];
    EXPECT_EQ(lines.back(), journalColumnsLine());
}

// A detail left empty gets no line, so only "# muscle" is added here.
TEST_F(JournalTest, OnlyTheDetailsThatAreSetAreWritten) {
    RunDetails details;
    details.muscle = "APB";
    RunJournal journal;
    journal.begin(root, journalHeader(1, {0, 100}, kStart, details));
    const JournalFile file = readJournal(journal.path());
    ASSERT_EQ(file.comments.size(), kCommentLines + 1);
    EXPECT_EQ(file.comments.back(), (CsvRecord{"# muscle", "APB"}));
    // With no subject, the file name is the time stem alone.
    EXPECT_EQ(journal.path(), root / "2026-12-13_143005.csv") << "no subject, no prefix";
}

struct EscapeCase {
    std::string name;
    std::string value;
    std::string escaped;
    friend void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }
};

class HeaderValueEscape : public testing::TestWithParam<EscapeCase> {};

// Line feed becomes "\n", carriage return becomes "\r", and backslash becomes "\\". Commas and
// quotes are left for CSV quoting. Unescaping each result must give back the original value.
TEST_P(HeaderValueEscape, KeepsLineBreaksOutAndReadsBack) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapeHeaderValue(c.value), c.escaped);
    EXPECT_EQ(escapeHeaderValue(c.value).find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(unescapeHeaderValue(c.escaped), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HeaderValueEscape,
    testing::Values(EscapeCase{"plain", "S014", "S014"}, EscapeCase{"empty", "", ""},
                    EscapeCase{"line_feed", "a\nb", "a\\nb"},
                    EscapeCase{"carriage_return", "a\rb", "a\\rb"},
                    EscapeCase{"backslash", "C:\\data", "C:\\\\data"},
                    EscapeCase{"backslash_before_n", "\\n", "\\\\n"},
                    EscapeCase{"trailing_backslash", "a\\", "a\\\\"},
                    EscapeCase{"comma_and_quote_left_to_csv", "a,\"b\"", "a,\"b\""},
                    EscapeCase{"non_ascii", "µV ≥ Zoë", "µV ≥ Zoë"}),
    testing_support::CaseName());

// Only the three escapes the writer makes are accepted. A lone or trailing backslash, "\t", "\x41"
// or an upper-case "\N" gives no value.
TEST(HeaderValueUnescape, RefusesEscapesTheWriterNeverMakes) {
    for (const char* text : {"\\", "a\\", "\\t", "\\x41", "\\N", "a\\ b"})
        EXPECT_FALSE(unescapeHeaderValue(text).has_value()) << text;
}

struct SubjectCase {
    std::string name;
    std::string subject;
    std::string safe;
    friend void PrintTo(const SubjectCase& c, std::ostream* out) { *out << c.name; }
};

class SubjectInFileName : public testing::TestWithParam<SubjectCase> {};

// Each run of characters other than ASCII letters, digits, '-' and '_' becomes one '_'. Leading
// and trailing separators and dashes are dropped, so "../../etc/passwd" gives "etc_passwd".
TEST_P(SubjectInFileName, IsMadeSafeForFileNames) {
    const SubjectCase& c = GetParam();
    EXPECT_EQ(fileSafeSubject(c.subject), c.safe);
    // The subject and "_" go in front of the time stem only when the safe form is not empty.
    EXPECT_EQ(journalFileStem(kStart, c.subject),
              (c.safe.empty() ? "" : c.safe + "_") + "2026-12-13_143005");
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, SubjectInFileName,
    testing::Values(
        SubjectCase{"plain", "S014", "S014"}, SubjectCase{"none", "", ""},
        SubjectCase{"dash_and_underscore", "sub-01_a", "sub-01_a"},
        SubjectCase{"blanks", "  S 014  ", "S_014"},
        SubjectCase{"path", "../../etc/passwd", "etc_passwd"},
        SubjectCase{"slashes_and_dots", "a/b\\c.d", "a_b_c_d"},
        SubjectCase{"non_ascii", "Zoë 7", "Zo_7"}, SubjectCase{"only_symbols", "/// ...", ""},
        SubjectCase{"leading_dash", "-rf", "rf"}, SubjectCase{"line_break", "S0\n14", "S0_14"},
        // Longer than 40: the first 31 characters, "-" and a hash of the whole identifier, so
        // two that begin alike get names of their own.
        SubjectCase{"long", std::string(60, 'x'), std::string(31, 'x') + "-37d12e35"},
        SubjectCase{"long_alike", std::string(59, 'x') + "y", std::string(31, 'x') + "-36d12ca2"},
        SubjectCase{"forty", std::string(40, 'x'), std::string(40, 'x')},
        SubjectCase{"long_with_a_separator", std::string(39, 'x') + "/y",
                    std::string(31, 'x') + "-f205817b"}),
    testing_support::CaseName());

// The same-second suffix goes after the time, not after the subject.
TEST_F(JournalTest, TheFileNameBeginsWithTheSubject) {
    RunDetails details;
    details.subject = "S014";
    RunJournal first, second;
    first.begin(root, journalHeader(2, {20, 80}, kStart, details));
    second.begin(root, journalHeader(2, {20, 80}, kStart, details));
    EXPECT_EQ(first.path(), root / "S014_2026-12-13_143005.csv");
    EXPECT_EQ(second.path(), root / "S014_2026-12-13_143005_2.csv");
}

// --- End lines: Reset, the next START and Quit end a run ---

constexpr LocalDateTime kLater{2026, 12, 13, 14, 41, 52};
// Used by tests that begin a second run, so its end line and new file are told apart from kStart.
constexpr LocalDateTime kNextStart{2026, 12, 13, 14, 50, 0};

// Gives "" for an empty text.
std::string lastLine(const std::string& text) {
    const std::vector<std::string> lines = physicalLines(text);
    return lines.empty() ? "" : lines.back();
}

// Reset writes its end line once. Pressing it again adds nothing, and the journal keeps writing.
TEST_F(JournalTest, ResetWritesOneEndLineAndLaterAnswersFollowIt) {
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    answerAll(run, journal, 2, "nyny");
    const fs::path file = journal.path();

    journal.end(kLater, JournalEndReason::reset);
    // The end line is "# ended", the local time and the reason.
    EXPECT_EQ(lastLine(fileText(file)), "# ended,2026-12-13 14:41:52,reset");
    const std::string afterOneReset = fileText(file);
    journal.end(kLater, JournalEndReason::reset);  // Reset pressed twice
    EXPECT_EQ(fileText(file), afterOneReset);
    EXPECT_TRUE(journal.isWriting()) << "answers after Reset still go into the file";

    run.resetStepCount();
    run.resetBells();
    answerAll(run, journal, 2, "yn");
    // Rows after the reset come below the end line and count from 1 again, so the last row is step
    // 2.
    EXPECT_EQ(lastLine(fileText(file)).substr(0, 2), "2,");

    // The next START ends the previous run's file at its own start time and opens another.
    journal.begin(root, journalHeader(2, {20, 80}, kNextStart));
    EXPECT_NE(journal.path(), file);
    const std::vector<std::string> lines = physicalLines(fileText(file));
    // 5 comments, the column line, 4 rows, the reset end line, 2 rows and the start end line: 14
    // lines.
    ASSERT_EQ(lines.size(), kCommentLines + 1 + 4 + 1 + 2 + 1);
    EXPECT_EQ(lines[kCommentLines + 5], "# ended,2026-12-13 14:41:52,reset");
    EXPECT_EQ(lines.back(), "# ended,2026-12-13 14:50:00,start");
    EXPECT_EQ(lastLine(fileText(journal.path())), journalColumnsLine());
}

// A run already ended by Reset gets no second end line at the next START. A repeated Quit is
// likewise written once.
TEST_F(JournalTest, QuitEndsTheRunOnceAndAStartAfterResetAddsNothing) {
    PestRun run = startedRun({20, 80});
    RunJournal journal;
    journal.begin(root, journalHeader(2, {20, 80}, kStart));
    answerAll(run, journal, 2, "ny");
    const fs::path first = journal.path();
    journal.end(kLater, JournalEndReason::reset);
    journal.begin(root, journalHeader(2, {20, 80}, kNextStart));
    EXPECT_EQ(lastLine(fileText(first)), "# ended,2026-12-13 14:41:52,reset")
        << "the run had already ended";

    answerAll(run, journal, 2, "y");
    journal.end(kLater, JournalEndReason::quit);
    journal.end(kLater, JournalEndReason::quit);
    const std::string text = fileText(journal.path());
    EXPECT_EQ(lastLine(text), "# ended,2026-12-13 14:41:52,quit");
    // One "# ended" line in the new file: the first and the last search find the same place.
    EXPECT_EQ(text.find("# ended"), text.rfind("# ended"));
}

// end with no file open, before any begin or after a begin that failed, writes nothing anywhere.
TEST_F(JournalTest, NoEndLineBeforeTheFirstStartOrAfterAFailure) {
    RunJournal journal;
    journal.end(kLater, JournalEndReason::quit);
    EXPECT_TRUE(fs::is_empty(root));

    std::ofstream(root / "data", std::ios::binary) << "not a folder\n";
    journal.begin(root / "data" / "runs", journalHeader(2, {20, 80}, kStart));
    journal.end(kLater, JournalEndReason::reset);
    EXPECT_FALSE(journal.isWriting());
    EXPECT_EQ(fileText(root / "data"), "not a folder\n");
}

TEST(JournalEndText, NamesEachReason) {
    EXPECT_STREQ(journalEndText(JournalEndReason::start), "start");
    EXPECT_STREQ(journalEndText(JournalEndReason::reset), "reset");
    EXPECT_STREQ(journalEndText(JournalEndReason::quit), "quit");
}

// --- Going on with an interrupted run's journal ---

TEST_F(JournalTest, ResumedJournalGoesOnAfterItsLastWholeLine) {
    PestRun run = startedRun({20, 80});
    fs::path file;
    std::vector<StepResult> steps;
    {
        RunJournal crashed;
        crashed.begin(root, journalHeader(2, {20, 80}, kStart));
        steps = answerAll(run, crashed, 2, "nyn");
        file = crashed.path();
    }
    const std::string whole = fileText(file);
    // Appending in binary mode adds the bytes after the last line feed exactly as they stand.
    std::ofstream(file, std::ios::binary | std::ios::app) << "4,52.5,53";  // cut short

    RunJournal resumed;
    // resume cuts the file back to its last line feed, so the file is again exactly what it was
    // before the partial row.
    resumed.resume(file);
    EXPECT_TRUE(resumed.isWriting());
    EXPECT_EQ(resumed.path(), file);
    EXPECT_EQ(fileText(file), whole);
    steps.push_back(answer(run, 2, 'y'));
    // The new answer becomes row 4, right after the last whole row.
    resumed.append(journalRowOf(steps.back(), 0));
    const JournalFile read = readJournal(file);
    ASSERT_EQ(read.rows.size(), 4u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        expectRowOf(read.rows[i], steps[i]);
    }
    EXPECT_FALSE(resumed.takeFailureMessage().has_value());
}

// resume of a file that does not exist tells once, with the path and the system's text for ENOENT.
TEST_F(JournalTest, AJournalThatCannotBeResumedIsToldOnce) {
    RunJournal journal;
    journal.resume(root / "gone.csv");
    EXPECT_FALSE(journal.isWriting());
    const std::optional<std::string> message = journal.takeFailureMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find((root / "gone.csv").string()), std::string::npos);
    EXPECT_NE(message->find(std::strerror(ENOENT)), std::string::npos);
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
}

// A link in a journal's place (here to another run's journal) is never written through: the
// run goes on without a journal, says so once with the path and the reason, and the file the
// link names keeps every byte.
TEST_F(JournalTest, AJournalThatIsALinkIsNotWrittenThrough) {
    // The target journal is written and closed first, so only the link leads to it.
    PestRun run = startedRun({20, 80});
    fs::path other;
    {
        RunJournal first;
        first.begin(root, journalHeader(2, {20, 80}, kStart));
        answerAll(run, first, 2, "ny");
        other = first.path();
    }
    const std::string before = fileText(other);
    const fs::path link = root / "linked.csv";
    std::error_code noLink;
    // The target is given by file name alone, so the link resolves inside root.
    fs::create_symlink(other.filename(), link, noLink);
#if defined(_WIN32)
    // On Windows, making a link can need rights the test may not have, so that case is skipped.
    // Elsewhere a failure to make the link fails the test.
    if (noLink) GTEST_SKIP() << "no symbolic link can be made here: " << noLink.message();
#endif
    ASSERT_FALSE(noLink) << noLink.message();

    RunJournal journal;
    journal.resume(link);
    EXPECT_FALSE(journal.isWriting());
    // The append after a failed resume writes nothing, and the failure is still told only once.
    journal.append(journalRowOf(answer(run, 2, 'y'), 0));
    const std::optional<std::string> message = journal.takeFailureMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("Path: " + link.string() + "\n"), std::string::npos) << *message;
    EXPECT_NE(message->find("Reason: Is a symbolic link"), std::string::npos) << *message;
    EXPECT_FALSE(journal.takeFailureMessage().has_value());
    EXPECT_EQ(fileText(other), before);
    // The link itself is left in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace korvanel

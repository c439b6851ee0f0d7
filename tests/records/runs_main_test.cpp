/*
 * Drives runRuns, the korvanel-runs command run inside the test process, with argument lists and a
 * runs folder, and captures its status, standard output and standard error in a Finished. Refused
 * arguments are checked from a parameterised table; list is checked on fixture folders for its
 * column layout, newest-first order, subject filter and empty or unreadable folders. Export is
 * checked in a temporary folder for the dataset, the summary CSV and its refusals. terminalText
 * and the subject tests check that journal text reaches the terminal only as printable text, and
 * the last test holds a journal writer's lock to show that a run in progress is left out.
 */
#include "records/runs_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line_parser.h"
#include "journal/journal_columns.h"
#include "journal/run_journal.h"
#include "records/bids_export.h"
#include "records/summary_csv.h"
#include "records/terminal_text.h"
#include "support/case_name.h"
#include "support/file_text.h"
#include "support/live_run.h"
#include "support/run_details_samples.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;

// Fixture root from a build-time define; kJournals mixes readable journals with garbage.csv, which
// is not a journal.
const fs::path kData = KORVANEL_RUNS_TEST_DATA;
const fs::path kJournals = kData / "journals";

// Status starts at -1 so a result that was never filled in cannot pass as done.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// The folder is passed in directly, so no environment variable or data folder lookup takes part;
// it defaults to kJournals.
Finished run(const std::vector<std::string>& arguments, const fs::path& folder = kJournals) {
    std::ostringstream out;
    std::ostringstream err;
    Finished finished;
    finished.status = runRuns(arguments, folder, out, err);
    finished.out = out.str();
    finished.err = err.str();
    return finished;
}

// One refused command line: reason need only appear somewhere in standard error, and usage names
// which usage block must be shown with it.
struct RefusedCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string reason;  // a part of the message
    std::string usage;   // the usage line shown
    // Printing only the name keeps gtest's failure output short and names the failing case.
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedArguments : public testing::TestWithParam<RefusedCase> {};

// Every refusal must write nothing to standard output, start standard error with the program's
// name and end with the usage status.
TEST_P(RefusedArguments, EndWithStatusTwoTheReasonAndTheUsage) {
    const RefusedCase& c = GetParam();
    const Finished f = run(c.arguments);
    EXPECT_EQ(f.status, cli::kExitUsage);
    EXPECT_EQ(f.out, "");
    EXPECT_TRUE(f.err.starts_with("korvanel-runs: ")) << f.err;
    EXPECT_NE(f.err.find(c.reason), std::string::npos) << f.err;
    EXPECT_NE(f.err.find(c.usage), std::string::npos) << f.err;
}

constexpr const char* kListUsage = "Usage: korvanel-runs list [OPTIONS]";
// Per the table below, a missing command and export errors show the export usage, while list
// errors and unknown commands show the list usage.
constexpr const char* kExportUsage = "Usage: korvanel-runs export [OPTIONS]";

// clang-format off
const RefusedCase kRefused[] = {
    {.name = "no_command", .arguments = {},
     .reason = "no command given (list, export or help)", .usage = kExportUsage},
    {.name = "unknown_command", .arguments = {"show"},
     .reason = "not expected: show", .usage = kListUsage},
    {.name = "export_without_folder", .arguments = {"export"},
     .reason = "--to is required", .usage = kExportUsage},
    {.name = "folder_without_name", .arguments = {"export", "--to="},
     .reason = "--to: 1 required DIR missing", .usage = kExportUsage},
    {.name = "empty_subject", .arguments = {"list", "--subject", ""},
     .reason = "--subject: needs a value", .usage = kListUsage},
    {.name = "subject_without_value", .arguments = {"list", "--subject"},
     .reason = "--subject: 1 required S", .usage = kListUsage},
    {.name = "unknown_option", .arguments = {"list", "--all"},
     .reason = "not expected: --all", .usage = kListUsage},
    {.name = "csv_belongs_to_export", .arguments = {"list", "--csv", "t.csv"},
     .reason = "not expected: t.csv --csv", .usage = kListUsage},
    {.name = "stray_word", .arguments = {"export", "--to", "out", "S014"},
     .reason = "not expected: S014", .usage = kExportUsage},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, RefusedArguments, testing::ValuesIn(kRefused),
                         testing_support::CaseName());

// Help must name both commands' usage, the required --to, the optional --csv, the default runs
// folder under the XDG data folder and the exit statuses.
TEST(KorvanelRuns, HelpNamesBothCommandsAndTheFolder) {
    const Finished f = run({"--help"});
    EXPECT_EQ(f.status, cli::kExitDone);
    EXPECT_EQ(f.err, "");
    for (const char* part :
         {"Usage: korvanel-runs list [OPTIONS]", "Usage: korvanel-runs export [OPTIONS]",
          "--to DIR REQUIRED", "--csv FILE", "$XDG_DATA_HOME/korvanel/runs", "Exit status"})
        EXPECT_NE(f.out.find(part), std::string::npos) << part << "\n" << f.out;
}

TEST(KorvanelRuns, ListShowsEveryJournalNewestFirst) {
    const Finished f = run({"list"});
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    // The header must match exactly, including its two-space column gaps.
    const std::string expected =
        "Started              Subject  Session  Muscle  Muscle state  Method  Answers  MT estimate"
        "  Interval       Run";
    EXPECT_TRUE(f.out.starts_with(expected)) << f.out;
    // For a file on the first line, rfind finds no newline and returns npos, and npos + 1 wraps to
    // 0, so the line still starts at the beginning of the output.
    const auto lineOf = [&](const std::string& file) {
        const auto at = f.out.find(file);
        const auto begin = f.out.rfind('\n', at) + 1;
        return f.out.substr(begin, f.out.find('\n', at) - begin);
    };
    // After "interrupted" come 95 + 7 = 102 spaces: the padding plus the width of the empty "Marks
    // " column, so the file name lands in the Run column.
    EXPECT_EQ(lineOf("S016_2026-11-10_080000.csv"),
              "2026-11-10 08:00:00  S016              ADM                   4       5        51.51 "
              "       "
              "47.32 - 55.33  interrupted" +
                  std::string(95 + std::string_view("Marks  ").size(), ' ') +
                  "S016_2026-11-10_080000.csv");
    // An unreadable journal still gets its own line with the reason, and the listing does not
    // fail.
    EXPECT_NE(lineOf("garbage.csv").find("cannot be read: line 1: not a Korvanel journal"),
              std::string::npos);
    // Newest first: the run started 2026-11-10 must appear before the one started 2026-10-20.
    EXPECT_LT(f.out.find("S016_2026-11-10_080000.csv"), f.out.find("2026-10-20_140000.csv"));
}

TEST(KorvanelRuns, ListOfASubjectShowsItsRunsOnly) {
    const Finished f = run({"list", "--subject", "S014"});
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    EXPECT_NE(f.out.find("S014_2026-11-09_093000.csv"), std::string::npos);
    EXPECT_NE(f.out.find("S014_2026-11-02_091500.csv"), std::string::npos);
    EXPECT_EQ(f.out.find("S015"), std::string::npos);
    // The filter also drops unreadable journals, since they have no subject to match.
    EXPECT_EQ(f.out.find("garbage.csv"), std::string::npos);
}

TEST(KorvanelRuns, ListWithoutRunsSaysSo) {
    // A folder that does not exist is reported as holding no runs, not as an error.
    EXPECT_EQ(run({"list"}, kData / "no-such-folder").out,
              "No runs in " + (kData / "no-such-folder").string() + ".\n");
    EXPECT_EQ(run({"list", "--subject", "S999"}).out,
              "No runs of subject S999 in " + kJournals.string() + ".\n");
}

TEST(KorvanelRuns, AFolderThatCannotBeReadEndsWithStatusOne) {
    // A file given as the folder fails with the system's error text, and the status is
    // kExitFailed, not kExitUsage.
    const Finished f = run({"list"}, kJournals / "garbage.csv");
    EXPECT_EQ(f.status, cli::kExitFailed);
    EXPECT_EQ(f.err, "korvanel-runs: cannot read " + (kJournals / "garbage.csv").string() +
                         ": Not a directory\n");
}

// A folder of its own for a test, removed afterwards.
class Exporting : public testing_support::TemporaryFolderTest {
protected:
    // Alias for the temporary root, removed after each test.
    const fs::path& work = root;
};

TEST_F(Exporting, WritesTheDatasetAndTheSummaryAndSaysWhatItDid) {
    const fs::path to = work / "export";
    const fs::path csv = work / "runs.csv";
    const Finished f =
        run({"export", "--to", to.string(), "--csv", csv.string()}, kData / "two_subjects");
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    // two_subjects holds 7 journals: 6 are exported (2 of them as participant "unknown") and 1
    // with no answer is left out, yet the summary still covers all 7.
    EXPECT_EQ(f.out, "Exported 6 runs of 3 participants to " + to.string() +
                         ".\n2 runs have no subject identifier and are exported as the "
                         "participant \"unknown\".\nLeft out S-015_2026-11-04_110000.csv: holds "
                         "no answer\nWrote the summary of 7 runs to " +
                         csv.string() + ".\n");
    EXPECT_EQ(fileText(to / "participants.tsv"),
              fileText(kData / "two_subjects_export" / "participants.tsv"));
    // The summary file must be exactly summaryCsv of every listed run, so it is compared with the
    // library's own output.
    EXPECT_EQ(fileText(csv), summaryCsv(listRuns(kData / "two_subjects").entries));
}

TEST_F(Exporting, TheRunsOfOneSubject) {
    const fs::path to = work / "export";
    const Finished f =
        run({"export", "--subject", "S014", "--to", to.string()}, kData / "two_subjects");
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    EXPECT_EQ(f.out, "Exported 3 runs of 1 participant to " + to.string() + ".\n");
    EXPECT_EQ(fileText(to / "participants.tsv"),
              "participant_id\tsubject_identifier\nsub-S014\tS014\n");
}

// An existing folder holding a file is refused with "File exists", and afterwards mine.txt is
// still its only entry.
TEST_F(Exporting, NeverIntoAFolderThatHoldsFiles) {
    const fs::path to = work / "export";
    fs::create_directory(to);
    std::ofstream(to / "mine.txt") << "keep";
    const Finished f = run({"export", "--to", to.string()}, kData / "two_subjects");
    EXPECT_EQ(f.status, cli::kExitFailed);
    EXPECT_EQ(f.err, "korvanel-runs: cannot write " + to.string() + ": File exists\n");
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(to), fs::directory_iterator()), 1);
}

// When the filter matches no run, the command fails before creating the target folder.
TEST_F(Exporting, NothingToExportEndsWithStatusOne) {
    const Finished f =
        run({"export", "--subject", "S999", "--to", (work / "x").string()}, kData / "two_subjects");
    EXPECT_EQ(f.status, cli::kExitFailed);
    EXPECT_EQ(f.err, "korvanel-runs: nothing to export: no runs of subject S999 in " +
                         (kData / "two_subjects").string() + "\n");
    EXPECT_FALSE(fs::exists(work / "x"));
}

TEST_F(Exporting, ASummaryThatCannotBeWrittenEndsWithStatusOne) {
    // Writes to /dev/full fail with ENOSPC; the dataset is written before the summary, so it stays
    // complete even when the summary fails.
    const Finished f = run({"export", "--to", (work / "export").string(), "--csv", "/dev/full"},
                           kData / "two_subjects");
    EXPECT_EQ(f.status, cli::kExitFailed);
    EXPECT_EQ(f.err, "korvanel-runs: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(fs::exists(work / "export" / "participants.tsv")) << "the dataset is whole";
}

}  // namespace
}  // namespace korvanel

namespace korvanel {
namespace {

struct TerminalCase {
    std::string name;
    std::string text;
    std::string shown;
    friend void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }
};

class TerminalText : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalText, ControlsAreEscapedAndDirectionMarksNeutralised) {
    EXPECT_EQ(terminalText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalText,
    testing::Values(TerminalCase{"plain", "S014", "S014"},
                    TerminalCase{"non_ascii_stays", "Zo\xc3\xab \xe2\x82\xac",
                                 "Zo\xc3\xab \xe2\x82\xac"},
                    TerminalCase{"title_escape", "\x1b]0;owned\x07S1", "\\x1b]0;owned\\x07S1"},
                    TerminalCase{"colour", "\x1b[31mred", "\\x1b[31mred"},
                    TerminalCase{"line_breaks", "a\nb\rc\td", "a\\nb\\rc\\td"},
                    TerminalCase{"delete", "a\x7f", "a\\x7f"},
                    TerminalCase{"c1_csi",
                                 "a\xc2\x9b"
                                 "2J",
                                 "a\\u009b"
                                 "2J"},
                    TerminalCase{"right_to_left_override",
                                 "S\xe2\x80\xae"
                                 "410",
                                 "S\\u202e"
                                 "410"},
                    TerminalCase{"isolate", "\xe2\x81\xa7x\xe2\x81\xa9", "\\u2067x\\u2069"},
                    TerminalCase{"stray_byte",
                                 "a\x9b"
                                 "b",
                                 "a\\x9b"
                                 "b"},
                    TerminalCase{"cut_sequence", "a\xe2\x80", "a\\xe2\\x80"},
                    TerminalCase{"overlong_slash", "\xc0\xaf", "\\xc0\\xaf"}),
    testing_support::CaseName());

// A journal of one answer whose subject is `subject`.
void writeJournal(const fs::path& file, const std::string& subject) {
    // Writes a format-2 journal header and one data row; the subject goes through
    // escapeHeaderValue and then csvField, so the file still parses whatever bytes the subject
    // holds.
    std::ofstream(file) << "# program,Korvanel,1.0.0\n# format,2\n"
                           "# method,2,Threshold estimation in the range from 20% to 80% "
                           "stimulator output\n# seed outputs,20,80\n"
                           "# started,2026-11-02 09:30:00\n"
                        << "# subject," << csvField(escapeHeaderValue(subject)) << "\n"
                        << journalColumnsLine(2) << "\n1,45,45,1,32.5,22.979125,39.93379,0\n";
}

// Subjects that would set the terminal's title and colours, break the rows or turn them
// around are listed as text, one line per run; one of 300 letters is exported.
TEST_F(Exporting, HostileSubjectsAreListedAsTextAndExported) {
    const fs::path folder = work / "runs";
    fs::create_directory(folder);
    writeJournal(folder / "a.csv", "\x1b]0;owned\x07\x1b[31mS1");
    writeJournal(folder / "b.csv", "S2\nfake row\rX");
    writeJournal(folder / "c.csv",
                 "S\xe2\x80\xae"
                 "3");
    // A 300-letter subject checks that an overlong identifier is still exported.
    writeJournal(folder / "d.csv", std::string(300, 'L'));

    const Finished listed = run({"list"}, folder);
    EXPECT_EQ(listed.status, cli::kExitDone) << listed.err;
    // Each byte must be at least 0x20 or a newline; bytes of 0x80 and above pass this check, so
    // the direction mark is looked for separately below.
    for (const char c : listed.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << "byte " << int(byte) << " in\n" << listed.out;
    }
    // Five newlines: the header plus one line for each of the four runs, so no subject broke a
    // row.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 5) << listed.out;
    EXPECT_EQ(listed.out.find("\xe2\x80\xae"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\\x1b]0;owned\\x07\\x1b[31mS1"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("S2\\nfake row\\rX"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("S\\u202e3"), std::string::npos) << listed.out;

    const fs::path to = work / "export";
    const Finished exported = run({"export", "--to", to.string()}, folder);
    EXPECT_EQ(exported.status, cli::kExitDone) << exported.err;
    // The participant folder is named from bidsLabel of the subject, so the test follows whatever
    // label that function makes.
    EXPECT_TRUE(fs::is_directory(to / ("sub-" + bidsLabel(std::string(300, 'L')))));
}

// The text of the column `name` in the line of `file` of an aligned table.
std::string columnOf(const std::string& table, const std::string& name, const std::string& file) {
    // The column's offset is taken from its first match, expected in the header line, and applied
    // to the file's row.
    const std::size_t column = table.find(name);
    const std::size_t at = table.find(file);
    if (column == std::string::npos || at == std::string::npos) return "<not found>";
    const std::size_t line = table.rfind('\n', at) + 1;
    const std::string rest = table.substr(line + column);
    // Text runs to the next double space; an empty column starts with spaces, so find returns 0
    // and the result is "".
    return rest.substr(0, rest.find("  "));
}

TEST(KorvanelRuns, ListShowsTheMuscleStateBesideTheMuscle) {
    const Finished f = run({"list"}, kData / "rest_and_active");
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    EXPECT_TRUE(
        f.out.starts_with("Started              Subject  Session  Muscle  Muscle state  "
                          "Method"))
        << f.out;
    EXPECT_EQ(columnOf(f.out, "Muscle state", "S020_2027-03-04_091000.csv"), "rest") << f.out;
    EXPECT_EQ(columnOf(f.out, "Muscle state", "S020_2027-03-04_092500.csv"), "active") << f.out;
    // The two trailing spaces make the header match only the Muscle column, not "Muscle state".
    EXPECT_EQ(columnOf(f.out, "Muscle  ", "S020_2027-03-04_094000.csv"), "APB") << f.out;
    EXPECT_EQ(columnOf(f.out, "Marks", "S020_2027-03-04_091000.csv"), "session's threshold");
    EXPECT_EQ(columnOf(f.out, "Marks", "S020_2027-03-04_092500.csv"), "");
}

// korvanel-runs export while the program writes a run: the half run is in neither the dataset
// nor the summary, and the export says which run it left out and why.
TEST_F(Exporting, LeavesARunInProgressOutOfBothAndSaysSo) {
    const fs::path folder = work / "runs";
    fs::copy(kData / "rest_and_active", folder);
    RunJournal journal;
    const RunDetails details = testing_support::measured("S020", "1", "FDI", "active");
    // startLiveRun leaves the journal open and locked by its writer after four answers, as the
    // program would while running.
    testing_support::startLiveRun(journal, folder, details, {2027, 3, 4, 10, 30, 0, 60},
                                  {1, 0, 1, 1});
    const std::string name = journal.path().filename().string();

    const fs::path to = work / "export";
    const fs::path csv = work / "runs.csv";
    const Finished f = run({"export", "--to", to.string(), "--csv", csv.string()}, folder);
    EXPECT_EQ(f.status, cli::kExitDone) << f.err;
    // The in-progress notice comes after the summary line, and both counts are 4 because the live
    // run is in neither.
    EXPECT_EQ(f.out, "Exported 4 runs of 1 participant to " + to.string() +
                         ".\nWrote the summary of 4 runs to " + csv.string() +
                         ".\nLeft out 1 run in progress (a Korvanel is still writing its "
                         "journal; export it again once it has ended):\n  " +
                         name + "\n");
    EXPECT_EQ(fileText(csv).find(name), std::string::npos);
    // Only the live run is missing: no run-5 file is written, while run-4 is.
    EXPECT_FALSE(fs::exists(to / "sub-S020" / "ses-1" / "beh" /
                            "sub-S020_ses-1_task-motorthreshold_run-5_beh.json"));
    EXPECT_TRUE(fs::exists(to / "sub-S020" / "ses-1" / "beh" /
                           "sub-S020_ses-1_task-motorthreshold_run-4_beh.json"));

    // Alone in the folder, it leaves nothing to export, and the reason is told.
    const fs::path alone = work / "alone";
    fs::create_directory(alone);
    RunJournal only;
    // A folder whose only run is in progress leaves nothing to export: the command fails, still
    // names the run left out on standard error, and creates no target folder.
    testing_support::startLiveRun(only, alone, details, {2027, 3, 4, 11, 0, 0, 60}, {0});
    const Finished nothing = run({"export", "--to", (work / "x").string()}, alone);
    EXPECT_EQ(nothing.status, cli::kExitFailed);
    EXPECT_NE(nothing.err.find("Left out 1 run in progress"), std::string::npos) << nothing.err;
    EXPECT_FALSE(fs::exists(work / "x"));
}

}  // namespace
}  // namespace korvanel

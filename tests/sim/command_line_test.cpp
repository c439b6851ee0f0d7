/*
 * Tests the simulator's command-line layer through two entry points: parseArguments, which turns
 * an argument list into a Command variant holding either a UsageError or one command's options
 * (ReplayOptions, SimulateOptions), and runSim, which writes to the given out and err streams and
 * returns an exit status. Parameterised suites feed refused argument lists and help requests
 * through both entry points, so the message parsing gives and the streams and status runSim gives
 * are checked from one table. Single tests pin defaults, parsed values and repeated options. A
 * last suite makes table files unwritable and expects kExitFileError with the folder left as it
 * was.
 */
#include "sim/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sim/sim_main.h"
#include "support/case_name.h"
#include "support/file_faults.h"
#include "support/temporary_folder.h"

namespace korvanel::sim {
namespace {

namespace fs = std::filesystem;

// One argument list that parsing must refuse; the same reason text must turn up both in the
// UsageError message and on runSim's stderr, so one table drives both tests below.
struct RefusedCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string reason;  // a part of the message
    // Printing only the name keeps gtest's failure output short instead of dumping the whole
    // argument vector.
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedArguments : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArguments, GiveAUsageErrorThatSaysWhy) {
    const RefusedCase& c = GetParam();
    // get_if gives null when the Command holds anything but a UsageError, such as options from an
    // accepted parse, and the ASSERT stops the test before the dereference below.
    const Command command = parseArguments(c.arguments);
    const auto* error = std::get_if<UsageError>(&command);
    ASSERT_NE(error, nullptr);
    // A substring search, not equality: "--steps: must be 1 to 51" also matches a message that
    // goes on with ", not 52". Streaming the message shows the whole text on failure.
    EXPECT_NE(error->message.find(c.reason), std::string::npos) << error->message;
}

// runSim must report kExitUsage, keep stdout empty and put both the reason and a usage text on
// stderr.
TEST_P(RefusedArguments, EndWithStatusTwoAndTheUsageOnStderr) {
    const RefusedCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSim(c.arguments, out, err), kExitUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
    // The trailing space after the program name requires a word to follow it, as in the
    // per-command usage lines.
    EXPECT_NE(err.str().find("Usage: korvanel-sim "), std::string::npos) << err.str();
}

// The limits read from this table: steps 1 to 51, or 1 to 200 with the mep-model population,
// whichever order the two options come in; subjects 1 to 200000; threads 1 to 64; shard count 1 to
// 10000; mt 0 to 100 inclusive. Numbers too long for any integer, such as 99999999999999999999,
// must be refused as out of range, not as "needs a whole number". "1," splits into a method list
// whose last entry is empty, which gives "unknown method ''".
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArguments,
    testing::Values(
        RefusedCase{"no_command",
                    {},
                    "no command given (replay, simulate, merge, plan, accuracy-table or help)"},
        RefusedCase{"unknown_command", {"play"}, "not expected: play"},
        RefusedCase{
            "unknown_method", {"simulate", "--method", "5"}, "--method: unknown method '5'"},
        RefusedCase{"method_word", {"simulate", "--method", "two"}, "unknown method 'two'"},
        RefusedCase{"empty_method_in_list", {"simulate", "--method", "1,"}, "unknown method ''"},
        RefusedCase{
            "replay_unknown_method", {"replay", "--method", "0", "nyny"}, "unknown method '0'"},
        RefusedCase{"steps_above_51", {"simulate", "--steps", "52"}, "--steps: must be 1 to 51"},
        RefusedCase{"steps_zero", {"simulate", "--steps=0"}, "--steps: must be 1 to 51"},
        RefusedCase{"negative_subjects",
                    {"simulate", "--subjects", "-5"},
                    "--subjects: must be 1 to 200000"},
        RefusedCase{"non_numeric_subjects",
                    {"simulate", "--subjects", "many"},
                    "--subjects: needs a whole number"},
        RefusedCase{"fractional_subjects",
                    {"simulate", "--subjects", "10.5"},
                    "--subjects: needs a whole number"},
        RefusedCase{"too_many_subjects",
                    {"simulate", "--subjects", "200001"},
                    "--subjects: must be 1 to 200000"},
        RefusedCase{"far_too_many_subjects",
                    {"simulate", "--subjects", "99999999999999999999"},
                    "--subjects: must be 1 to 200000"},
        RefusedCase{"value_missing", {"simulate", "--subjects"}, "--subjects: 1 required"},
        RefusedCase{"threads_zero", {"simulate", "--threads", "0"}, "--threads: must be 1 to 64"},
        RefusedCase{"negative_seed", {"simulate", "--seed", "-1"}, "--seed: needs a whole number"},
        RefusedCase{"unknown_simulate_option", {"simulate", "--fast"}, "not expected: --fast"},
        RefusedCase{"stray_simulate_argument", {"simulate", "100"}, "not expected: 100"},
        RefusedCase{"spread_range_reversed",
                    {"simulate", "--spread", "10:5"},
                    "--spread: LO:HI needs LO <= HI"},
        RefusedCase{"spread_zero", {"simulate", "--spread", "0"}, "--spread: must lie in"},
        RefusedCase{"miss_rate_above_one",
                    {"simulate", "--miss-rate", "2"},
                    "--miss-rate: must lie in 0 to 1"},
        RefusedCase{"population_shape",
                    {"simulate", "--population", "lognormal"},
                    "--population: is normal, uniform or mep-model"},
        RefusedCase{"model_steps_above_200",
                    {"simulate", "--population", "mep-model", "--steps", "201"},
                    "--steps: must be 1 to 200 with --population mep-model, not 201"},
        // The population may come after the steps: the limit is that of the population given.
        RefusedCase{"model_steps_above_200_population_after",
                    {"simulate", "--steps", "201", "--population", "mep-model"},
                    "--steps: must be 1 to 200 with --population mep-model, not 201"},
        RefusedCase{"steps_far_too_many",
                    {"simulate", "--steps", "99999999999999999999999", "--population", "mep-model"},
                    "not 99999999999999999999999"},
        RefusedCase{"steps_above_51_of_our_population",
                    {"simulate", "--steps", "60", "--population", "uniform"},
                    "--steps: must be 1 to 51, not 60"},
        RefusedCase{"shard_without_results",
                    {"simulate", "--shard", "0/3"},
                    "--shard and --results go together"},
        RefusedCase{"results_without_shard",
                    {"simulate", "--results", "r.txt"},
                    "--shard and --results go together"},
        RefusedCase{"shard_index_too_high",
                    {"simulate", "--shard", "3/3", "--results", "r.txt"},
                    "--shard: K/N needs K from 0 to N - 1"},
        RefusedCase{"shard_without_slash",
                    {"simulate", "--shard", "2", "--results", "r.txt"},
                    "--shard: needs K/N"},
        RefusedCase{"shard_count_zero",
                    {"simulate", "--shard", "0/0", "--results", "r.txt"},
                    "--shard: must be 1 to 10000"},
        RefusedCase{"shard_with_table_file",
                    {"simulate", "--shard", "0/2", "--results", "r.txt", "--csv", "t.csv"},
                    "belong to korvanel-sim merge"},
        RefusedCase{"merge_without_files", {"merge"}, "FILES is required"},
        RefusedCase{"population_bounds",
                    {"simulate", "--mt-min", "80", "--mt-max", "30"},
                    "--mt-min must not lie above --mt-max"},
        RefusedCase{"csv_without_name", {"simulate", "--csv="}, "--csv: 1 required FILE missing"},
        RefusedCase{"svg_empty_name", {"simulate", "--svg", ""}, "--svg: needs a file name"},
        RefusedCase{"missing_answers", {"replay", "--method", "2"}, "ANSWERS is required"},
        RefusedCase{"empty_answers", {"replay", "--method", "2", ""}, "needs the answers"},
        RefusedCase{"missing_method", {"replay", "nyny"}, "--method is required"},
        RefusedCase{"bad_answer", {"replay", "--method", "2", "nyxn"}, "answer 'x'"},
        RefusedCase{"too_many_answers",
                    {"replay", "--method", "2", std::string(52, 'y')},
                    "at most 51 answers"},
        RefusedCase{"method_three_without_threshold", {"replay", "--method", "3", "ny"}, "--mt V"},
        RefusedCase{"method_four_with_both",
                    {"replay", "--method", "4", "--mt", "50", "--cancel", "ny"},
                    "--mt V"},
        RefusedCase{"method_one_with_threshold",
                    {"replay", "--method", "1", "--mt", "50", "ny"},
                    "methods 3 and 4 only"},
        RefusedCase{"threshold_not_a_number",
                    {"replay", "--method", "3", "--mt", "fifty", "ny"},
                    "--mt: needs a number"},
        // A motor threshold is a stimulator output, as in the motor-threshold dialog.
        RefusedCase{"threshold_above_the_stimulator",
                    {"replay", "--method", "3", "--mt", "150", "ny"},
                    "--mt: must lie in 0 to 100, not 150"},
        RefusedCase{"threshold_just_above",
                    {"replay", "--method", "4", "--mt", "100.01", "ny"},
                    "--mt: must lie in 0 to 100"},
        RefusedCase{"threshold_below_zero",
                    {"replay", "--method", "3", "--mt", "-5", "ny"},
                    "--mt: must lie in 0 to 100, not -5"},
        RefusedCase{"threshold_of_309_digits",
                    {"replay", "--method", "4", "--mt", "1" + std::string(308, '0'), "ny"},
                    "--mt: must lie in 0 to 100"},
        RefusedCase{"cancel_with_value",
                    {"replay", "--method", "3", "--cancel=yes", "ny"},
                    "--cancel: takes no value"},
        RefusedCase{"unknown_replay_option",
                    {"replay", "--method", "2", "--mt-mean", "5", "ny"},
                    "not expected: --mt-mean"}),
    testing_support::CaseName());

// Answers are n/N/0 for no MEP and y/Y/1 for an MEP, written joined in one word or one per word.
// Options may sit between answer words: "--method=2" after "n y" is still read as the method. Both
// lists give {0, 1, 0, 1}.
TEST(ParseArguments, AnswersInOneWordOrManyAreTheSame) {
    const Command joined = parseArguments({"replay", "--method", "2", "0101"});
    const Command spaced = parseArguments({"replay", "n", "y", "--method=2", "N", "Y"});
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(joined));
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(spaced));
    const std::vector<int> expected = {0, 1, 0, 1};
    EXPECT_EQ(std::get<ReplayOptions>(joined).answers, expected);
    EXPECT_EQ(std::get<ReplayOptions>(spaced).answers, expected);
    EXPECT_EQ(std::get<ReplayOptions>(spaced).method, 2);
}

TEST(ParseArguments, MethodsThreeAndFourTakeTheThresholdOrCancel) {
    // "47,5" with a comma is read as 47.5. Exact equality holds because 47.5 is exactly
    // representable in a double.
    const Command typed = parseArguments({"replay", "--method", "3", "--mt", "47,5", "y"});
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(typed));
    EXPECT_EQ(std::get<ReplayOptions>(typed).motorThreshold, 47.5);
    // Both ends of 0 to 100 are accepted; together with the refused 100.01 and -5 this pins the
    // range as closed.
    for (const char* edge : {"0", "100"}) {
        const Command atEdge = parseArguments({"replay", "--method", "3", "--mt", edge, "y"});
        ASSERT_TRUE(std::holds_alternative<ReplayOptions>(atEdge)) << edge;
    }
    // --cancel sets the flag and leaves motorThreshold empty; the refused case
    // method_four_with_both shows the two options exclude each other.
    const Command cancelled = parseArguments({"replay", "--method", "4", "--cancel", "y"});
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(cancelled));
    EXPECT_TRUE(std::get<ReplayOptions>(cancelled).cancel);
    EXPECT_FALSE(std::get<ReplayOptions>(cancelled).motorThreshold.has_value());
}

// With nothing but the command, these are the values a simulation runs with: all four methods, 50
// steps, a normal population of mean 50 and sd 10 bounded to 20..90, and a spread of 7 at both
// ends.
TEST(ParseArguments, SimulateDefaults) {
    const Command command = parseArguments({"simulate"});
    ASSERT_TRUE(std::holds_alternative<SimulateOptions>(command));
    const SimulateOptions& o = std::get<SimulateOptions>(command);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(o.methods, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(o.steps, 50);
    EXPECT_EQ(o.population.shape, Population::Shape::Normal);
    EXPECT_EQ(o.population.mean, 50);
    EXPECT_EQ(o.population.sd, 10);
    EXPECT_EQ(o.population.lowest, 20);
    EXPECT_EQ(o.population.highest, 90);
    EXPECT_EQ(o.spreadLow, 7);
    EXPECT_EQ(o.spreadHigh, 7);
    EXPECT_EQ(o.missRate, 0);
    EXPECT_EQ(o.falseMepRate, 0);
}

// Every option is set away from its default, so each assertion below shows that this option's
// value was stored.
TEST(ParseArguments, SimulateOptionsAreRead) {
    const Command command = parseArguments({"simulate",
                                            "--method",
                                            "3,1,3",
                                            "--subjects",
                                            "25000",
                                            "--steps=51",
                                            "--seed",
                                            "18446744073709551615",
                                            "--threads",
                                            "3",
                                            "--population",
                                            "uniform",
                                            "--mt-min",
                                            "30",
                                            "--mt-max",
                                            "70",
                                            "--spread",
                                            "5:10",
                                            "--miss-rate",
                                            "0.05",
                                            "--false-mep-rate",
                                            "0.01",
                                            "--raw-error",
                                            "15",
                                            "--rf-start",
                                            "25",
                                            "--csv",
                                            "t.csv",
                                            "--svg",
                                            "p.svg"});
    // The streamed message is evaluated only when the assertion fails, so std::get<UsageError>
    // runs only on a parse that did not give SimulateOptions.
    ASSERT_TRUE(std::holds_alternative<SimulateOptions>(command))
        << std::get<UsageError>(command).message;
    const SimulateOptions& o = std::get<SimulateOptions>(command);
    // "3,1,3" gives {3, 1}: a repeated method is kept once, in the order it was first seen.
    EXPECT_EQ(o.methods, (std::vector<int>{3, 1}));
    EXPECT_EQ(o.subjects, 25000);
    EXPECT_EQ(o.steps, 51);
    // The seed is 2^64 - 1, the largest unsigned 64-bit value, so seeds use the full range while
    // "-1" is refused.
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.population.shape, Population::Shape::Uniform);
    EXPECT_EQ(o.population.lowest, 30);
    EXPECT_EQ(o.population.highest, 70);
    EXPECT_EQ(o.spreadLow, 5);
    EXPECT_EQ(o.spreadHigh, 10);
    EXPECT_EQ(o.missRate, 0.05);
    EXPECT_EQ(o.falseMepRate, 0.01);
    EXPECT_EQ(o.rawErrorPercent, 15);
    EXPECT_EQ(o.rfStartPercent, 25);
    EXPECT_EQ(o.csvPath, "t.csv");
    EXPECT_EQ(o.svgPath, "p.svg");
}

// One help request: shown parts must all appear on stdout, notShown parts, taken from other
// commands' help, must all be absent.
struct HelpCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> shown;     // parts the help holds
    std::vector<std::string> notShown;  // parts of other commands' help it leaves out
    friend void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }
};

class Help : public testing::TestWithParam<HelpCase> {};

// Help is not an error: status kExitDone, nothing on stderr, and the text goes to stdout.
TEST_P(Help, GoesToStdoutAndEndsWithStatusZero) {
    const HelpCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSim(c.arguments, out, err), kExitDone);
    EXPECT_EQ(err.str(), "");
    for (const std::string& part : c.shown)
        EXPECT_NE(out.str().find(part), std::string::npos) << part << "\n" << out.str();
    for (const std::string& part : c.notShown)
        EXPECT_EQ(out.str().find(part), std::string::npos) << part << "\n" << out.str();
}

// Fragments from both the replay and the simulate help plus the exit-status section, so a full
// help request must print all of them.
const std::vector<std::string> kWholeHelp = {
    "Usage: korvanel-sim replay [OPTIONS] [ANSWERS...]", "Usage: korvanel-sim simulate [OPTIONS]",
    "--rf-start P", "relative-frequency method", "Exit status: 0 done"};

// clang-format off
const HelpCase kHelpCases[] = {
    {.name = "long_option",  .arguments = {"--help"}, .shown = kWholeHelp, .notShown = {}},
    {.name = "short_option", .arguments = {"-h"},     .shown = kWholeHelp, .notShown = {}},
    {.name = "command",      .arguments = {"help"},   .shown = kWholeHelp, .notShown = {}},
    {.name = "replay",
     .arguments = {"replay", "--help"},
     .shown = {"Usage: korvanel-sim replay", "--cancel", "y or 1 for an MEP"},
     .notShown = {"--rf-start", "relative-frequency method"}},
    {.name = "simulate_after_an_option",
     .arguments = {"simulate", "--subjects", "5", "-h"},
     .shown = {"Usage: korvanel-sim simulate", "--false-mep-rate P", "relative-frequency method"},
     .notShown = {"--cancel"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Help, testing::ValuesIn(kHelpCases), testing_support::CaseName());

// Only the failing command's usage is printed: simulate's error shows simulate's usage and leaves
// replay's out.
TEST(RunSim, AnErrorInACommandShowsThatCommandsUsage) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSim({"simulate", "--steps", "0"}, out, err), kExitUsage);
    EXPECT_NE(err.str().find("Usage: korvanel-sim simulate"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("Usage: korvanel-sim replay"), std::string::npos) << err.str();
}

// 7 and then 5 give 5, whether the value is written as a separate word or after "=".
TEST(ParseArguments, RepeatedOptionsTakeTheLastValue) {
    const Command command = parseArguments({"simulate", "--steps", "7", "--steps=5"});
    ASSERT_TRUE(std::holds_alternative<SimulateOptions>(command))
        << std::get<UsageError>(command).message;
    EXPECT_EQ(std::get<SimulateOptions>(command).steps, 5);
}

// Each value is checked as it is read: 52 is refused although a later valid 5 would replace it,
// and the message names the refused value.
TEST(ParseArguments, EveryValueOfARepeatedOptionIsChecked) {
    const Command command = parseArguments({"simulate", "--steps", "52", "--steps=5"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(command));
    EXPECT_NE(std::get<UsageError>(command).message.find("--steps: must be 1 to 51, not 52"),
              std::string::npos);
}

// A table that cannot be written completely: status 1, one line naming the file and the reason,
// and an older file of that name as it was, with nothing left beside it.
struct OutputFault {
    std::string name;
    std::string option;  // --csv or --svg
    std::string fault;   // "missing folder", "full device", "file-size limit"
    // Compared with the text that follows the file name in the single error line on stderr.
    std::string reason;
    friend void PrintTo(const OutputFault& c, std::ostream* out) { *out << c.name; }
};

// Each case gets its own folder_, so the entry count at the end of the test sees only what that
// run left.
class UnwritableOutput : public testing::TestWithParam<OutputFault> {
protected:
    // folder_ is filled here, and every path the test writes lies inside it.
    void SetUp() override { testing_support::makePrivateFolder(folder_); }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload reports a failed removal through ignored instead of throwing out
        // of TearDown.
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_P(UnwritableOutput, EndsWithStatusOneAndKeepsTheOldFile) {
    const OutputFault& c = GetParam();
#if defined(_WIN32)
    if (c.fault == "full device") GTEST_SKIP() << "Windows has no /dev/full";
#endif
    // whyUnavailable gives a reason when no file-size limit can be set here, and the case is
    // skipped with that reason.
    if (c.fault == "file-size limit" && testing_support::FileSizeLimit::whyUnavailable())
        GTEST_SKIP() << *testing_support::FileSizeLimit::whyUnavailable();
    fs::path path = folder_ / "table";
    const std::string old = "an older table\n";
    // The file lies in a subfolder that is never created, so opening it fails and the folder must
    // stay empty.
    if (c.fault == "missing folder") path = folder_ / "missing" / "table";
    // Writes through this link fail with "No space left on device"; the link itself is the one
    // entry expected afterwards.
    if (c.fault == "full device") fs::create_symlink("/dev/full", path);
    // The older table is written before any limit is set; the temporary stream closes at the end
    // of the statement, so the content is on disk before runSim runs.
    if (c.fault == "file-size limit") std::ofstream(path) << old;

    std::ostringstream out;
    std::ostringstream err;
    int status = 0;
    {
        // The braces limit the FileSizeLimit's lifetime to the runSim call; it is gone before the
        // old file is read back below.
        std::optional<testing_support::FileSizeLimit> limit;
        if (c.fault == "file-size limit") limit.emplace(100);
        // Three subjects and two steps make a small run; the file option comes last, with the path
        // as its value.
        status = runSim({"simulate", "--subjects", "3", "--steps", "2", c.option, path.string()},
                        out, err);
    }
    EXPECT_EQ(status, kExitFileError);
    // The whole of stderr is one line: program name, "cannot write", the path and the reason.
    EXPECT_EQ(err.str(), "korvanel-sim: cannot write " + path.string() + ": " + c.reason + "\n");
    // The older table must read back byte for byte as it was written before the run.
    if (c.fault == "file-size limit") {
        std::ifstream in(path);
        std::ostringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), old);
    }
    // 0 entries for the missing folder, and 1 (the link or the old table) otherwise; any file left
    // beside the table would raise the count.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_))
        ++entries;
    EXPECT_EQ(entries, c.fault == "missing folder" ? 0u : 1u) << "nothing left beside it";
}

// clang-format off
const OutputFault kOutputFaults[] = {
    {.name = "csv_in_a_missing_folder",      .option = "--csv", .fault = "missing folder",
     .reason = "No such file or directory"},
    {.name = "csv_to_a_full_device",         .option = "--csv", .fault = "full device",
     .reason = "No space left on device"},
    {.name = "csv_over_the_file_size_limit", .option = "--csv", .fault = "file-size limit",
     .reason = "File too large"},
    {.name = "svg_over_the_file_size_limit", .option = "--svg", .fault = "file-size limit",
     .reason = "File too large"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, UnwritableOutput, testing::ValuesIn(kOutputFaults),
                         testing_support::CaseName());

}  // namespace
}  // namespace korvanel::sim

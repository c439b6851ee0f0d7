/*
 * Drives the `korvanel-sim` command through `runSim` with captured streams and checks its
 * `accuracy-table` and `plan` subcommands. The table is read back with `parseAccuracyTable` and
 * compared with `simulateAccuracyTable` and with the raw figures of `simulate`, all run on the
 * same small options. Further tests show that output does not depend on the thread count, that a
 * failing output file gives a file error, and that `plan` text matches the README. They also check
 * that `plan`'s answer counts agree with shares recomputed from `simulate`, that out-of-range
 * targets are refused and that `--help` defines coverage.
 */
#include "sim/accuracy_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "format/rounding.h"
#include "run/population_accuracy.h"
#include "sim/sim_main.h"
#include "sim/simulate.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace korvanel::sim {
namespace {

constexpr int kSmallSubjects = 60;
constexpr std::uint64_t kSmallSeed = 3;

// Exit status and everything written to standard output and standard error by one command run.
struct Ran {
    int status = 0;
    std::string out;
    std::string err;
};

Ran run(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runSim(arguments, out, err);
    return {status, out.str(), err.str()};
}

// The same subjects and seed as the command lines below, so direct calls reproduce exactly the
// simulation the command ran.
SimulateOptions smallOptions() {
    SimulateOptions options = accuracyTableOptions();
    options.subjects = kSmallSubjects;
    options.seed = kSmallSeed;
    return options;
}

// Rounds to four decimal places, half away from zero, as the table's figures are compared. For
// example, 0.12345 becomes 1234.5, then 1235, then 0.1235.
double kept(double value) {
    return roundHalfAwayFromZero(value * 1e4) / 1e4;
}

// A small table made again by the documented command reads back through the program's own
// reader as the table of the same simulation, and its figures are the simulator's own: the
// median, the 90th percentile and the coverage of `simulate` at every method and step.
TEST(AccuracyTable, TheCommandMakesTheTableOfTheSimulation) {
    const Ran made = run({"accuracy-table", "--subjects", std::to_string(kSmallSubjects), "--seed",
                          std::to_string(kSmallSeed), "--threads", "2"});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto parsed = parseAccuracyTable(made.out);
    ASSERT_TRUE(std::holds_alternative<AccuracyTable>(parsed)) << std::get<std::string>(parsed);
    const AccuracyTable& table = std::get<AccuracyTable>(parsed);
    // The recorded command leaves out `--threads`, so the thread count is not part of what
    // identifies the table.
    EXPECT_EQ(table.command, "korvanel-sim accuracy-table --subjects 60 --seed 3");
    EXPECT_EQ(table.subjects, kSmallSubjects);
    EXPECT_EQ(table, simulateAccuracyTable(smallOptions()));

    // The shipped table has the same shape: its rows are the same methods and steps.
    const AccuracyTable& shipped = shippedAccuracyTable();
    // Rows must match the shipped table in number and order, not just as a set.
    ASSERT_EQ(table.rows.size(), shipped.rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        EXPECT_EQ(table.rows[i].method, shipped.rows[i].method);
        EXPECT_EQ(table.rows[i].step, shipped.rows[i].step);
    }

    const SimulationTable simulated = simulate(smallOptions());
    for (const MethodTable& method : simulated.methods) {
        if (method.method == 0) continue;  // the literature's method is not in the table
        for (const StepRow& step : method.rows) {
            const AccuracyRow* row = table.row(method.method, step.step);
            ASSERT_NE(row, nullptr) << method.method << " " << step.step;
            EXPECT_EQ(row->medianError, kept(step.medianError));
            // The test takes entry 17 of `errorWithin` to be the simulator's 90th-percentile
            // error.
            EXPECT_EQ(row->errorWithin[17], kept(step.p90Error));
            EXPECT_EQ(row->coverage, kept(step.coverage));
        }
    }
}

TEST(AccuracyTable, TheSameSeedGivesTheSameTableOnAnyNumberOfThreads) {
    const Ran one = run({"accuracy-table", "--subjects", "24", "--seed", "9", "--threads", "1"});
    const Ran two = run({"accuracy-table", "--subjects", "24", "--seed", "9", "--threads", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, two.out);
    // A different seed without `--threads` must change the output, so the previous equality is not
    // a constant result.
    const Ran other = run({"accuracy-table", "--subjects", "24", "--seed", "10"});
    EXPECT_NE(other.out, one.out);
}

class AccuracyTableFile : public testing_support::TemporaryFolderTest {};

// With `--output` the table goes to the file and nothing goes to standard output; the file must
// parse as a whole table.
TEST_F(AccuracyTableFile, IsWrittenWholeOrNotAtAll) {
    const std::filesystem::path file = root / "table.csv";
    const Ran written = run({"accuracy-table", "--subjects", "8", "--output", file.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_TRUE(
        std::holds_alternative<AccuracyTable>(parseAccuracyTable(testing_support::fileText(file))));

#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no /dev/full to refuse the table";
#endif
    const std::filesystem::path full = root / "full.csv";
    // Writes to `/dev/full` fail for lack of space, so the command must report the path and exit
    // with `kExitFileError`.
    std::filesystem::create_symlink("/dev/full", full);
    const Ran refused = run({"accuracy-table", "--subjects", "8", "--output", full.string()});
    EXPECT_EQ(refused.status, kExitFileError);
    EXPECT_NE(refused.err.find("cannot write " + full.string()), std::string::npos) << refused.err;
}

// The operator's table, as the README shows it.
TEST(Plan, PrintsTheAnswersEachMethodNeedsFromTheShippedTable) {
    const Ran plan = run({"plan", "--within", "5", "--share", "0.9"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out,
              "korvanel-sim plan: answers until 9 of 10 subjects are within \u00b15 % of their "
              "true threshold\n"
              "From the shipped table (korvanel-sim accuracy-table --subjects 25000 --seed 1): "
              "the statistical MEP model's population, 25000 subjects; methods 3 and 4 from a "
              "raw estimate with an SD of 10 % of the threshold\n"
              "\n"
              "Method                                Answers  Coverage there\n"
              "1, without a priori information            14           0.928\n"
              "2, range 20 % to 80 %                      14           0.928\n"
              "3, refinement of a raw estimate            12           0.939\n"
              "4, confirmation of a good estimate         12           0.926\n"
              "\n"
              "Answers: the first step from which on the target is met at every later step.\n"
              "Coverage: the share of subjects whose interval (CI) shown at that step holds "
              "their true threshold.\n");
    // The defaults are this very target.
    EXPECT_EQ(run({"plan"}).out, plan.out);
    // A target of ±0.5 % for every subject is not reached within the 51 answers, and the row says
    // so instead of giving a count.
    const Ran never = run({"plan", "--within", "0.5", "--share", "1"});
    EXPECT_NE(never.out.find("1, without a priori information       not within 51 answers\n"),
              std::string::npos)
        << never.out;
}

// Any option of a simulation makes a fresh one; its answers agree with the share within ±5 %
// that `simulate` counts itself.
// The README's MEP-model section shows this very output.
TEST(Plan, TheReadmeShowsItsOutput) {
    const Ran plan = run({"plan", "--within", "5", "--share", "0.9"});
    std::string shown;
    std::istringstream lines(plan.out);
    // Indents each non-empty line by four spaces, as the README shows command output; empty lines
    // stay empty.
    for (std::string line; std::getline(lines, line);)
        shown += (line.empty() ? "" : "    " + line) + "\n";
    const std::string readme = testing_support::fileText(KORVANEL_README);
    EXPECT_NE(readme.find("    $ korvanel-sim plan --within 5 --share 0.9\n" + shown),
              std::string::npos)
        << shown;
}

TEST(Plan, AFreshSimulationAgreesWithTheSimulatorsOwnShares) {
    const Ran plan = run({"plan", "--subjects", std::to_string(kSmallSubjects), "--seed",
                          std::to_string(kSmallSeed), "--share", "0.8"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find("From a fresh simulation: korvanel-sim simulate --method 1,2,3,4 "
                            "--subjects 60 --steps 51 --seed 3 --population mep-model"),
              std::string::npos)
        << plan.out;
    const SimulationTable simulated = simulate(smallOptions());
    for (const MethodTable& method : simulated.methods) {
        if (method.method == 0) continue;
        // The first step from which on at least 4 in 5 subjects are within ±5 %.
        int from = 0;
        for (const StepRow& step : method.rows) {
            if (step.within5 >= 0.8) {
                if (from == 0) from = step.step;
            } else {
                from = 0;
            }
        }
        ASSERT_GT(from, 0) << method.method;
        const std::string line = std::to_string(method.method) + ", ";
        const std::size_t at = plan.out.find("\n" + line);
        ASSERT_NE(at, std::string::npos) << plan.out;
        // Takes the whole output line that starts with this method's number, without its newline.
        const std::string row = plan.out.substr(at + 1, plan.out.find('\n', at + 1) - at - 1);
        // The first 38 characters hold the method label, so the answer count is the first field
        // after them.
        std::istringstream fields(row.substr(38));
        int answers = 0;
        fields >> answers;
        EXPECT_EQ(answers, from) << row;
    }
}

TEST(Plan, RefusesATargetItCannotLookUp) {
    // Each target is refused with a usage status, prints nothing to standard output, and names the
    // offending option in its error.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"plan", "--share", "0.93"},
                                               {"plan", "--within", "0"},
                                               {"plan", "--within", "60"},
                                               {"plan", "--share", "1.5"}}) {
        const Ran refused = run(arguments);
        EXPECT_EQ(refused.status, kExitUsage) << arguments[1];
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(arguments[1]), std::string::npos) << refused.err;
    }
}

TEST(Plan, HelpSaysWhatCoverageIs) {
    const Ran help = run({"plan", "--help"});
    EXPECT_EQ(help.status, 0);
    // The help text wraps before "true threshold", so the expected text holds that line break.
    EXPECT_NE(help.out.find("the share of subjects whose interval (CI) shown at that step holds "
                            "their\ntrue threshold"),
              std::string::npos)
        << help.out;
}

}  // namespace
}  // namespace korvanel::sim

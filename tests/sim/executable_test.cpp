// The installed program itself, run as a separate process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_text.h"
#include "support/program_run.h"

namespace {

using korvanel::testing_support::Finished;

// Single quotes around the executable path keep it one word for the shell; arguments are appended
// unquoted, so the shell splits them on spaces.
Finished runProgram(const std::string& arguments) {
    return korvanel::testing_support::runCommand(std::string("'") + KORVANEL_SIM_EXECUTABLE + "' " +
                                                 arguments);
}

TEST(Executable, BadArgumentsEndWithStatusTwoAndUsage) {
    // Each list is refused in its own way (range, missing answers, unknown command or method, mt
    // outside 0 to 100); status 2 is the usage status across a real process boundary.
    for (const char* arguments :
         {"simulate --steps 52", "replay --method 2", "simulate --subjects -3",
          "simulate --method 9", "frobnicate", "replay --method 3 --mt 150 ny",
          "replay --method 4 --mt -5 ny"}) {
        const Finished f = runProgram(arguments);
        EXPECT_EQ(f.status, 2) << arguments;
        EXPECT_EQ(f.out, "") << arguments;
        EXPECT_NE(f.err.find("Usage: korvanel-sim"), std::string::npos) << arguments;
    }
}

TEST(Executable, HelpEndsWithStatusZero) {
    // Help as a separate process: status 0, usage on stdout, stderr empty.
    const Finished f = runProgram("--help");
    EXPECT_EQ(f.status, 0);
    EXPECT_NE(f.out.find("Usage: korvanel-sim"), std::string::npos);
    EXPECT_EQ(f.err, "");
}

TEST(Executable, VersionIsTheProjectsVersion) {
    const Finished f = runProgram("--version");
    EXPECT_EQ(f.status, 0);
    // The whole of stdout is one line of the program name and the version macro.
    EXPECT_EQ(f.out, std::string("korvanel-sim ") + KORVANEL_VERSION + "\n");
    EXPECT_EQ(f.err, "");
}

TEST(Executable, ReplaysTheWorkedSeries) {
    // Method 2 replayed on n y n y y must print this estimate and interval and the table rows
    // shown.
    const Finished f = runProgram("replay --method 2 n y n y y");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("  MT Estimate: 54.64\n  CI: 47.43 - 60.52\n"), std::string::npos)
        << f.out;
    EXPECT_NE(f.out.find("\n05  054.64  1.0   047.30  058.54\n04  057.29"), std::string::npos)
        << f.out;
}

TEST(Executable, SimulatesAndWritesTheTable) {
    // The process id in the name keeps test processes running at the same time from sharing one
    // CSV file.
    const std::filesystem::path csv = std::filesystem::temp_directory_path() /
                                      ("korvanel-sim-test-" + std::to_string(::getpid()) + ".csv");
    const Finished f = runProgram("simulate --subjects 20 --steps 5 --method 2 --seed 3 --csv '" +
                                  csv.string() + "'");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("Method 2: Threshold estimation in the range from 20% to 80%"),
              std::string::npos);
    std::ifstream file(csv);
    std::string header;
    std::getline(file, header);
    // Only the first 12 characters, "method,step,", are checked; the rest of the header is left
    // free.
    EXPECT_EQ(header.substr(0, 12), "method,step,");
    std::filesystem::remove(csv);
}

// The cluster script's tasks, run here as Slurm would run them (the array's task number in
// SLURM_ARRAY_TASK_ID), give what one unsharded run of the program prints and writes.
TEST(Executable, SlurmScriptsShardsAndMergeGiveTheUnshardedRun) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("korvanel-sim-slurm-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string settings = "--population mep-model --subjects 13 --steps 6 --seed 4";
    // The script is given the executable through KORVANEL_SIM; both paths are single-quoted for
    // the shell.
    const std::string script = std::string("KORVANEL_SIM='") + KORVANEL_SIM_EXECUTABLE + "' '" +
                               KORVANEL_SIM_SLURM_SCRIPT + "' ";
    // Three array tasks, 0 to 2, each run with the same settings and told there are 3 shards; each
    // must exit with 0.
    for (int k = 0; k < 3; ++k) {
        const Finished task = korvanel::testing_support::runCommand(
            "SLURM_ARRAY_TASK_ID=" + std::to_string(k) + " " + script + "shard 3 '" +
            folder.string() + "' " + settings);
        ASSERT_EQ(task.status, 0) << task.err;
    }
    const Finished merge =
        korvanel::testing_support::runCommand(script + "merge 3 '" + folder.string() + "'");
    ASSERT_EQ(merge.status, 0) << merge.err;

    const std::filesystem::path csv = folder / "whole.csv";
    // The same settings in one unsharded run, writing its own CSV for comparison.
    const Finished whole = runProgram("simulate " + settings + " --csv '" + csv.string() + "'");
    ASSERT_EQ(whole.status, 0) << whole.err;
    using korvanel::testing_support::fileText;
    // The merged text table must equal the unsharded stdout and the merged CSV its file; the plot
    // and subject files need only be non-empty.
    EXPECT_EQ(fileText(folder / "table.txt"), whole.out);
    EXPECT_EQ(fileText(folder / "table.csv"), fileText(csv));
    EXPECT_FALSE(fileText(folder / "plot.svg").empty());
    EXPECT_FALSE(fileText(folder / "subjects.csv").empty());
    std::filesystem::remove_all(folder);
}

}  // namespace

// korvanel-runs itself, run as a separate process: it finds the runs where the program keeps
// them, and ends with the status scripts rely on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "journal/run_journal.h"
#include "support/live_run.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using korvanel::testing_support::Finished;

const fs::path kJournals = fs::path(KORVANEL_RUNS_TEST_DATA) / "journals";

// The program with only the environment given, so that no variable of the test's own leaks in.
Finished runWith(const std::string& environment, const std::string& arguments) {
    return korvanel::testing_support::runCommand("env -i " + environment + " '" +
                                                 KORVANEL_RUNS_EXECUTABLE + "' " + arguments);
}

class RunsExecutable : public korvanel::testing_support::TemporaryFolderTest {
protected:
    // The fixture journals as the runs of a user whose data folder is `data`.
    void placeRuns(const fs::path& data) {
        fs::create_directories(data / "korvanel");
        fs::copy(kJournals, data / "korvanel" / "runs");
    }

    const fs::path& work = root;
};

TEST_F(RunsExecutable, ReadsTheRunsFromTheDataFolderXdgNames) {
    placeRuns(work / "xdg");
    const Finished f =
        runWith("XDG_DATA_HOME='" + (work / "xdg").string() + "' HOME=/nonexistent", "list");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("S016_2026-11-10_080000.csv"), std::string::npos) << f.out;
}

TEST_F(RunsExecutable, ElseFromTheUsersLocalShare) {
    placeRuns(work / "home" / ".local" / "share");
    const Finished f = runWith("HOME='" + (work / "home").string() + "'", "list --subject S014");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("S014_2026-11-09_093000.csv"), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find("S016"), std::string::npos) << f.out;
}

TEST_F(RunsExecutable, WithoutAUserFolderSaysSoAndEndsWithStatusOne) {
    const Finished f = runWith("XDG_DATA_HOME=relative/path", "list");
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(f.err, std::string("korvanel-runs: ") + korvanel::kNoDataFolderReason + "\n");
}

TEST_F(RunsExecutable, BadArgumentsEndWithStatusTwoAndTheUsage) {
    for (const char* arguments : {"", "frobnicate", "export", "list --subject", "export --to"}) {
        const Finished f = runWith("HOME='" + work.string() + "'", arguments);
        EXPECT_EQ(f.status, 2) << arguments;
        EXPECT_EQ(f.out, "") << arguments;
        EXPECT_NE(f.err.find("Usage: korvanel-runs"), std::string::npos) << arguments;
    }
}

TEST_F(RunsExecutable, HelpEndsWithStatusZero) {
    const Finished f = runWith("HOME='" + work.string() + "'", "--help");
    EXPECT_EQ(f.status, 0);
    EXPECT_NE(f.out.find("Usage: korvanel-runs export"), std::string::npos);
    EXPECT_EQ(f.err, "");
}

TEST_F(RunsExecutable, VersionIsTheProjectsVersion) {
    const Finished f = runWith("HOME='" + work.string() + "'", "--version");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.out, std::string("korvanel-runs ") + KORVANEL_VERSION + "\n");
    EXPECT_EQ(f.err, "");
}

// The program writes a run while korvanel-runs, another process, exports: the lock of the
// writer keeps the half run out of the dataset and the summary, and the export names it.
TEST_F(RunsExecutable, LeavesOutTheRunAnotherProcessIsWriting) {
    fs::create_directories(work / "xdg" / "korvanel");
    fs::copy(fs::path(KORVANEL_RUNS_TEST_DATA) / "rest_and_active",
             work / "xdg" / "korvanel" / "runs");
    korvanel::RunJournal journal;
    korvanel::RunDetails details;
    details.subject = "S020";
    details.session = "1";
    korvanel::testing_support::startLiveRun(journal, work / "xdg" / "korvanel" / "runs", details,
                                            {2027, 3, 4, 10, 30, 0, 60}, {1, 0});
    const std::string live = journal.path().filename().string();

    const std::string environment = "XDG_DATA_HOME='" + (work / "xdg").string() + "'";
    const std::string exportTo = "export --to '" + (work / "out").string() + "' --csv '" +
                                 (work / "runs.csv").string() + "'";
    const Finished during = runWith(environment, exportTo);
    EXPECT_EQ(during.status, 0) << during.err;
    EXPECT_NE(during.out.find("Exported 4 runs"), std::string::npos) << during.out;
    EXPECT_NE(during.out.find("Left out 1 run in progress"), std::string::npos) << during.out;
    EXPECT_NE(during.out.find("  " + live + "\n"), std::string::npos) << during.out;
    std::ifstream summary(work / "runs.csv");
    const std::string csv((std::istreambuf_iterator<char>(summary)), {});
    EXPECT_EQ(csv.find(live), std::string::npos) << csv;
    EXPECT_EQ(csv.find("in progress"), std::string::npos) << csv;

    // Once the run has ended, the next export takes it.
    journal.end({2027, 3, 4, 10, 32, 0, 60}, korvanel::JournalEndReason::quit);
    fs::remove_all(work / "out");
    const Finished after = runWith(environment, exportTo);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("Exported 5 runs"), std::string::npos) << after.out;
    EXPECT_EQ(after.out.find("in progress"), std::string::npos) << after.out;
}

}  // namespace

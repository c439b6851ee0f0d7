// A run in progress is left out of both exports, read with a real lock held by the program's
// own journal writer, and the exports say so; once the run has ended, it is exported.

#include "records/runs_to_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/run_journal.h"
#include "records/bids_export.h"
#include "records/run_listing.h"
#include "records/summary_csv.h"
#include "support/live_run.h"
#include "support/run_details_samples.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

const fs::path kRestAndActive = fs::path(KORVANEL_RUNS_TEST_DATA) / "rest_and_active";

class RunsToExportTest : public testing_support::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        fs::copy(kRestAndActive, root);
    }

    // A run of S020 started at 10:30 with three answers, its journal written (and locked) by
    // the journal writer as in the program.
    void startRun(RunJournal& journal) {
        testing_support::startLiveRun(journal, root,
                                      testing_support::measured("S020", "1", "FDI", "rest"),
                                      {2027, 3, 4, 10, 30, 0, 60}, {0, 1, 0});
        ASSERT_TRUE(journal.isWriting());
    }
};

TEST_F(RunsToExportTest, ARunInProgressIsLeftOutOfBothExportsUntilItHasEnded) {
    RunJournal journal;
    startRun(journal);
    const fs::path live = journal.path();
    const std::vector<RunEntry> listed = listRuns(root).entries;
    ASSERT_EQ(listed.size(), 5u);
    ASSERT_EQ(listed.front().file, live);
    EXPECT_EQ(listed.front().end, RunEnd::inProgress);

    const RunsToExport during = readRunsToExport(listed);
    EXPECT_EQ(during.inProgress, std::vector<fs::path>{live});
    EXPECT_EQ(during.journals.size(), 4u);
    EXPECT_EQ(during.entries.size(), 4u);
    for (const JournalFile& file : during.journals)
        EXPECT_NE(file.file, live);
    const BidsExport dataset = bidsExport(during.journals, "1.0.0");
    EXPECT_EQ(dataset.runs, 4u);
    for (const FolderFile& file : dataset.files)
        EXPECT_EQ(file.path.string().find("run-5"), std::string::npos) << file.path;
    const std::string csv = summaryCsv(during.entries);
    EXPECT_EQ(csv.find(live.filename().string()), std::string::npos) << csv;
    EXPECT_EQ(csv.find("in progress"), std::string::npos) << csv;
    EXPECT_EQ(inProgressLeftOutText({live.filename().string()}),
              "Left out 1 run in progress (a Korvanel is still writing its journal; export it "
              "again once it has ended):\n  S020_2027-03-04_103000.csv\n");

    // Ended (its end line written, its lock let go): exported like any other run.
    journal.end({2027, 3, 4, 10, 35, 0, 60}, JournalEndReason::reset);
    const RunsToExport after = readRunsToExport(listed);
    EXPECT_TRUE(after.inProgress.empty());
    EXPECT_EQ(after.journals.size(), 5u);
    EXPECT_EQ(bidsExport(after.journals, "1.0.0").runs, 5u);
    const auto ended = std::find_if(after.entries.begin(), after.entries.end(),
                                    [&](const RunEntry& entry) { return entry.file == live; });
    ASSERT_NE(ended, after.entries.end());
    EXPECT_EQ(ended->end, RunEnd::ended);
    EXPECT_EQ(ended->answers, 3u);
}

// The list was read before the run started: the export looks again and still leaves it out.
TEST_F(RunsToExportTest, TheLockIsLookedAtWhenTheExportReads) {
    RunJournal journal;
    startRun(journal);
    RunEntry stale = readRunEntry(journal.path());
    stale.end = RunEnd::interrupted;  // as a list read a moment earlier would have it
    const RunsToExport runs = readRunsToExport({stale});
    EXPECT_EQ(runs.inProgress.size(), 1u);
    EXPECT_TRUE(runs.journals.empty());
}

TEST(InProgressLeftOutText, CountsAndNamesEveryRunLeftOut) {
    EXPECT_EQ(inProgressLeftOutText({}), "");
    EXPECT_EQ(inProgressLeftOutText({"a.csv", "b.csv"}),
              "Left out 2 runs in progress (a Korvanel is still writing their journals; export "
              "them again once they have ended):\n  a.csv\n  b.csv\n");
}

}  // namespace
}  // namespace korvanel

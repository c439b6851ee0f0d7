// Marks on runs carried into the list, the summary table, the plot's points and the BIDS
// export.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "journal/run_marks.h"
#include "records/bids_export.h"
#include "records/run_listing.h"
#include "records/summary_csv.h"
#include "records/threshold_history.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

const fs::path kTwoSubjects = fs::path(KORVANEL_RUNS_TEST_DATA) / "two_subjects";

class MarksFiles : public testing_support::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        for (const auto& item : fs::directory_iterator(kTwoSubjects))
            fs::copy_file(item.path(), root / item.path().filename());
    }
    fs::path journal(const char* name) const { return root / name; }
};

// The list, the summary, the plot and the export all carry the marks.
TEST_F(MarksFiles, CarriedEverywhereARunGoes) {
    const fs::path first = journal("S014_2026-11-02_091500.csv");
    const fs::path second = journal("S014_2026-11-02_093000.csv");
    ASSERT_EQ(writeMarks(first, {true, "coil moved", "", false}), std::nullopt);
    ASSERT_EQ(writeMarks(second, {false, "", "the good one", true}), std::nullopt);

    const RunListing listing = listRuns(root);
    std::map<std::string, RunEntry> byName;
    for (const RunEntry& entry : listing.entries)
        byName[entry.file.filename().string()] = entry;
    ASSERT_EQ(byName.size(), 7u);  // the marks files are no journals
    EXPECT_FALSE(byName.at(first.filename().string()).isValid());
    EXPECT_EQ(runListTexts(byName.at(first.filename().string()))[10], "not valid: coil moved");
    EXPECT_EQ(runListTexts(byName.at(second.filename().string()))[10], "session's threshold; note");
    EXPECT_EQ(readRunEntry(second).marks.note, "the good one");

    const std::string csv =
        summaryCsv({byName.at(first.filename().string()), byName.at(second.filename().string())});
    EXPECT_NE(csv.find(",damage,valid,not_valid_reason,note,session_threshold\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",ended,,0,coil moved,,0\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",ended,,1,,the good one,1\n"), std::string::npos) << csv;

    // The plot leaves the run that is not valid out and marks the session's threshold.
    const std::vector<ThresholdPoint> points = thresholdHistory(listing.entries, "S014");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].file, second);
    EXPECT_TRUE(points[0].sessionThreshold);
    EXPECT_FALSE(points[1].sessionThreshold);

    // BIDS: the run that is not valid is left out unless asked for; the session's threshold
    // is the chosen run's value.
    std::vector<JournalFile> journals;
    for (const RunEntry& entry : listing.entries)
        journals.push_back({entry.file, readJournalFile(entry.file), entry.marks});
    const BidsExport plain = bidsExport(journals, "1.0.0");
    EXPECT_EQ(plain.runs, 5u);
    EXPECT_NE(std::find(plain.leftOut.begin(), plain.leftOut.end(),
                        first.filename().string() + ": marked not valid (coil moved)"),
              plain.leftOut.end());
    const BidsExport all = bidsExport(journals, "1.0.0", {.includeNotValid = true});
    EXPECT_EQ(all.runs, 6u);
    std::string firstSidecar;
    std::string secondSidecar;
    for (const FolderFile& file : all.files) {
        if (file.path.filename() == "sub-S014_ses-1_task-motorthreshold_run-1_beh.json")
            firstSidecar = file.bytes;
        if (file.path.filename() == "sub-S014_ses-1_task-motorthreshold_run-2_beh.json")
            secondSidecar = file.bytes;
    }
    EXPECT_NE(secondSidecar.find("\"SessionThreshold\": {\n    \"Value\": 39.41,"),
              std::string::npos)
        << secondSidecar;
    EXPECT_NE(secondSidecar.find("\"IsThisRun\": true"), std::string::npos);
    // The first run was at rest; the chosen one's state was not given: not its threshold.
    EXPECT_EQ(firstSidecar.find("SessionThreshold"), std::string::npos) << firstSidecar;
    EXPECT_NE(firstSidecar.find("\"valid\": 0"), std::string::npos);
}

}  // namespace
}  // namespace korvanel

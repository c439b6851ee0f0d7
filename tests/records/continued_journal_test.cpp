// A run begun under an older program and continued by this one: its journal keeps its format's
// columns, and the list, both exports and the run's view read it whole, as a clean run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/bids_export.h"
#include "records/run_listing.h"
#include "records/runs_to_export.h"
#include "records/summary_csv.h"
#include "run/run_continuation.h"
#include "run/run_session.h"
#include "support/file_text.h"
#include "support/older_journal.h"
#include "support/run_parameters.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

class ContinuedJournal : public testing_support::TemporaryFolderTest,
                         public testing::WithParamInterface<int> {};

TEST_P(ContinuedJournal, IsListedAndExportedWhole) {
    const int format = GetParam();
    // The run under the older program: 6 answers, then the program stopped.
    fs::path written;
    {
        RunSessionSeams seams;
        seams.journalFolder = [this] { return root / "original"; };
        RunSession original(seams);
        original.start(2, testing_support::parametersOf);
        for (const int response : {1, 0, 0, 1, 1, 0})
            original.answer(response, 2);
        written = original.journal().path();
    }
    fs::create_directories(root / "runs");
    const fs::path file = root / "runs" / written.filename();
    std::ofstream(file, std::ios::binary)
        << testing_support::asFormat(testing_support::fileText(written), format);

    // Continued here: answers, a take-back, Reset, an answer after it, Quit.
    RunSession continued;
    const LocalDateTime started{2026, 12, 13, 14, 30, 5};
    ASSERT_FALSE(
        continueRun(continued, file, readJournalFile(file), plainStamp(started)).has_value());
    for (const int response : {1, 1})
        continued.answer(response, 2);
    ASSERT_TRUE(continued.takeBack().has_value());
    continued.answer(0, 2);
    continued.reset();
    continued.answer(1, 2);
    continued.quit();

    const RunListing listing = listRuns(root / "runs");
    ASSERT_EQ(listing.entries.size(), 1u);
    const RunEntry& entry = listing.entries.front();
    EXPECT_TRUE(entry.isRun()) << entry.problem;
    EXPECT_EQ(entry.format, format);
    EXPECT_EQ(entry.damage, "");
    EXPECT_EQ(entry.answers, 6u + 2u + 1u);
    EXPECT_EQ(entry.end, RunEnd::ended) << "the end lines written since tell it";

    const RunsToExport chosen = readRunsToExport(listing.entries);
    ASSERT_EQ(chosen.journals.size(), 1u);
    const BidsExport exported = bidsExport(chosen.journals, "1.0.0");
    EXPECT_EQ(exported.runs, 1u);
    EXPECT_TRUE(exported.leftOut.empty()) << exported.leftOut.front();
    const std::string csv = summaryCsv(chosen.entries);
    EXPECT_EQ(csv.find("damaged"), std::string::npos) << csv;
}

INSTANTIATE_TEST_SUITE_P(Formats, ContinuedJournal, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& param) {
                             return "format" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace korvanel

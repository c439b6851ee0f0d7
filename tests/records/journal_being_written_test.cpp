// A journal read again and again while its run writes it, as the run browser does while a run
// goes on: every reading shows the run as far as its whole lines go, never a row cut short or
// damage, and the file the run writes ends exactly as it would have without the readings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/methods.h"
#include "journal/run_journal.h"
#include "records/run_listing.h"
#include "run/pest_run.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;
using JournalBeingWritten = testing_support::TemporaryFolderTest;

constexpr LocalDateTime kStart{2026, 12, 13, 14, 30, 5};

// A run of 51 answers written by the program's own journal, with a Reset halfway.
std::vector<double> writeRun(const fs::path& folder, std::atomic<bool>& done) {
    std::vector<double> estimates;
    PestRun run;
    run.start(20, 80, kRunSpread);
    RunJournal journal;
    RunDetails details;
    details.subject = "S014";
    journal.begin(folder, journalHeader(2, {20, 80}, kStart, details));
    for (int answer = 0; answer < PestRun::kMaxSteps; ++answer) {
        if (answer == 30) {
            journal.end(kStart, JournalEndReason::reset);
            run.resetStepCount();
        }
        const auto step = run.record((answer * 7) % 3 == 0 ? 1 : 0, 2);
        journal.append(journalRowOf(*step, 0));
        estimates.push_back(step->estimate);
    }
    journal.end(kStart, JournalEndReason::quit);
    done = true;
    return estimates;
}

TEST_F(JournalBeingWritten, IsShownWholeLinesOnlyAndLeftUndamaged) {
    const fs::path& folder = root;

    std::atomic<bool> done = false;
    std::vector<double> estimates;
    std::thread writer([&] { estimates = writeRun(folder, done); });

    int readings = 0;
    std::vector<std::string> wrong;
    std::size_t answersSeen = 0;
    while (!done) {
        for (const RunEntry& entry : listRuns(folder).entries) {
            ++readings;
            if (!entry.isRun()) {
                // The file exists a moment before its header is in it.
                if (entry.problem != "the file is empty" &&
                    entry.problem.find("ends before the column names") == std::string::npos)
                    wrong.push_back(entry.problem);
                continue;
            }
            if (!entry.damage.empty()) wrong.push_back(entry.damage);
            if (entry.answers < answersSeen) wrong.push_back("answers went back");
            answersSeen = entry.answers;
        }
    }
    writer.join();

    EXPECT_EQ(wrong, std::vector<std::string>());
    EXPECT_GT(readings, 0);
    const std::vector<RunEntry> entries = listRuns(folder).entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(statusText(entries[0]), "ended");
    EXPECT_EQ(entries[0].answers, static_cast<std::size_t>(PestRun::kMaxSteps));
    EXPECT_EQ(entries[0].estimate, estimates.back());

    // Every estimate is in the file as the run computed it: the readings changed nothing.
    const Journal journal = readJournalFile(entries[0].file);
    ASSERT_EQ(journal.answerCount(), estimates.size());
    for (std::size_t i = 0; i < estimates.size(); ++i)
        EXPECT_EQ(journal.allRows()[i].estimate, estimates[i]) << i;
    EXPECT_FALSE(journal.truncatedLine.has_value());
    EXPECT_EQ(fileText(entries[0].file).back(), '\n');
}

}  // namespace
}  // namespace korvanel

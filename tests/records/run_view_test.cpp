/*
 * Checks that runView rebuilds, from a journal file alone, what a run showed at its last answer:
 * the method, the step, the history newest first, the estimate with its interval arrays, the stage
 * and the guide rows. journalOfRun drives a PestRun and the RunJournal writer side by side, so the
 * run's own StepResults and arrays serve as the expected values. Two fixture journals cover a run
 * with a reset and a run with no answers.
 */
#include "records/run_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "journal/run_journal.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// Fixture folder named by a build-time define; it holds prepared journals such as the two_subjects
// runs.
const fs::path kData = KORVANEL_RUNS_TEST_DATA;
using RunViewTest = testing_support::TemporaryFolderTest;

// A run given `answers` ('y', 'n'; 'b' takes the latest back) in `method` 2, its journal written
// into `folder` by the program's writer and read back; `steps` gets what the run computed.
Journal journalOfRun(const fs::path& folder, const std::string& answers, PestRun& run,
                     std::vector<StepResult>& steps) {
    // The run is seeded with outputs 20 and 80, the same pair the header below records, so the
    // journal and the live run describe one run.
    run.start(20, 80, kRunSpread);
    RunJournal journal;
    journal.begin(folder, journalHeader(2, {20, 80}, {2026, 12, 13, 14, 30, 5}));
    for (char a : answers) {
        if (a == 'b') {  // the latest answer taken back
            // The take-back row names the step of the latest kept answer, so `answers` must never
            // hold more 'b' than answers before it, or steps.back() is called on an empty vector.
            journal.appendTakeBack(steps.back().step);
            run.takeBack();
            steps.pop_back();
            continue;
        }
        // 'y' is recorded as 1 and every other letter as 0; the returned value is dereferenced, so
        // record is expected to yield a result for each answer.
        steps.push_back(*run.record(a == 'y' ? 1 : 0, 2));
        journal.append(journalRowOf(steps.back(), 0));
    }
    // Reading the file back, rather than using the writer's memory, makes each test cover the
    // written format too.
    return readJournalFile(journal.path());
}

TEST_F(RunViewTest, ShowsWhatTheMainWindowShowedAtTheLastAnswer) {
    PestRun run;
    std::vector<StepResult> steps;
    // Thirteen answers with no take-backs, so the run ends at step 13.
    const Journal journal = journalOfRun(root, "nynyynnyynyny", run, steps);
    const RunView view = runView(journal);

    EXPECT_EQ(view.method, 2);
    EXPECT_EQ(view.step, 13);
    ASSERT_EQ(view.history.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(view.history[i], steps[steps.size() - 1 - i].historyLine) << i;
    EXPECT_EQ(view.mtEstimate, steps.back().mtEstimate);
    EXPECT_EQ(view.confidence, steps.back().confidence);
    EXPECT_EQ(view.stage, steps.back().cue.stage);
    // The arrays are indexed by step from 1 to 13, so slot 0 is left unchecked.
    for (int n = 1; n <= 13; ++n) {
        const auto i = static_cast<std::size_t>(n);
        EXPECT_EQ(view.estimate[i], run.estimate[i]) << n;
        EXPECT_EQ(view.lciarray[i], run.lciarray[i]) << n;
        EXPECT_EQ(view.uciarray[i], run.uciarray[i]) << n;
    }

    // Guide rows for 80, 100 and 125 percent are computed from the view, then compared with
    // guideRowText fed the live run's estimate at step 13.
    const auto rows = guideRows(view, {80, 100, 125}, run.tables);
    ASSERT_TRUE(rows.has_value());
    const int percents[] = {80, 100, 125};
    for (std::size_t i = 0; i < 3; ++i) {
        const GuideRowText expected = guideRowText(percents[i], run.estimate[13], 13, run.tables);
        EXPECT_EQ((*rows)[i].value, expected.value);
        EXPECT_EQ((*rows)[i].interval, expected.interval);
    }
}

TEST_F(RunViewTest, AnswersTakenBackAreNotShown) {
    PestRun takenRun;
    PestRun plainRun;
    std::vector<StepResult> takenSteps;
    std::vector<StepResult> plainSteps;
    const RunView taken =
        runView(journalOfRun(root / "taken", "nynyyybbnyynnbnny", takenRun, takenSteps));
    const RunView plain =
        runView(journalOfRun(root / "plain", "nynynyynnny", plainRun, plainSteps));
    EXPECT_EQ(taken.step, 11);
    EXPECT_EQ(taken.history, plain.history);
    EXPECT_EQ(taken.mtEstimate, plain.mtEstimate);
    EXPECT_EQ(taken.confidence, plain.confidence);
    EXPECT_EQ(taken.stage, plain.stage);
    EXPECT_EQ(taken.estimate, plain.estimate);
    EXPECT_EQ(taken.lciarray, plain.lciarray);
    EXPECT_EQ(taken.uciarray, plain.uciarray);
}

// With three answers there is no estimate yet, and guideRows then yields no rows at all.
TEST_F(RunViewTest, BeforeTheFourthAnswerShowsNoEstimateNorGuides) {
    PestRun run;
    std::vector<StepResult> steps;
    const RunView view = runView(journalOfRun(root, "nyn", run, steps));
    EXPECT_EQ(view.step, 3);
    EXPECT_EQ(view.history.size(), 3u);
    EXPECT_FALSE(view.mtEstimate.has_value());
    EXPECT_FALSE(guideRows(view, {80, 100, 120}, run.tables).has_value());
}

TEST_F(RunViewTest, AfterAResetTheReadoutsAreOfThePartSinceItAndTheHistoryOfTheWholeRun) {
    // The journal holds a reset: history counts all 14 answers of the run, while step, estimates
    // and the missing MT estimate come only from the 2 answers after the reset.
    const RunView view =
        runView(readJournalFile(kData / "two_subjects" / "S014_2026-11-09_093000.csv"));
    EXPECT_EQ(view.method, 3);
    EXPECT_EQ(view.history.size(), 14u);
    EXPECT_EQ(view.step, 2);
    EXPECT_EQ(view.estimate[2], 39.07);
    EXPECT_EQ(view.estimate[1], 39.4);
    EXPECT_FALSE(view.mtEstimate.has_value());
    EXPECT_EQ(view.history.front(), historyLine(2, 39.4, 1, {35.39894373, 41.97200239}));
}

TEST_F(RunViewTest, ARunWithoutAnswersShowsNothing) {
    // A journal with a header but no answer rows gives step 0, an empty history and no estimate.
    const RunView view =
        runView(readJournalFile(kData / "two_subjects" / "S-015_2026-11-04_110000.csv"));
    EXPECT_EQ(view.step, 0);
    EXPECT_TRUE(view.history.empty());
    EXPECT_FALSE(view.mtEstimate.has_value());
}

}  // namespace
}  // namespace korvanel

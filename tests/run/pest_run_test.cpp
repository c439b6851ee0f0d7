/*
 * Checks PestRun, the step-by-step threshold run. start seeds the first output from lower and
 * upper bounds. record and recordNumbers then take one yes/no response at a time under a chosen
 * method and return that step's estimate, interval, history line and progress cue. Runs are set up
 * through startedRun and fed y/n strings through answer. The results are compared with worked
 * values, with the engine's own search and with the step limit. Further cases cover the bell cues
 * of each method, the stage colours and the readout texts.
 */
#include "run/pest_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "run/readouts.h"
#include "support/case_name.h"

namespace korvanel {
namespace {

// Clears the step count before start so the first recorded response is step 1, and always uses
// kRunSpread.
PestRun startedRun(double lower, double upper) {
    PestRun run;
    run.resetStepCount();
    run.start(lower, upper, kRunSpread);
    return run;
}

// Maps 'y' to 1 and any other character to 0. A refused step fails the test and is left out of the
// result, so the result's size equals the number of accepted steps.
std::vector<StepResult> answer(PestRun& run, int method, const std::string& answers) {
    std::vector<StepResult> results;
    for (char a : answers) {
        auto result = run.record(a == 'y' ? 1 : 0, method);
        EXPECT_TRUE(result.has_value());
        if (result) results.push_back(*result);
    }
    return results;
}

TEST(PestRun, StartGivesTheFirstOutputOfEachMethod) {
    struct Case {
        double lower, upper, first;
        const char* shown;
    };
    // Each row gives the bounds, the exact first output and how nextOutputText rounds it, for
    // example 49.75 shows as 50 and 46.77 as 47.
    for (const Case& c : {Case{0, 100, 37, "37"}, Case{20, 80, 45, "45"}, Case{35, 65, 49.75, "50"},
                          Case{38, 56, 46.77, "47"}, Case{-5, 25, 9.5, "10"}}) {
        PestRun run;
        const double first = run.start(c.lower, c.upper, kRunSpread);
        EXPECT_NEAR(first, c.first, 1e-9);
        EXPECT_EQ(run.teststim, first);
        EXPECT_EQ(run.outputToTry, first);
        EXPECT_EQ(run.mysetting, 50) << "START leaves the current estimate alone";
        EXPECT_EQ(run.engine.myspread, kRunSpread);
        EXPECT_EQ(nextOutputText(first), c.shown);
    }
}

TEST(PestRun, MethodTwoRunShowsTheEstimateFromStepFour) {
    PestRun run = startedRun(20, 80);
    // Answers n, y, n, y under method 2. The first three steps carry no estimate or interval text
    // and the fourth carries both, with its estimate and bounds also stored at index 4 of the
    // per-step arrays.
    const auto steps = answer(run, 2, "nyny");
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(steps[i].mtEstimate.has_value()) << "step " << i + 1;
        EXPECT_FALSE(steps[i].confidence.has_value()) << "step " << i + 1;
    }
    const StepResult& fourth = steps[3];
    EXPECT_EQ(fourth.step, 4);
    EXPECT_EQ(fourth.nextOutput, "55");
    EXPECT_EQ(fourth.mtEstimate, "MT Estimate: 54.64");
    EXPECT_EQ(fourth.confidence, "CI: 47.43 - 60.52");
    EXPECT_EQ(run.estimate[4], run.mysetting);
    EXPECT_EQ(run.lciarray[4], fourth.interval.lower);
    EXPECT_EQ(run.uciarray[4], fourth.interval.upper);
}

TEST(PestRun, ResponseIsRecordedAtTheOutputOnDisplay) {
    PestRun run = startedRun(35, 65);
    const auto steps = answer(run, 3, "y");
    // The display shows 49.75 while the trial log keeps the rounded 50. lastsetting and the
    // history line keep the unrounded value.
    EXPECT_EQ(steps[0].shownOutput, 49.75);
    EXPECT_EQ(steps[0].recordedOutput, 50);
    EXPECT_EQ(run.engine.thevariable2[3], 50);
    EXPECT_EQ(run.lastsetting, 49.75);
    EXPECT_EQ(steps[0].historyLine.substr(0, 12), "01  049.75  ");
}

TEST(PestRun, FirstMethodOneLineHasTheLowerBoundAboveTheEstimate) {
    PestRun run = startedRun(0, 100);
    const auto steps = answer(run, 1, "n");
    // After a single failure under method 1 the lower bound, 86.13, lies above the estimate, and
    // the history line prints it that way.
    EXPECT_GT(steps[0].interval.lower, steps[0].estimate);
    EXPECT_EQ(steps[0].historyLine, "01  037.00  0.0   086.13  089.81\r");
}

TEST(PestRun, NoMethodGivesAZeroIntervalAndNoCue) {
    PestRun run = startedRun(20, 80);
    // Even after fifteen steps with kNoMethod, the interval stays 0 to 0 and the cue stays at
    // stage 0.
    const auto steps = answer(run, kNoMethod, "nynynynynynynyn");
    EXPECT_EQ(steps.back().interval.lower, 0);
    EXPECT_EQ(steps.back().interval.upper, 0);
    EXPECT_EQ(steps.back().cue.stage, 0);
}

// A run holds at most 51 steps. The 51st is accepted with a lower bound equal to the estimate.
// After it hasRoomForStep is false, and a further record returns nullopt without changing stepnum
// or the engine's trial count.
TEST(PestRun, FullRunRefusesTheFiftySecondResponse) {
    PestRun run = startedRun(20, 80);
    const std::string answers(51, 'y');
    const auto steps = answer(run, 2, answers);
    ASSERT_EQ(steps.size(), 51u);
    EXPECT_EQ(steps.back().interval.lower, steps.back().estimate) << "step 51 has no table entry";
    const int trials = run.engine.nrstimulus;
    EXPECT_FALSE(run.hasRoomForStep());
    EXPECT_FALSE(run.record(1, 2).has_value());
    EXPECT_EQ(run.stepnum, 51);
    EXPECT_EQ(run.engine.nrstimulus, trials);
}

// The resets restart step numbering at 1 but keep the engine's earlier trials. The next response
// is taken at the output last on display, and the engine's count reaches 6 rather than starting
// over.
TEST(PestRun, ResponsesAfterResetExtendTheOldLogFromStepOne) {
    PestRun run = startedRun(20, 80);
    answer(run, 2, "nyn");
    const double shown = run.outputToTry;
    run.resetStepCount();
    run.resetBells();
    const auto steps = answer(run, 2, "y");
    EXPECT_EQ(steps[0].step, 1);
    EXPECT_EQ(steps[0].shownOutput, shown);
    EXPECT_EQ(run.engine.nrstimulus, 6);
}

// The run's estimates come from the fast likelihood; they must be the engine's own search's,
// bit for bit, at every step of full runs of each method.
TEST(PestRun, EstimatesEqualTheEnginesOwnSearch) {
    // Seeds come from the method's fixed range or, where it has none, from a motor threshold of
    // 47. The reference engine is given the same outputs and responses as the run, step by step.
    for (int method = 1; method <= kMethodCount; ++method) {
        PestRun run;
        const SeedRange seeds =
            fixedSeedRange(method).value_or(seedsFromMotorThreshold(method, 47));
        PestEngine reference;
        reference.startBestPest(seeds.lower, seeds.upper);
        EXPECT_EQ(run.start(seeds.lower, seeds.upper, kRunSpread),
                  reference.finalThreshold(kRunSpread));
        for (int step = 1; step <= PestRun::kMaxSteps; ++step) {
            // Gives 1 when step*7+method is a multiple of 3, for example method 1 at step 2 gives
            // 15 and so a success.
            const int response = (step * 7 + method) % 3 == 0 ? 1 : 0;
            reference.insertstimulus(run.outputToTry, response);
            const auto numbers = run.recordNumbers(response, method);
            ASSERT_TRUE(numbers);
            ASSERT_EQ(numbers->estimate, reference.finalThreshold(kRunSpread))
                << "method " << method << ", step " << step;
        }
    }
}

// The simulator records with recordNumbers and shows no texts: its numbers are checked against
// the worked values of runs (those the history lines and readouts show), not against record,
// which is built on it.
struct NumbersCase {
    const char* name;
    SeedRange seeds;
    int method;
    const char* answers;  // y success, n failure; the last one is checked
    double shown;         // the output on display for it, unrounded
    double recorded;      // as the trial log keeps it
    // To two decimals; nothing where no worked value is known.
    std::optional<double> estimate;
    std::optional<double> lower, upper;
    friend void PrintTo(const NumbersCase& c, std::ostream* out) { *out << c.name; }
};

class RecordNumbers : public testing::TestWithParam<NumbersCase> {};

TEST_P(RecordNumbers, GivesTheNumbersOfTheWorkedRuns) {
    const NumbersCase& c = GetParam();
    PestRun run = startedRun(c.seeds.lower, c.seeds.upper);
    std::optional<StepNumbers> last;
    for (const char* a = c.answers; *a; ++a) {
        last = run.recordNumbers(*a == 'y' ? 1 : 0, c.method);
        ASSERT_TRUE(last);
    }
    // The step count is the length of the answer string, so "nyny" ends at step 4 and its last
    // character is the response checked.
    const int steps = static_cast<int>(std::string(c.answers).size());
    EXPECT_EQ(last->step, steps);
    EXPECT_EQ(last->response, c.answers[steps - 1] == 'y' ? 1 : 0);
    // Worked values are given to two decimals, so a tolerance of 0.005 accepts any value that
    // rounds to them.
    EXPECT_NEAR(last->shownOutput, c.shown, 0.005);
    EXPECT_EQ(last->recordedOutput, c.recorded);
    if (c.estimate) {
        EXPECT_NEAR(last->estimate, *c.estimate, 0.005);
    }
    if (c.lower) {
        EXPECT_NEAR(last->interval.lower, *c.lower, 0.005);
    }
    if (c.upper) {
        EXPECT_NEAR(last->interval.upper, *c.upper, 0.005);
    }
    EXPECT_EQ(run.stepnum, steps);
}

// clang-format off
const NumbersCase kNumbersCases[] = {
    {.name = "Method1FirstFailure", .seeds = {0, 100}, .method = 1, .answers = "n", .shown = 37,
     .recorded = 37, .estimate = std::nullopt, .lower = 86.13, .upper = 89.81},
    {.name = "Method2FourthStep", .seeds = {20, 80}, .method = 2, .answers = "nyny", .shown = 57.29,
     .recorded = 57, .estimate = 54.64, .lower = 47.43, .upper = 60.52},
    {.name = "Method2FifthStep", .seeds = {20, 80}, .method = 2, .answers = "nynyy", .shown = 54.64,
     .recorded = 55, .estimate = std::nullopt, .lower = 47.30, .upper = 58.54},
    {.name = "Method3FirstSuccess", .seeds = {35, 65}, .method = 3, .answers = "y", .shown = 49.75,
     .recorded = 50, .estimate = std::nullopt, .lower = std::nullopt, .upper = std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedRuns, RecordNumbers, testing::ValuesIn(kNumbersCases),
                         testing_support::CaseName());

// Lists, for each method, the steps at which each of the three bells should ring over forty
// alternating responses.
struct CueCase {
    const char* name;
    int method;
    std::vector<int> bellSteps;
    friend void PrintTo(const CueCase& c, std::ostream* out) { *out << c.name; }
};

class BellSteps : public testing::TestWithParam<CueCase> {};

TEST_P(BellSteps, RingOncePerStageAndColourByHighestStage) {
    const CueCase& c = GetParam();
    PestRun run = startedRun(20, 80);
    std::vector<int> rung;
    int lastStage = 0;
    for (int step = 1; step <= 40; ++step) {
        // step % 2 is 1 on odd steps, so the responses alternate, beginning with a success.
        const auto result = run.record(step % 2, c.method);
        ASSERT_TRUE(result);
        for (bool bell : result->cue.bellsToRing) {
            if (bell) rung.push_back(step);
        }
        // The stage never goes down and stays 0 before the first bell's step.
        EXPECT_GE(result->cue.stage, lastStage);
        lastStage = result->cue.stage;
        if (step < c.bellSteps[0]) {
            EXPECT_EQ(result->cue.stage, 0);
        }
    }
    EXPECT_EQ(rung, c.bellSteps);
    // By step 40 every method has reached stage 3.
    EXPECT_EQ(lastStage, 3);
}

INSTANTIATE_TEST_SUITE_P(Methods, BellSteps,
                         testing::Values(CueCase{"Method1", 1, {12, 17, 31}},
                                         CueCase{"Method2", 2, {12, 16, 30}},
                                         CueCase{"Method3", 3, {10, 15, 29}},
                                         CueCase{"Method4", 4, {9, 14, 28}}),
                         testing_support::CaseName());

TEST(ProgressCue, ResetLetsTheBellsRingAgain) {
    PestRun run = startedRun(20, 80);
    for (int i = 0; i < 30; ++i)
        run.record(1, 4);
    run.resetStepCount();
    run.resetBells();
    run.start(20, 80, kRunSpread);
    int bells = 0;
    for (int i = 0; i < 30; ++i) {
        const auto result = run.record(1, 4);
        for (bool bell : result->cue.bellsToRing)
            bells += bell;
    }
    // After the resets and a fresh start, thirty successes under method 4 ring exactly three bells
    // again.
    EXPECT_EQ(bells, 3);
}

TEST(ProgressCue, StageColours) {
    // Stage 0 is black, stage 1 red, stage 2 yellow and stage 3 green.
    EXPECT_EQ(stageColour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(stageColour(1), (Rgb{255, 0, 0}));
    EXPECT_EQ(stageColour(2), (Rgb{255, 220, 56}));
    EXPECT_EQ(stageColour(3), (Rgb{0, 255, 0}));
}

TEST(Readouts, HistoryLineLayout) {
    // Each line holds the two-digit step, the output with three integer digits and two decimals,
    // the response to one decimal and both bounds padded like the output, ending in a carriage
    // return.
    EXPECT_EQ(historyLine(5, 45, 1, {38.2, 51.07}), "05  045.00  1.0   038.20  051.07\r");
    EXPECT_EQ(historyLine(12, 101, 0, {90.5, 110.25}), "12  101.00  0.0   090.50  110.25\r");
}

TEST(Readouts, MtEstimateShowsTheSearchStepWithoutNoise) {
    struct Case {
        double estimate;  // as the fine search forms it: 0.01 * i + a whole number
        const char* shown;
    };
    // Each estimate is formed as the fine search forms it, so floating-point noise must not show.
    // For example 0.01*164+53 prints 54.64, a whole result prints 37, and a half keeps one
    // decimal, 36.5.
    for (const Case& c :
         {Case{0.01 * 29 + 14, "MT Estimate: 14.29"}, Case{0.01 * 14 + 1, "MT Estimate: 1.14"},
          Case{0.01 * 35 + 0, "MT Estimate: 0.35"}, Case{0.01 * 164 + 53, "MT Estimate: 54.64"},
          Case{0.01 * 100 + 36, "MT Estimate: 37"}, Case{(36 + 37) / 2.0, "MT Estimate: 36.5"},
          Case{0.01 * 175 + 48, "MT Estimate: 49.75"}}) {
        EXPECT_EQ(mtEstimateText(c.estimate), c.shown);
    }
}

TEST(Readouts, RunFullMessageNamesTheLimitAndWhatComesNext) {
    const std::string message = runFullMessage();
    EXPECT_NE(message.find("at most 51 steps"), std::string::npos) << message;
    EXPECT_NE(message.find("not recorded"), std::string::npos) << message;
    EXPECT_NE(message.find("Print/Save"), std::string::npos) << message;
    EXPECT_NE(message.find("Reset"), std::string::npos) << message;
}

TEST(Readouts, GuideRowsUseTheMethodTwoTables) {
    const GuideTables tables;
    // A zero first argument prints the value and both bounds as 00.00, and 200, 60, 60 prints an
    // interval of 120.00 to 120.00.
    const GuideRowText row = guideRowText(80, 50, 10, tables);
    EXPECT_EQ(row.value, "40.00");
    EXPECT_EQ(row.interval, "CI: 37.28 - 42.61");
    const GuideRowText zero = guideRowText(0, 50, 10, tables);
    EXPECT_EQ(zero.value, "00.00");
    EXPECT_EQ(zero.interval, "CI: 00.00 - 00.00");
    EXPECT_EQ(guideRowText(200, 60, 60, tables).interval, "CI: 120.00 - 120.00");
}

}  // namespace
}  // namespace korvanel

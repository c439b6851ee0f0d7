/*
 * Pins PestEngine's behaviour against worked values. It covers how insertstimulus stores rounded
 * outputs and responses in a log counted from index 1, the cumulative Gaussian and the floored
 * log, the score final(x) over a log, BrentMethod's search for a minimum, and whole runs of
 * finalThreshold estimates. Logs are built either directly by engineWithLog or by driving a run
 * with estimatesOfRun, which feeds each estimate back as the next output.
 */
#include "engine/pest_engine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "support/case_name.h"

namespace korvanel {
namespace {

// One trial of a log: the output as given to insertstimulus, which rounds it on storing, and the
// response, 1 for success and 0 for failure.
struct Trial {
    double output;
    int response;
};

// Builds a log without seeds. nrstimulus is reset so the trials land from index 1. Both spread
// fields are set, because finalThreshold, which copies its spread into relsigmafinal (see the last
// test), is not called before final() or BrentMethod here.
PestEngine engineWithLog(const std::vector<Trial>& trials, double spread = 7) {
    PestEngine engine;
    engine.nrstimulus = 0;
    for (const Trial& t : trials)
        engine.insertstimulus(t.output, t.response);
    engine.relsigmafinal = spread;
    engine.myspread = spread;
    return engine;
}

// Outputs are rounded half away from zero: 44.6 to 45, 44.4 to 44, 47.5 to 48 and -2.5 to -3. The
// seeds 20 and 80 take positions 1 and 2 with responses 0 and 1, so the four answers sit at
// positions 3 to 6.
TEST(InsertStimulus, StoresRoundedOutputAndResponseInOrder) {
    PestEngine engine;
    engine.startBestPest(20, 80);
    engine.insertstimulus(44.6, 1);
    engine.insertstimulus(44.4, 0);
    engine.insertstimulus(47.5, 1);
    engine.insertstimulus(-2.5, 0);
    ASSERT_EQ(engine.nrstimulus, 6);
    const std::vector<std::pair<double, double>> expected = {{20, 0}, {80, 1}, {45, 1},
                                                             {44, 0}, {48, 1}, {-3, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(engine.thevariable2[i + 1], expected[i].first) << "trial " << i + 1;
        EXPECT_EQ(engine.thevariable1[i + 1], expected[i].second) << "trial " << i + 1;
    }
}

// Seeds are not clamped to any scale: -5 and 25 are kept as given.
TEST(InsertStimulus, SeedsOutsideTheScaleAreStoredAsTheyAre) {
    PestEngine engine;
    engine.startBestPest(-5, 25);
    EXPECT_EQ(engine.thevariable2[1], -5);
    EXPECT_EQ(engine.thevariable2[2], 25);
}

// Entry 1001 and the last entry must survive, so storage has no cap at a thousand. Trial 1500 has
// output 1500 % 100 = 0 and response 1500 % 2 = 0.
TEST(InsertStimulus, LogGrowsPastAThousandTrialsWithoutLosingAny) {
    PestEngine engine;
    for (int i = 1; i <= 1500; ++i)
        engine.insertstimulus(i % 100, i % 2);
    ASSERT_EQ(engine.nrstimulus, 1500);
    EXPECT_EQ(engine.thevariable2[1001], 1001 % 100);
    EXPECT_EQ(engine.thevariable1[1500], 0);
    EXPECT_EQ(engine.thevariable2[1500], 0);
}

// Resetting nrstimulus to 0 before startBestPest starts a new run: the seeds overwrite positions 1
// and 2 and the count is 2 again, whatever the earlier run left behind.
TEST(InsertStimulus, NewRunStartsAtPositionOneOverStaleEntries) {
    PestEngine engine;
    engine.startBestPest(0, 100);
    engine.insertstimulus(37, 0);
    engine.nrstimulus = 0;
    engine.startBestPest(20, 80);
    EXPECT_EQ(engine.nrstimulus, 2);
    EXPECT_EQ(engine.thevariable2[1], 20);
    EXPECT_EQ(engine.thevariable2[2], 80);
}

// Arguments for CummGauss, the value it must give and the allowed error; a zero tolerance demands
// the exact value, as for the step cases at sigma 0 and below 1e-10.
struct GaussCase {
    const char* name;
    double x, mean, sigma, expected, tolerance;
    friend void PrintTo(const GaussCase& c, std::ostream* out) { *out << c.name; }
};

class CummGaussTest : public testing::TestWithParam<GaussCase> {};

TEST_P(CummGaussTest, MatchesWorkedValue) {
    const GaussCase& c = GetParam();
    EXPECT_NEAR(PestEngine::CummGauss(c.x, c.mean, c.sigma), c.expected, c.tolerance);
}

// clang-format off
const GaussCase kWorkedValues[] = {
    {.name = "AtTheMeanNotQuiteHalf",      .x = 50,  .mean = 50,  .sigma = 3.5,   .expected = 0.499999985, .tolerance = 5e-10},
    {.name = "AboveTheMean",               .x = 55,  .mean = 50,  .sigma = 3.5,   .expected = 0.92343627,  .tolerance = 5e-9},
    {.name = "BelowTheMean",               .x = 45,  .mean = 50,  .sigma = 3.5,   .expected = 0.07656373,  .tolerance = 5e-9},
    {.name = "StepAtTheMean",              .x = 50,  .mean = 50,  .sigma = 0,     .expected = 1,           .tolerance = 0},
    {.name = "StepBelowTheMean",           .x = 49,  .mean = 50,  .sigma = 0,     .expected = 0,           .tolerance = 0},
    {.name = "StepJustUnderTheSigmaFloor", .x = 49,  .mean = 50,  .sigma = 9e-11, .expected = 0,           .tolerance = 0},
    {.name = "FarUpperTail",               .x = 100, .mean = 0,   .sigma = 1,     .expected = 1,           .tolerance = 0},
    {.name = "FarLowerTail",               .x = 0,   .mean = 100, .sigma = 1,     .expected = 0,           .tolerance = 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedValues, CummGaussTest, testing::ValuesIn(kWorkedValues),
                         testing_support::CaseName());

// The two tails at equal distance from the mean must sum to 1 within 1e-12 for each offset, even
// though the value at the mean itself is slightly under a half.
TEST(CummGauss, TailsAreSymmetric) {
    for (double d : {0.5, 1.0, 3.0, 7.5}) {
        EXPECT_NEAR(PestEngine::CummGauss(50 + d, 50, 3.5) + PestEngine::CummGauss(50 - d, 50, 3.5),
                    1.0, 1e-12);
    }
}

// fixlog gives -12000 for 0 and for 1e-101, but 1e-100 already gives its natural log, about
// -230.26, so the floor cuts in between these two.
TEST(Fixlog, FloorsTinyProbabilities) {
    EXPECT_EQ(PestEngine::fixlog(0), -12000);
    EXPECT_EQ(PestEngine::fixlog(1e-101), -12000);
    EXPECT_NEAR(PestEngine::fixlog(1e-100), -230.2585093, 5e-8);
    EXPECT_EQ(PestEngine::fixlog(1), 0);
}

// With no trials every candidate, including the ends 0 and 101, scores exactly 0.
TEST(Final, EmptyLogScoresZeroEverywhere) {
    PestEngine engine = engineWithLog({});
    for (double x : {0.0, 1.0, 50.0, 101.0})
        EXPECT_EQ(engine.final(x), 0);
}

// Seeds 20 (no response) and 80 (response). Lower scores are better, since BrentMethod seeks the
// minimum: 50 scores about 0, while 10 and 0 score 12000, the size of fixlog's floor.
TEST(Final, ScoresOfTheMethodTwoSeeds) {
    PestEngine engine = engineWithLog({{20, 0}, {80, 1}});
    EXPECT_NEAR(engine.final(50), 0, 1e-12);
    EXPECT_NEAR(engine.final(10), 12000, 1e-9);
    EXPECT_NEAR(engine.final(90), 2.8784439881, 5e-11);
    EXPECT_NEAR(engine.final(0), 12000, 1e-9);
}

// With seeds 35 and 65 and a start of 49, the minimum lies at 49.75 with a score near 1.74e-5, the
// same 49.75 the method-3 run from these seeds gives as its first estimate.
TEST(BrentMethod, FindsTheMinimumOfTheMethodThreeSeeds) {
    PestEngine engine = engineWithLog({{35, 0}, {65, 1}});
    double location = 0;
    const double score = engine.BrentMethod(49, location);
    EXPECT_DOUBLE_EQ(location, 49.75);
    EXPECT_NEAR(score, 1.74e-5, 0.005e-5);
}

// Seeds 0 and 100 score 0 around each start tried, so BrentMethod returns that start unchanged as
// the location.
TEST(BrentMethod, FlatScoreKeepsTheFirstCandidate) {
    PestEngine engine = engineWithLog({{0, 0}, {100, 1}});
    for (double a : {1.0, 17.0, 50.0}) {
        double location = -1;
        EXPECT_EQ(engine.BrentMethod(a, location), 0);
        EXPECT_EQ(location, a);
    }
}

// Failures climbing towards 100 push the minimum to 101, the upper end of the scan, and no
// further.
TEST(BrentMethod, ReachesTheUpperEndOfItsScan) {
    PestEngine engine =
        engineWithLog({{0, 0}, {100, 1}, {37, 0}, {67, 0}, {83, 0}, {91, 0}, {96, 0}, {99, 0}});
    double location = 0;
    engine.BrentMethod(99, location);
    EXPECT_DOUBLE_EQ(location, 101.0);
}

// A run driven through the engine alone: seeds, then each answer given at the rounded
// estimate, as the operator would.
std::vector<double> estimatesOfRun(double lower, double upper, const std::string& answers) {
    PestEngine engine;
    engine.nrstimulus = 0;
    engine.startBestPest(lower, upper);
    // myspread is set so that each later estimate uses spread 7 like the first; each estimate is
    // fed back as the next output, which insertstimulus rounds.
    engine.myspread = 7;
    double next = engine.finalThreshold(7);
    std::vector<double> estimates{next};
    for (char answer : answers) {
        engine.insertstimulus(next, answer == 'y' ? 1 : 0);
        next = engine.finalThreshold(engine.myspread);
        estimates.push_back(next);
    }
    return estimates;
}

// answers holds one character per trial, 'y' for success and any other for failure, so expected
// has one entry more than answers.
struct RunCase {
    const char* name;
    double lower, upper;
    std::string answers;
    std::vector<double> expected;  // the first estimate, then one per answer
    friend void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }
};

class FinalThresholdSeries : public testing::TestWithParam<RunCase> {};

TEST_P(FinalThresholdSeries, ReproducesTheWorkedEstimates) {
    const RunCase& c = GetParam();
    const std::vector<double> estimates = estimatesOfRun(c.lower, c.upper, c.answers);
    // A size mismatch would make the loop below read past one of the vectors, so it stops the test
    // first.
    ASSERT_EQ(estimates.size(), c.expected.size());
    for (std::size_t i = 0; i < estimates.size(); ++i) {
        EXPECT_NEAR(estimates[i], c.expected[i], 1e-9) << "after answer " << i;
    }
}

// clang-format off
const RunCase kWorkedRuns[] = {
    {.name = "Method1Seeds",        .lower = 0,  .upper = 100, .answers = "",  .expected = {37.0}},
    {.name = "Method2Seeds",        .lower = 20, .upper = 80,  .answers = "",  .expected = {45.0}},
    {.name = "Method3From50",       .lower = 35, .upper = 65,  .answers = "",  .expected = {49.75}},
    {.name = "Method4From50",       .lower = 40, .upper = 60,  .answers = "",  .expected = {49.75}},
    {.name = "Method4From47",       .lower = 38, .upper = 56,  .answers = "",  .expected = {46.77}},
    {.name = "Method3From10",       .lower = -5, .upper = 25,  .answers = "",  .expected = {9.5}},
    {.name = "Method1FirstSuccess", .lower = 0,  .upper = 100, .answers = "y", .expected = {37.0, 14.0}},
    {.name = "Method1AllFailures",  .lower = 0,  .upper = 100, .answers = "nnnnnnn",
     .expected = {37.0, 67.0, 83.09, 91.11, 95.64, 99.25, 101.0, 101.0}},
    {.name = "Method2FailSuccessAlternating", .lower = 20, .upper = 80, .answers = "nynyy",
     .expected = {45.0, 62.19, 53.24, 57.29, 54.64, 53.04}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedRuns, FinalThresholdSeries, testing::ValuesIn(kWorkedRuns),
                         testing_support::CaseName());

// Five successes from seeds 0 and 100 bring the estimate down to exactly 0, and every estimate on
// the way stays within 0 to 101, the top the all-failure run reaches.
TEST(FinalThreshold, AllSuccessesDriveMethodOneToZeroWithinFiveAnswers) {
    const std::vector<double> estimates = estimatesOfRun(0, 100, "yyyyy");
    EXPECT_EQ(estimates.back(), 0);
    for (double e : estimates) {
        EXPECT_GE(e, 0);
        EXPECT_LE(e, 101);
    }
}

// finalThreshold(7) overwrites the 3 that engineWithLog put into relsigmafinal with the spread it
// was given.
TEST(FinalThreshold, CopiesTheSpreadForTheLikelihood) {
    PestEngine engine = engineWithLog({{20, 0}, {80, 1}}, 3);
    engine.finalThreshold(7);
    EXPECT_EQ(engine.relsigmafinal, 7);
}

}  // namespace
}  // namespace korvanel

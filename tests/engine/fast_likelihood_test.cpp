#include "engine/fast_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/pest_engine.h"
#include "support/case_name.h"

namespace korvanel {
namespace {

// Compares the fast estimate and every whole-percent score with the engine's own, exactly.
void expectSameAsEngine(FastLikelihood& fast, PestEngine& engine, double spread,
                        const std::string& where) {
    const double expected = engine.finalThreshold(spread);
    PestEngine copy = engine;
    copy.relsigmafinal = -1;
    const double got = fast.finalThreshold(copy, spread);
    ASSERT_EQ(got, expected) << where;
    ASSERT_EQ(copy.relsigmafinal, spread) << where;
    for (int c = PestEngine::kLowestCandidate; c <= PestEngine::kHighestCandidate; ++c) {
        ASSERT_EQ(fast.coarseScore(c), engine.final(c)) << where << ", candidate " << c;
    }
}

struct RandomLogCase {
    const char* name;
    std::vector<double> spreads;  // each log takes one of these
    double lowestOutput;          // outputs and seeds anywhere in lowest..highest
    double highestOutput;
    double shareAtEstimate;  // share of trials at the current estimate, as in a real run
    int logs;
    friend void PrintTo(const RandomLogCase& c, std::ostream* out) { *out << c.name; }
};

class FastLikelihoodRandomLogs : public testing::TestWithParam<RandomLogCase> {};

// Random logs, grown one trial at a time as a run grows them: after every trial the fast path
// (one object kept across all logs, so it also meets new runs) must give the engine's
// estimate and scores bit for bit.
TEST_P(FastLikelihoodRandomLogs, GiveTheEnginesEstimateBitForBit) {
    const RandomLogCase& c = GetParam();
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> anywhere(c.lowestOutput, c.highestOutput);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> length(2, 60);
    std::uniform_int_distribution<std::size_t> spreadIndex(0, c.spreads.size() - 1);
    FastLikelihood fast;
    for (int log = 0; log < c.logs; ++log) {
        const double spread = c.spreads[spreadIndex(random)];
        const int trials = length(random);
        PestEngine engine;
        engine.nrstimulus = 0;
        engine.startBestPest(anywhere(random), anywhere(random));
        double next = engine.finalThreshold(spread);
        for (int t = 2; t <= trials; ++t) {
            const std::string where = "log " + std::to_string(log) + ", spread " +
                                      std::to_string(spread) + ", trials " + std::to_string(t);
            expectSameAsEngine(fast, engine, spread, where);
            if (t == trials) break;
            const double output = unit(random) < c.shareAtEstimate ? next : anywhere(random);
            engine.insertstimulus(output, unit(random) < 0.5 ? 1 : 0);
            next = engine.finalThreshold(spread);
        }
        FastLikelihood fresh;
        expectSameAsEngine(fresh, engine, spread, "fresh object, log " + std::to_string(log));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, FastLikelihoodRandomLogs,
    testing::Values(RandomLogCase{"spread7_run_like", {7}, -20, 120, 0.8, 60},
                    RandomLogCase{"spread7_anywhere", {7}, -20, 120, 0.0, 40},
                    RandomLogCase{"other_spreads", {3, 5, 7.5, 10, 14.25, 25}, -20, 120, 0.6, 50},
                    RandomLogCase{"outputs_beyond_the_cache", {7}, -400, 500, 0.3, 20}),
    testing_support::CaseName());

TEST(FastLikelihood, FollowsAChangedTrialInTheMiddleOfTheLog) {
    PestEngine engine;
    engine.startBestPest(20, 80);
    for (int r : {0, 1, 0, 1, 1, 0, 0, 1})
        engine.insertstimulus(engine.finalThreshold(7), r);
    FastLikelihood fast;
    expectSameAsEngine(fast, engine, 7, "before the change");
    engine.thevariable1[5] = 1 - engine.thevariable1[5];
    expectSameAsEngine(fast, engine, 7, "response of trial 5 flipped");
    engine.thevariable2[4] += 3;
    expectSameAsEngine(fast, engine, 7, "output of trial 4 moved");
    engine.nrstimulus = 6;
    expectSameAsEngine(fast, engine, 7, "log cut to 6 trials");
}

TEST(FastLikelihood, FollowsAChangeOfSpreadOnTheSameLog) {
    PestEngine engine;
    engine.startBestPest(0, 100);
    for (int r : {0, 0, 1, 0, 1, 1})
        engine.insertstimulus(engine.finalThreshold(7), r);
    FastLikelihood fast;
    for (double spread : {7.0, 10.0, 7.0, 4.0}) {
        expectSameAsEngine(fast, engine, spread, "spread " + std::to_string(spread));
    }
}

TEST(FastLikelihood, EmptyLogAndNegativeZeroOutput) {
    PestEngine engine;
    FastLikelihood fast;
    expectSameAsEngine(fast, engine, 7, "empty log");
    engine.insertstimulus(-0.3, 0);  // stored as -0
    ASSERT_TRUE(std::signbit(engine.thevariable2[1]));
    engine.insertstimulus(60, 1);
    expectSameAsEngine(fast, engine, 7, "seed at -0");
}

// The worked series of the estimation methods, through the fast path.
TEST(FastLikelihood, WorkedSeriesOfMethodTwo) {
    PestEngine engine;
    engine.startBestPest(20, 80);
    FastLikelihood fast;
    double next = fast.finalThreshold(engine, 7);
    EXPECT_EQ(next, 45.0);
    std::vector<double> estimates;
    for (int r : {0, 1, 0, 1, 1}) {
        engine.insertstimulus(next, r);
        next = fast.finalThreshold(engine, 7);
        estimates.push_back(next);
    }
    const std::vector<double> expected = {62.19, 53.24, 57.29, 54.64, 53.04};
    ASSERT_EQ(estimates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(estimates[i], expected[i], 1e-9);
}

}  // namespace
}  // namespace korvanel

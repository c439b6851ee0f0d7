#include "engine/fast_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/likelihood_terms.h"
#include "engine/pest_engine.h"
#include "support/case_name.h"

namespace korvanel {
namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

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
    // The fine scan's scores, every one to the bit (the sums of a start may come in part from
    // a neighbouring start's).
    const int start = fast.lastFineStart();
    if (start < 0) return;
    for (int i = 0; i <= PestEngine::kFineSteps; ++i) {
        const double x = LikelihoodTerms::fineCandidateAt(start, i);
        ASSERT_TRUE(sameBits(fast.fineScore(i), engine.final(x)))
            << where << ", start " << start << ", candidate " << x << ": " << fast.fineScore(i)
            << " against " << engine.final(x);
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
// estimate and scores bit for bit. `makeFast` gives the objects under test.
template <class MakeFast>
void growRandomLogs(const RandomLogCase& c, MakeFast makeFast) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> anywhere(c.lowestOutput, c.highestOutput);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> length(2, 60);
    std::uniform_int_distribution<std::size_t> spreadIndex(0, c.spreads.size() - 1);
    FastLikelihood fast = makeFast();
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
        FastLikelihood fresh = makeFast();
        expectSameAsEngine(fresh, engine, spread, "fresh object, log " + std::to_string(log));
    }
}

// The shared table of the run's spread, built once for the tests that use it.
std::shared_ptr<const LikelihoodTerms> sharedTermsOfSeven() {
    static const auto terms = std::make_shared<const LikelihoodTerms>(7.0, 2u);
    return terms;
}

TEST_P(FastLikelihoodRandomLogs, GiveTheEnginesEstimateBitForBit) {
    growRandomLogs(GetParam(), [] { return FastLikelihood(); });
}

// The same with the terms read from a shared table of spread 7 (the logs of other spreads
// take the object's own terms).
TEST_P(FastLikelihoodRandomLogs, GiveTheEnginesEstimateBitForBitFromASharedTable) {
    growRandomLogs(GetParam(), [] { return FastLikelihood(sharedTermsOfSeven()); });
}

// clang-format off
const RandomLogCase kRandomLogs[] = {
    {.name = "spread7_run_like", .spreads = {7},
     .lowestOutput = -20, .highestOutput = 120, .shareAtEstimate = 0.8, .logs = 60},
    {.name = "spread7_anywhere", .spreads = {7},
     .lowestOutput = -20, .highestOutput = 120, .shareAtEstimate = 0.0, .logs = 40},
    {.name = "other_spreads", .spreads = {3, 5, 7.5, 10, 14.25, 25},
     .lowestOutput = -20, .highestOutput = 120, .shareAtEstimate = 0.6, .logs = 50},
    {.name = "outputs_beyond_the_cache", .spreads = {7},
     .lowestOutput = -400, .highestOutput = 500, .shareAtEstimate = 0.3, .logs = 20},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Logs, FastLikelihoodRandomLogs, testing::ValuesIn(kRandomLogs),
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

// Edits of a log that a run does not make, each after the fast path has summed the log
// (with the fine scan around several starts), then further answers: every estimate and
// score stays the engine's.
struct LogEditCase {
    const char* name;
    void (*edit)(PestEngine& engine);
    friend void PrintTo(const LogEditCase& c, std::ostream* out) { *out << c.name; }
};

class FastLikelihoodLogEdits : public testing::TestWithParam<LogEditCase> {};

// A method-1 run of 30 answers by a subject with threshold 43 who errs now and then.
PestEngine wanderingRun() {
    PestEngine engine;
    engine.startBestPest(0, 100);
    double next = engine.finalThreshold(7);
    for (int step = 1; step <= 30; ++step) {
        const bool above = std::round(next) > 43;
        engine.insertstimulus(next, (step % 5 == 0) != above ? 1 : 0);
        next = engine.finalThreshold(7);
    }
    return engine;
}

// Gives the wandering run's answers one by one to `engine` (seeded alike), checking the fast
// path after each, as a run sums every step: many fine starts then hold sums.
void answerAsTheWanderingRun(FastLikelihood& fast, PestEngine& engine, const std::string& how) {
    const PestEngine full = wanderingRun();
    for (int i = 3; i <= full.nrstimulus; ++i) {
        const auto at = static_cast<std::size_t>(i);
        engine.insertstimulus(full.thevariable2[at], static_cast<int>(full.thevariable1[at]));
        expectSameAsEngine(fast, engine, 7, how + "trial " + std::to_string(i));
    }
}

// With the object's own terms and with the shared table: the wandering run summed step by
// step, then `then(fast, engine, how)`.
template <class Then>
void afterTheWanderingRun(Then then) {
    for (const bool shared : {false, true}) {
        const std::string how = shared ? "shared table, " : "own terms, ";
        FastLikelihood fast = shared ? FastLikelihood(sharedTermsOfSeven()) : FastLikelihood();
        PestEngine engine;
        engine.startBestPest(0, 100);
        answerAsTheWanderingRun(fast, engine, how);
        then(fast, engine, how);
    }
}

TEST_P(FastLikelihoodLogEdits, FollowTheEditedLog) {
    const LogEditCase& c = GetParam();
    afterTheWanderingRun([&c](FastLikelihood& fast, PestEngine& engine, const std::string& how) {
        c.edit(engine);
        expectSameAsEngine(fast, engine, 7, how + "after the edit");
        for (int answer : {1, 0, 0, 1, 1}) {
            engine.insertstimulus(engine.finalThreshold(7), answer);
            expectSameAsEngine(fast, engine, 7, how + "answer after the edit");
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FastLikelihoodLogEdits,
    testing::Values(
        LogEditCase{"take_back_the_last_answer", [](PestEngine& e) { --e.nrstimulus; }},
        LogEditCase{"take_back_two_answers", [](PestEngine& e) { e.nrstimulus -= 2; }},
        LogEditCase{"take_back_and_answer_otherwise",
                    [](PestEngine& e) {
                        const double output =
                            e.thevariable2[static_cast<std::size_t>(e.nrstimulus)];
                        const bool success =
                            e.thevariable1[static_cast<std::size_t>(e.nrstimulus)] == 1;
                        --e.nrstimulus;
                        e.insertstimulus(output, success ? 0 : 1);
                    }},
        LogEditCase{
            "last_output_changed",
            [](PestEngine& e) { e.thevariable2[static_cast<std::size_t>(e.nrstimulus)] += 1; }},
        LogEditCase{"first_seed_changed", [](PestEngine& e) { e.thevariable2[1] = 5; }},
        LogEditCase{"response_in_the_middle_flipped",
                    [](PestEngine& e) { e.thevariable1[12] = 1 - e.thevariable1[12]; }},
        LogEditCase{"replaced_by_a_new_run",
                    [](PestEngine& e) {
                        e.nrstimulus = 0;
                        e.startBestPest(20, 80);
                    }},
        LogEditCase{"replaced_by_a_run_of_the_same_seeds",
                    [](PestEngine& e) {
                        e.nrstimulus = 0;
                        e.startBestPest(0, 100);
                        e.insertstimulus(37, 1);
                    }},
        LogEditCase{"emptied", [](PestEngine& e) { e.nrstimulus = 0; }},
        LogEditCase{"response_neither_0_nor_1", [](PestEngine& e) { e.insertstimulus(50, 2); }},
        LogEditCase{"output_beyond_the_table", [](PestEngine& e) { e.insertstimulus(170, 1); }}),
    testing_support::CaseName());

// A change of the last trial costs one trial: the sums without it are kept. Taking it back
// and answering again, many times over, must still give the engine's scores.
TEST(FastLikelihood, AlternatingLastAnswer) {
    PestEngine engine = wanderingRun();
    FastLikelihood fast(sharedTermsOfSeven());
    const auto last = static_cast<std::size_t>(engine.nrstimulus);
    for (int round = 0; round < 6; ++round) {
        engine.thevariable1[last] = 1 - engine.thevariable1[last];
        expectSameAsEngine(fast, engine, 7, "round " + std::to_string(round));
    }
}

// Answers taken back one at a time down to the seeds, each followed by an estimate, then the
// run answered again: rows of sums that were wound back once and not used since must not be
// wound back a second time from what they no longer hold.
TEST(FastLikelihood, AnswersTakenBackOneByOne) {
    afterTheWanderingRun([](FastLikelihood& fast, PestEngine& engine, const std::string& how) {
        while (engine.nrstimulus > 2) {
            --engine.nrstimulus;
            expectSameAsEngine(fast, engine, 7,
                               how + "taken back to " + std::to_string(engine.nrstimulus));
        }
        answerAsTheWanderingRun(fast, engine, how + "again, ");
    });
}

// Every answer of the wandering run given, taken back, given the other way, taken back and
// given again, checking after each: the estimate moves back and forth between neighbouring
// starts, whose sums are then at the log's full length or one trial short of it.
TEST(FastLikelihood, EstimateJumpingBackAndForthBetweenStarts) {
    for (const bool shared : {false, true}) {
        const std::string how = shared ? "shared table, " : "own terms, ";
        FastLikelihood fast = shared ? FastLikelihood(sharedTermsOfSeven()) : FastLikelihood();
        const PestEngine full = wanderingRun();
        PestEngine engine;
        engine.startBestPest(0, 100);
        std::set<int> starts;
        int moves = 0;
        int previousStart = -1;
        auto check = [&](const std::string& where) {
            expectSameAsEngine(fast, engine, 7, how + where);
            const int start = fast.lastFineStart();
            if (start >= 0 && previousStart >= 0 && std::abs(start - previousStart) == 1) ++moves;
            if (start >= 0) previousStart = start;
            starts.insert(start);
        };
        for (int i = 3; i <= full.nrstimulus; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const double output = full.thevariable2[at];
            const int answer = static_cast<int>(full.thevariable1[at]);
            const std::string trial = "trial " + std::to_string(i);
            for (const int given : {answer, 1 - answer}) {
                engine.insertstimulus(output, given);
                check(trial + " answered " + std::to_string(given));
                --engine.nrstimulus;
                check(trial + " taken back");
            }
            engine.insertstimulus(output, answer);
            check(trial + " answered again");
        }
        EXPECT_GE(moves, 10) << how << "the estimate moved between neighbouring starts";
        EXPECT_GE(starts.size(), 5u) << how;
    }
}

// After a run settled around one start, answers that carry the estimate step by step to
// starts no call has used yet, each summed for the first time over a long log.
TEST(FastLikelihood, StartsUsedForTheFirstTimeLateInARun) {
    afterTheWanderingRun([](FastLikelihood& fast, PestEngine& engine, const std::string& how) {
        // The run's last call used this start; the climb's starts above it are new.
        const int settled = fast.lastFineStart();
        int fresh = 0;
        std::set<int> seen;
        for (int step = 0; step < 40; ++step) {
            // No MEP well above the estimate: the estimate climbs.
            engine.insertstimulus(engine.finalThreshold(7) + 6, 0);
            expectSameAsEngine(fast, engine, 7, how + "climbing, step " + std::to_string(step));
            if (fast.lastFineStart() > settled + 2 && seen.insert(fast.lastFineStart()).second)
                ++fresh;
        }
        EXPECT_GE(fresh, 5) << how << "starts used for the first time";
    });
}

// Threads share one table; each has its own object.
TEST(FastLikelihood, ObjectsOnTwoThreadsShareOneTable) {
    const auto terms = sharedTermsOfSeven();
    std::vector<double> estimates[2];
    auto runOn = [&terms](std::vector<double>& out, double lower, double upper) {
        FastLikelihood fast(terms);
        for (int run = 0; run < 20; ++run) {
            PestEngine engine;
            engine.startBestPest(lower + run, upper - run);
            for (int step = 0; step < 30; ++step) {
                const double next = fast.finalThreshold(engine, 7);
                out.push_back(next);
                engine.insertstimulus(next, (step * 7 + run) % 3 == 0 ? 1 : 0);
            }
        }
    };
    std::thread other(runOn, std::ref(estimates[1]), 10.0, 95.0);
    runOn(estimates[0], 0.0, 100.0);
    other.join();
    std::vector<double> expected[2];
    auto reference = [](std::vector<double>& out, double lower, double upper) {
        for (int run = 0; run < 20; ++run) {
            PestEngine engine;
            engine.startBestPest(lower + run, upper - run);
            for (int step = 0; step < 30; ++step) {
                const double next = engine.finalThreshold(7);
                out.push_back(next);
                engine.insertstimulus(next, (step * 7 + run) % 3 == 0 ? 1 : 0);
            }
        }
    };
    reference(expected[0], 0.0, 100.0);
    reference(expected[1], 10.0, 95.0);
    EXPECT_EQ(estimates[0], expected[0]);
    EXPECT_EQ(estimates[1], expected[1]);
}

// Every term of the table is PestEngine::trialTerm's, to the bit, however many threads
// built it: all outputs for some starts (the first and last of each thread's share among
// them), all starts for some outputs, and every coarse block.
struct TermTableCase {
    const char* name;
    double spread;
    unsigned threads;
    friend void PrintTo(const TermTableCase& c, std::ostream* out) { *out << c.name; }
};

class LikelihoodTermsTable : public testing::TestWithParam<TermTableCase> {};

void expectBlock(const double* block, int width, double spread, double output,
                 double (*candidateOf)(int, int), int start, const std::string& where) {
    for (int i = 0; i < width; ++i) {
        const double x = candidateOf(start, i);
        const double sigma = PestEngine::sigmaOf(x, spread);
        ASSERT_TRUE(sameBits(block[i], PestEngine::trialTerm(x, sigma, output, true)))
            << where << ", candidate " << x << " as success";
        ASSERT_TRUE(sameBits(block[i + width], PestEngine::trialTerm(x, sigma, output, false)))
            << where << ", candidate " << x << " as failure";
    }
}

TEST_P(LikelihoodTermsTable, HoldsTheEnginesTerms) {
    const TermTableCase& c = GetParam();
    const LikelihoodTerms terms(c.spread, c.threads);
    ASSERT_EQ(terms.spread(), c.spread);
    const auto fineOf = [](int start, int i) { return LikelihoodTerms::fineCandidateAt(start, i); };
    const auto coarseOf = [](int, int i) { return double(PestEngine::kLowestCandidate + i); };
    for (int o = LikelihoodTerms::kLowestOutput; o <= LikelihoodTerms::kHighestOutput; ++o) {
        const int index = LikelihoodTerms::outputIndex(o);
        const std::string where = "output " + std::to_string(o);
        expectBlock(terms.coarse(index), LikelihoodTerms::kCoarseWidth, c.spread, o, coarseOf, 0,
                    where + ", coarse");
        for (int start : {0, 1, 32, 33, 34, 49, 50, 66, 67, 98, 99}) {
            expectBlock(terms.fine(start, index), LikelihoodTerms::kFineWidth, c.spread, o, fineOf,
                        start, where + ", start " + std::to_string(start));
        }
    }
    for (int o : {-50, -7, 0, 1, 20, 37, 45, 50, 62, 80, 99, 100, 101, 150}) {
        for (int start = 0; start < LikelihoodTerms::kFineStarts; ++start) {
            expectBlock(terms.fine(start, LikelihoodTerms::outputIndex(o)),
                        LikelihoodTerms::kFineWidth, c.spread, o, fineOf, start,
                        "output " + std::to_string(o) + ", start " + std::to_string(start));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, LikelihoodTermsTable,
                         testing::Values(TermTableCase{"spread7_one_thread", 7, 1},
                                         TermTableCase{"spread7_three_threads", 7, 3},
                                         TermTableCase{"spread2_two_threads", 2, 2},
                                         TermTableCase{"spread25_two_threads", 25, 2}),
                         testing_support::CaseName());

TEST(LikelihoodTerms, OutputIndexTakesWholeOutputsInRange) {
    EXPECT_EQ(LikelihoodTerms::outputIndex(-50), 0);
    EXPECT_EQ(LikelihoodTerms::outputIndex(-0.0), 50);
    EXPECT_EQ(LikelihoodTerms::outputIndex(150), LikelihoodTerms::kOutputs - 1);
    EXPECT_EQ(LikelihoodTerms::outputIndex(-51), -1);
    EXPECT_EQ(LikelihoodTerms::outputIndex(151), -1);
    EXPECT_EQ(LikelihoodTerms::outputIndex(44.5), -1);
    EXPECT_EQ(LikelihoodTerms::outputIndex(std::nan("")), -1);
    EXPECT_EQ(LikelihoodTerms::outputIndex(std::numeric_limits<double>::infinity()), -1);
}

}  // namespace
}  // namespace korvanel

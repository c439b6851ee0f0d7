/*
 * Checks the simulation of threshold-finding runs on virtual subjects. It covers the full table
 * from simulate(), which must match a stored CSV and must not change with thread count or method
 * selection. It also covers the printed, CSV and SVG outputs and the helpers beneath them: order
 * statistics, the baseline trace, single pulse answers, subject draws, run traces, random streams
 * and the error measure. Exact checks compare values directly, while probabilistic ones count
 * answers over thousands of pulses and allow a tolerance. Every test that follows draws takes its
 * own stream from streamFor(seed, subject, purpose), so its results repeat from run to run.
 */
#include "sim/simulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "sim/random_stream.h"
#include "sim/table_output.h"
#include "support/case_name.h"

namespace korvanel::sim {
namespace {

// A small simulation that exercises every random draw: a spread range, operator slips and
// raw estimates; 150 subjects do not fill the last task of 32.
SimulateOptions busyOptions(int threads) {
    SimulateOptions o;
    o.subjects = 150;
    o.steps = 10;
    o.seed = 99;
    o.threads = threads;
    // Each subject's spread is drawn between these bounds, as PopulationFollowsTheOptions checks
    // with 5 and 9.
    o.spreadLow = 5;
    o.spreadHigh = 12;
    // Per-pulse slip rates: at rate 1 a miss turns every answer to 0 and a false MEP turns every
    // answer to 1, as AnswersByItsCurveAndTheOperatorsSlips shows.
    o.missRate = 0.03;
    o.falseMepRate = 0.02;
    return o;
}

std::string fullText(const SimulationTable& table) {
    std::ostringstream out;
    printTable(table, out);
    // Joining the console table, CSV and SVG lets one string comparison cover all three outputs.
    return out.str() + csvText(table) + svgText(table);
}

// The table of a fixed seed, computed once and checked by hand for plausibility: errors that
// fall with the step (method 1 from about 37 % at step 1 to 3 % at step 12, methods 3 and 4
// lower from the start), coverage near 0.95 once the early steps are past, stages at steps
// 12 and 17 (method 1), 12 and 16 (method 2), 10 and 15 (method 3), 9 and 14 (method 4),
// and the baseline at about 70 pulses. A change of any rule, of the subjects or of the
// random streams changes it.
TEST(Simulate, FixedSeedGivesTheCommittedTable) {
    SimulateOptions o;
    o.subjects = 240;
    o.steps = 18;
    o.seed = 2024;
    o.threads = 2;
    const std::string csv = csvText(simulate(o));
    // Opened in binary mode so that no newline translation makes the byte-for-byte comparison
    // differ from the generated text.
    std::ifstream file(std::string(KORVANEL_SIM_TEST_DATA) + "/simulate_seed2024.csv",
                       std::ios::binary);
    // ASSERT stops here so that a missing file fails with this message rather than as a mismatch
    // against an empty string.
    ASSERT_TRUE(file) << "the expected table is missing";
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(csv, expected.str());
}

TEST(Simulate, OutputDoesNotDependOnTheThreadCount) {
    // The one-thread output is the reference, and two and three threads must reproduce every
    // character of it, including the SVG.
    const std::string one = fullText(simulate(busyOptions(1)));
    EXPECT_EQ(fullText(simulate(busyOptions(2))), one);
    EXPECT_EQ(fullText(simulate(busyOptions(3))), one);
}

TEST(Simulate, AMethodGivesTheSameRowsAloneAsAmongAll) {
    SimulateOptions all = busyOptions(2);
    SimulateOptions alone = busyOptions(2);
    // Only method 3 is run, so it is index 0 here but index 2 in the full table. Exact equality of
    // its rows and of the baseline requires that a method's draws do not depend on which other
    // methods run.
    alone.methods = {3};
    const SimulationTable a = simulate(all);
    const SimulationTable b = simulate(alone);
    ASSERT_EQ(b.methods.size(), 1u);
    ASSERT_EQ(a.methods[2].method, 3);
    ASSERT_EQ(a.methods[2].rows.size(), b.methods[0].rows.size());
    for (std::size_t s = 0; s < b.methods[0].rows.size(); ++s) {
        EXPECT_EQ(a.methods[2].rows[s].medianError, b.methods[0].rows[s].medianError);
        EXPECT_EQ(a.methods[2].rows[s].coverage, b.methods[0].rows[s].coverage);
    }
    EXPECT_EQ(a.baseline.medianError, b.baseline.medianError);
    EXPECT_EQ(a.baseline.meanPulses, b.baseline.meanPulses);
}

TEST(Simulate, ADifferentSeedGivesOtherSubjects) {
    SimulateOptions other = busyOptions(2);
    other.seed = 100;
    // Only the seed differs, so any change in the CSV comes from the subjects drawn.
    EXPECT_NE(csvText(simulate(other)), csvText(simulate(busyOptions(2))));
}

TEST(Simulate, StagesAreTheMethodsBells) {
    SimulateOptions o;
    // Two subjects and 51 steps are enough for every method to reach all three stages; the stage
    // steps depend on the step count, not on the subjects' answers.
    o.subjects = 2;
    o.steps = 51;
    const SimulationTable table = simulate(o);
    ASSERT_EQ(table.methods.size(), 4u);
    for (const MethodTable& method : table.methods) {
        const std::array<int, 3> thresholds = stageThresholds(method.method);
        for (std::size_t s = 0; s < 3; ++s) {
            // A stage starts one step after its threshold. With a threshold of 11, row index 10
            // (step 11) is still stage 0 and row index 11 (step 12) is stage 1.
            EXPECT_EQ(method.stageSteps[s], thresholds[s] + 1) << "method " << method.method;
        }
        EXPECT_EQ(method.rows[static_cast<std::size_t>(thresholds[0]) - 1].stage, 0);
        EXPECT_EQ(method.rows[static_cast<std::size_t>(thresholds[0])].stage, 1);
        EXPECT_EQ(method.rows.back().stage, 3);
    }
}

TEST(Simulate, CsvHasOneRowPerMethodAndStepAndOneForTheBaseline) {
    SimulateOptions o = busyOptions(2);
    o.methods = {2, 4};
    const std::string csv = csvText(simulate(o));
    std::istringstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One header, two methods times ten steps, and one baseline row: 22 lines. Rows are grouped by
    // method and then by step, and the baseline comes last with an empty step field.
    ASSERT_EQ(lines.size(), 1u + 2 * 10 + 1);
    EXPECT_EQ(lines[0],
              "method,step,median_abs_error_pct,p90_abs_error_pct,within_5pct,coverage,stage,"
              "median_pulses,p90_pulses,mean_pulses");
    EXPECT_EQ(lines[1].substr(0, 4), "2,1,");
    EXPECT_EQ(lines[20].substr(0, 5), "4,10,");
    EXPECT_EQ(lines[21].substr(0, 4), "rf,,");
}

// Every point of the plot lies inside the plot area (the top edge is at y = 50): early
// steps far off the scale are cut at the top, not drawn over the title.
TEST(Simulate, SvgPlotStaysInsideItsArea) {
    const std::string svg = svgText(simulate(busyOptions(2)));
    // rfind with start position 0 can only match at the beginning, so this checks that the text
    // starts with the XML declaration.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Group 1 captures the curve colour and group 2 the space-separated "x,y" points; only the
    // part after the comma is parsed.
    const std::regex polyline("<polyline stroke=\"(#[0-9a-f]{6})\"[^>]*points=\"([^\"]*)\"");
    int curves = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polyline);
         it != std::sregex_iterator(); ++it) {
        ++curves;
        std::istringstream points((*it)[2].str());
        for (std::string point; points >> point;) {
            const double y = std::stod(point.substr(point.find(',') + 1));
            // The tolerance absorbs rounding in the printed coordinates; 50 is the top edge of the
            // plot area and 480 the bottom.
            EXPECT_GE(y, 50.0 - 1e-9) << point;
            EXPECT_LE(y, 480.0 + 1e-9) << point;
        }
    }
    // Four methods with two curves each give the minimum of eight.
    EXPECT_GE(curves, 8) << "a median and a 90th percentile curve per method";
}

struct OrderCase {
    std::string name;
    std::vector<double> values;
    double median;
    double p90;
    // Printing only the name makes a failing parameter show up as "empty" or "ten" rather than as
    // a byte dump.
    friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class OrderStatistics : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderStatistics, MedianAndNearestRank) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(medianOf(c.values), c.median);
    // The expected values fit the ceil(share × count)-th smallest value. For "ten" that is ceil(9)
    // = 9th, giving 9. For "eleven" it is ceil(9.9) = 10th, giving 10. For "two" it is the 2nd,
    // giving 2, while the median averages the middle pair to 1.5.
    EXPECT_EQ(nearestRankOf(c.values, 0.9), c.p90);
    // medianAndRankOf gets its own copy, so the separate functions above still see the original
    // order.
    std::vector<double> values = c.values;
    const MedianAndRank both = medianAndRankOf(values, 0.9);
    EXPECT_EQ(both.median, c.median);
    EXPECT_EQ(both.atRank, c.p90);
}

// One selection gives the same two values as the two separate ones, for any count, share and
// ties (values drawn from a few levels), with the rank below, at and above the middle.
TEST(OrderStatistics, BothFromOneSelectionEqualEachAlone) {
    // A fixed seed keeps the 400 rounds identical from run to run. Counts run from 1 to 60, and
    // values are one of up to nine levels shifted by −3.5, so ties are frequent.
    std::mt19937_64 random(314159);
    for (int round = 0; round < 400; ++round) {
        const auto count = static_cast<std::size_t>(1 + random() % 60);
        const auto levels = 1 + random() % 9;
        std::vector<double> values(count);
        for (double& value : values)
            value = static_cast<double>(random() % levels) - 3.5;
        // Shares 0 and 1 reach both ends of the sorted values, while 0.5 and 0.51 fall on either
        // side of the middle.
        for (const double share : {0.0, 0.05, 0.25, 0.5, 0.51, 0.75, 0.9, 1.0}) {
            std::vector<double> reordered = values;
            const MedianAndRank both = medianAndRankOf(reordered, share);
            EXPECT_EQ(both.median, medianOf(values)) << count << " values";
            EXPECT_EQ(both.atRank, nearestRankOf(values, share)) << count << " values, " << share;
        }
    }
}

// clang-format off
const OrderCase kOrderCases[] = {
    {.name = "empty",  .values = {},                                 .median = 0,   .p90 = 0},
    {.name = "one",    .values = {7},                                .median = 7,   .p90 = 7},
    {.name = "two",    .values = {2, 1},                             .median = 1.5, .p90 = 2},
    {.name = "three",  .values = {5, 1, 3},                          .median = 3,   .p90 = 5},
    {.name = "four",   .values = {4, 1, 3, 2},                       .median = 2.5, .p90 = 4},
    {.name = "ten",    .values = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1},    .median = 5.5, .p90 = 9},
    {.name = "eleven", .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, .median = 6,  .p90 = 10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, OrderStatistics, testing::ValuesIn(kOrderCases),
                         testing_support::CaseName());

// A subject so steep that it answers like a step: an MEP exactly at outputs above 50.3.
Subject stepSubject() {
    // With a spread of 0.1 the response is close to a step at 50.3: whole outputs of 51 and up
    // answer with an MEP, and 50 and below do not, unless the operator slips.
    return {50.3, 0.1, 50};
}

TEST(Baseline, StepsDownUntilTheCriterionFails) {
    SimulateOptions o;
    RandomStream stream = streamFor(1, 0, kBaselineStream);
    const BaselineTrace trace = traceBaseline(stepSubject(), o, stream);
    // Starts at ceil(50.3 * 1.2) = 61; 61..51 meet the criterion with 5 pulses each, 50 fails
    // after 6 pulses without MEP.
    EXPECT_EQ(trace.estimate, 51);
    // The eleven outputs from 61 down to 51 take five pulses each (55), and 50 takes six before
    // failing, for 61 in all.
    EXPECT_EQ(trace.pulses, 11 * 5 + 6);
}

TEST(Baseline, GoesUpWhenTheStartFailsAndStopsAtTheScaleEnds) {
    SimulateOptions never;
    never.missRate = 1;  // every MEP is missed
    RandomStream stream = streamFor(1, 0, kBaselineStream);
    // With every MEP missed the start fails, so the trace climbs. The outputs 61 to 100 are 40
    // levels of six failing pulses each, and the trace stops at 100, the top of the scale.
    const BaselineTrace up = traceBaseline(stepSubject(), never, stream);
    EXPECT_EQ(up.estimate, 100);
    EXPECT_EQ(up.pulses, 40 * 6) << "61..100, six pulses each";

    SimulateOptions always;
    always.falseMepRate = 1;  // every pulse counts as an MEP
    // The stream is reused from the climbing trace; since every pulse counts as an MEP, the
    // answers do not depend on its draws. Each of the 62 levels from 61 down to 0 passes with five
    // pulses.
    const BaselineTrace down = traceBaseline(stepSubject(), always, stream);
    EXPECT_EQ(down.estimate, 0);
    EXPECT_EQ(down.pulses, 62 * 5) << "61..0, five pulses each";
}

TEST(VirtualSubject, AnswersByItsCurveAndTheOperatorsSlips) {
    const Subject subject{50, 7, 50};
    SimulateOptions o;
    RandomStream stream = streamFor(3, 0, 1);
    int atThreshold = 0;
    constexpr int kPulses = 20000;
    for (int i = 0; i < kPulses; ++i) {
        // With default options, 80 and 20 lie more than eight sigmas from the threshold, so each
        // of the 20000 pulses must answer the same way.
        EXPECT_EQ(answerPulse(subject, 80, o, stream), 1);
        EXPECT_EQ(answerPulse(subject, 20, o, stream), 0);
        atThreshold += answerPulse(subject, 50, o, stream);
    }
    // At the threshold the chance of an MEP is one half; over 20000 pulses the sampling error is
    // about 0.0035, well inside 0.02.
    EXPECT_NEAR(atThreshold / double{kPulses}, 0.5, 0.02);
    // One sigma (3.5) above the threshold: Phi(1) = 0.841.
    int above = 0;
    for (int i = 0; i < kPulses; ++i)
        above += answerPulse(subject, 53.5, o, stream);
    EXPECT_NEAR(above / double{kPulses}, 0.841, 0.02);
    o.missRate = 1;
    // The slip rates override the curve: a miss rate of 1 silences a pulse far above the
    // threshold.
    EXPECT_EQ(answerPulse(subject, 80, o, stream), 0);
    o.missRate = 0;
    o.falseMepRate = 1;
    EXPECT_EQ(answerPulse(subject, 20, o, stream), 1);
}

TEST(VirtualSubject, PopulationFollowsTheOptions) {
    SimulateOptions o;
    o.spreadLow = 5;
    o.spreadHigh = 9;
    double sum = 0;
    double squares = 0;
    constexpr int kSubjects = 20000;
    for (int i = 0; i < kSubjects; ++i) {
        // drawSubject depends only on the options and the index, which the repeated draw with
        // index 17 confirms. The default population keeps thresholds within 20 to 90.
        const Subject s = drawSubject(o, static_cast<std::uint64_t>(i));
        ASSERT_GE(s.threshold, 20);
        ASSERT_LE(s.threshold, 90);
        ASSERT_GE(s.spread, 5);
        ASSERT_LE(s.spread, 9);
        ASSERT_EQ(s.rawEstimate, std::round(s.rawEstimate)) << "typed as a whole percent";
        sum += s.threshold;
        squares += s.threshold * s.threshold;
    }
    const double mean = sum / kSubjects;
    EXPECT_NEAR(mean, 50, 0.3);
    // The population standard deviation is computed as sqrt(E[x²] − mean²) and is expected to be
    // near 10.
    EXPECT_NEAR(std::sqrt(squares / kSubjects - mean * mean), 10, 0.3);

    o.population.shape = Population::Shape::Uniform;
    o.population.lowest = 30;
    o.population.highest = 40;
    for (int i = 0; i < 1000; ++i) {
        const Subject s = drawSubject(o, static_cast<std::uint64_t>(i));
        ASSERT_GE(s.threshold, 30);
        // A uniform population draws from a half-open range: 30 can occur but 40 cannot.
        ASSERT_LT(s.threshold, 40);
    }
    EXPECT_EQ(drawSubject(o, 17).threshold, drawSubject(o, 17).threshold);
}

TEST(VirtualSubject, RunTraceFollowsTheRunProcedure) {
    const Subject subject{47, 7, 47};
    SimulateOptions o;
    RandomStream stream = streamFor(5, 0, 2);
    // The copy is taken before traceRun draws, so the hand replay below sees exactly the same
    // random numbers. This relies on a copied stream continuing alike, which RandomStreams checks.
    RandomStream sameStream = stream;
    PestRun run;
    const RunTrace trace = traceRun(run, 2, subject, 20, o, stream);
    ASSERT_EQ(trace.estimates.size(), 20u);

    PestRun byHand;
    byHand.start(20, 80, kRunSpread);
    for (std::size_t i = 0; i < 20; ++i) {
        // Each output is rounded to a whole percent before it is answered, as traceRun is required
        // to do.
        const double output = std::round(byHand.outputToTry);
        const int answer = answerPulse(subject, output, o, sameStream);
        const auto step = byHand.record(answer, 2);
        ASSERT_TRUE(step);
        EXPECT_EQ(trace.estimates[i], step->estimate) << "step " << i + 1;
        EXPECT_EQ(trace.intervals[i].lower, step->interval.lower);
        EXPECT_EQ(trace.intervals[i].upper, step->interval.upper);
    }
    // Within 20 steps, method 2 reaches stage 1 at step 12 and stage 2 at step 16; 0 marks stage 3
    // as not reached.
    EXPECT_EQ(trace.stageSteps, (std::array<int, 3>{12, 16, 0}));
}

// The stream is the standard 64-bit Mersenne Twister draw for draw: for many seeds (those of
// subjects' streams and a few plain ones), over more than two rounds of its 312-word state,
// and a copy taken partway goes on alike.
TEST(RandomStreams, AreTheStandardMersenneTwister) {
    // Edge seeds: zero, all bits set, only the top bit set, and 5489, the standard engine's
    // default seed.
    std::vector<std::uint64_t> seeds = {0, 1, 5489, ~std::uint64_t{0}, 0x8000000000000000ULL};
    for (std::uint64_t subject = 0; subject < 300; ++subject)
        seeds.push_back(std::uint64_t{subject} * 0x9e3779b97f4a7c15ULL + subject % 7);
    for (const std::uint64_t seed : seeds) {
        RandomStream stream(seed);
        std::mt19937_64 standard(seed);
        // For seeds divisible by three, 700 draws pass two regenerations of the 312-word state
        // (624 draws); the other seeds take 170 draws.
        const int draws = seed % 3 == 0 ? 700 : 170;
        for (int d = 0; d < draws; ++d)
            ASSERT_EQ(stream(), standard()) << "seed " << seed << ", draw " << d;
    }
    // The copy points sit on either side of half the state (156) and of a full regeneration (312).
    for (const int partway : {0, 1, 100, 155, 156, 157, 311, 312, 313, 500}) {
        RandomStream stream(42);
        for (int d = 0; d < partway; ++d)
            stream();
        RandomStream copy = stream;
        std::mt19937_64 standard(42);
        standard.discard(static_cast<unsigned long long>(partway));
        for (int d = 0; d < 400; ++d) {
            const std::uint64_t expected = standard();
            ASSERT_EQ(copy(), expected) << "copy after " << partway << ", draw " << d;
            ASSERT_EQ(stream(), expected) << "original after " << partway << ", draw " << d;
        }
    }
    // Matching min and max let standard distributions map the stream's output the same way they
    // map the standard engine's.
    EXPECT_EQ(RandomStream::min(), std::mt19937_64::min());
    EXPECT_EQ(RandomStream::max(), std::mt19937_64::max());
}

TEST(RandomStreams, DependOnSeedSubjectAndPurposeOnly) {
    auto first = [](std::uint64_t seed, std::uint64_t subject, std::uint64_t purpose) {
        RandomStream stream = streamFor(seed, subject, purpose);
        return stream();
    };
    EXPECT_EQ(first(1, 2, 3), first(1, 2, 3));
    EXPECT_NE(first(1, 2, 3), first(2, 2, 3));
    EXPECT_NE(first(1, 2, 3), first(1, 3, 3));
    EXPECT_NE(first(1, 2, 3), first(1, 2, 4));
    // Swapping subject and purpose must change the stream, so the two cannot be combined
    // symmetrically.
    EXPECT_NE(first(0, 1, 0), first(0, 0, 1));
    std::uint64_t state = 0;
    EXPECT_EQ(splitMix64(state), 0xe220a8397b1dcdafULL) << "SplitMix64's published first value";
}

TEST(ErrorPercent, IsRelativeToTheTrueThreshold) {
    // The error is the absolute difference relative to the true threshold: 55 against 50 is 5/50 =
    // 10 %, and 45 gives the same 10 %.
    EXPECT_DOUBLE_EQ(errorPercent(55, 50), 10);
    EXPECT_DOUBLE_EQ(errorPercent(45, 50), 10);
    EXPECT_DOUBLE_EQ(errorPercent(50, 50), 0);
}

}  // namespace
}  // namespace korvanel::sim

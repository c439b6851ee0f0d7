#include "sim/literature_ml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "numeric/elementary.h"
#include "sim/random_stream.h"

namespace korvanel::sim {
namespace {

// The method written out plainly: every candidate, every answer, every probability, from the
// definition, with the simulator's own erfc and log. The scores of candidates 1..650.
std::vector<double> plainScores(const std::vector<std::pair<double, bool>>& answers) {
    std::vector<std::pair<double, bool>> all = {{0, false}, {130.2, true}};
    all.insert(all.end(), answers.begin(), answers.end());
    std::vector<double> scores;
    for (int i = 1; i <= 650; ++i) {
        const double t = i / 5.0;
        double sum = 0;
        bool zero = false;
        for (const auto& [x, mep] : all) {
            const double p = 0.5 * numeric::erfc(-((x - t) / (0.07 * t)) / std::numbers::sqrt2);
            const double q = mep ? p : 1 - p;
            if (q == 0) zero = true;
            sum += numeric::log(q);
        }
        scores.push_back(zero ? -1e5 : sum);
    }
    return scores;
}

double plainEstimate(const std::vector<std::pair<double, bool>>& answers) {
    const std::vector<double> scores = plainScores(answers);
    double best = scores[0];
    for (double s : scores)
        best = std::max(best, s);
    double total = 0;
    int count = 0;
    for (int i = 1; i <= 650; ++i) {
        if (scores[static_cast<std::size_t>(i - 1)] == best) {
            total += i / 5.0;
            ++count;
        }
    }
    return total / count;
}

// Runs of a subject with a sharp threshold near `threshold`, answered at random around it, as
// the simulator would give them: the next pulse at the estimate.
TEST(LiteratureMl, EqualsThePlainComputationBitForBit) {
    RandomStream stream = streamFor(4, 0, 6);
    for (int run = 0; run < 12; ++run) {
        const double threshold = 30 + 6 * run;
        LiteratureMl method;
        std::vector<std::pair<double, bool>> answers;
        double output = std::min(130.0, threshold * 1.25);
        for (int pulse = 0; pulse < 25; ++pulse) {
            const bool mep = uniform(stream) < normalCdf((output - threshold) / (0.05 * threshold));
            method.add(output, mep);
            answers.emplace_back(output, mep);
            const double estimate = method.estimate();
            ASSERT_EQ(estimate, plainEstimate(answers)) << "run " << run << " pulse " << pulse;
            output = estimate;
        }
        // Every candidate's score, also those the estimate had no need to bring up to date.
        const std::vector<double> scores = plainScores(answers);
        for (int i = 1; i <= 650; ++i)
            ASSERT_EQ(method.score(i), scores[static_cast<std::size_t>(i - 1)]) << i;
    }
}

// After a first MEP at a, every candidate below about a / 1.57 ties (their probabilities round
// to 1), so the second pulse lands near a / 3.2; a first "no MEP" makes every candidate at or
// below about a / 1.57 impossible.
TEST(LiteratureMl, FirstAnswerMovesTheEstimateAsPublished) {
    for (double a : {40.0, 60.0, 90.0}) {
        LiteratureMl yes;
        yes.add(a, true);
        EXPECT_NEAR(yes.estimate(), a / 3.2, 0.03 * a) << a;
        LiteratureMl no;
        no.add(a, false);
        EXPECT_GT(no.estimate(), a) << a;
        EXPECT_EQ(no.score(1), LiteratureMl::kImpossibleScore);
        EXPECT_EQ(no.score(static_cast<int>(a / 1.7 * 5)), LiteratureMl::kImpossibleScore);
        EXPECT_GT(no.score(static_cast<int>(a * 5)), LiteratureMl::kImpossibleScore);
    }
}

TEST(LiteratureMl, PseudoAnswersAloneLeaveTheLowerCandidatesTied) {
    LiteratureMl method;
    // No MEP at 0 counts for no candidate; the MEP at 130.2 is certain below about 83.
    EXPECT_EQ(method.score(1), 0.0);
    EXPECT_EQ(method.score(400), 0.0);
    EXPECT_LT(method.score(650), 0.0);
    EXPECT_EQ(method.estimate(), plainEstimate({}));
}

}  // namespace
}  // namespace korvanel::sim

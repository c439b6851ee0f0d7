// Checks that the statistical MEP model is the model: each part against an independent
// computation of the same quantity (a root of the curve, a Monte Carlo estimate, the CDF, the
// moments a quadrature rule must integrate exactly), on small populations.

#include "sim/mep_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sim/random_stream.h"
#include "support/case_name.h"

namespace korvanel::sim::mep {
namespace {

// Accepted subjects of a fixed seed, each from its own stream.
std::vector<AcceptedSubject> acceptedSubjects(int count, std::uint64_t seed) {
    std::vector<AcceptedSubject> subjects;
    for (int i = 0; i < count; ++i) {
        RandomStream stream = streamFor(seed, static_cast<std::uint64_t>(i), 0);
        subjects.push_back(drawAcceptedSubject(stream));
    }
    return subjects;
}

TEST(MepModel, CholeskyFactorReproducesTheCovariance) {
    const auto l = shapeCholesky();
    const double published[3][3] = {
        {2.683792, 0, 0}, {0.212290, 0.048566, 0}, {-0.073576, 0.010426, 0.039812}};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(l[i][j], published[i][j], 5e-7) << i << "," << j;
            double product = 0;
            for (std::size_t k = 0; k < 3; ++k)
                product += l[i][k] * l[j][k];
            EXPECT_NEAR(product, kShapeCovariance[i][j], 1e-12) << i << "," << j;
        }
    }
}

struct GevCase {
    std::string name;
    double mu;
    double sigma;
    double k;
    friend void PrintTo(const GevCase& c, std::ostream* out) { *out << c.name; }
};

class GevInverse : public testing::TestWithParam<GevCase> {};

TEST_P(GevInverse, IsTheInverseOfTheCdf) {
    const GevCase& c = GetParam();
    for (double p : {1e-9, 1e-4, 0.01, 0.2, 0.5, 0.8, 0.99, 0.999999}) {
        const double g = gevInverse(p, c.mu, c.sigma, c.k);
        EXPECT_NEAR(gevCdf(g, c.mu, c.sigma, c.k), p, 1e-12 + 1e-9 * p) << p;
    }
    // The CDF from its definition at the location: exp(-1).
    EXPECT_NEAR(gevCdf(c.mu, c.mu, c.sigma, c.k), std::exp(-1.0), 1e-15);
    // Below the lower end (mu - sigma / k) nothing lies.
    EXPECT_EQ(gevCdf(c.mu - 1.01 * c.sigma / c.k, c.mu, c.sigma, c.k), 0.0);
}

// clang-format off
const GevCase kGevCases[] = {
    {.name = "typical",    .mu = 8.3e-6, .sigma = 1.55e-6, .k = 0.14},
    {.name = "heavy_tail", .mu = 8.3e-6, .sigma = 3e-6,    .k = 0.6},
    {.name = "light_tail", .mu = 1e-5,   .sigma = 1e-6,    .k = 0.02},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, GevInverse, testing::ValuesIn(kGevCases),
                         testing_support::CaseName());

TEST(MepModel, ClosedFormCrossingIsARootOfTheNoiseFreeCurve) {
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        RandomStream stream = streamFor(11, static_cast<std::uint64_t>(i), 0);
        const Parameters p = drawParameters(stream);
        const double crossing = noiseFreeCrossing(p);
        // Bisection on the curve itself between 0 and 1000 %MSO.
        double low = 0;
        double high = 1000;
        if (noiseFreeAmplitude(p, high) < kMepVolts) {
            EXPECT_TRUE(std::isnan(crossing)) << "subject " << i;
            continue;
        }
        ASSERT_LT(noiseFreeAmplitude(p, low), kMepVolts);
        for (int step = 0; step < 200; ++step) {
            const double middle = (low + high) / 2;
            (noiseFreeAmplitude(p, middle) < kMepVolts ? low : high) = middle;
        }
        EXPECT_NEAR(crossing, low, 1e-9 * std::max(1.0, low)) << "subject " << i;
        ++checked;
    }
    EXPECT_GT(checked, 250);
}

// A noisy pulse at the subject's true threshold gives an MEP half the time, and at its start
// output at least 95 % of the time, as far as 40,000 pulses can tell (4.5 binomial standard
// errors).
TEST(MepModel, IntegratedProbabilityMatchesMonteCarlo) {
    constexpr int kPulses = 40000;
    const std::vector<AcceptedSubject> subjects = acceptedSubjects(4, 5);
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        const Parameters& p = subjects[s].parameters;
        const ResponseProbability probability(p);
        const TrueValues values = trueValues(p);
        RandomStream stream = streamFor(77, s, 9);
        for (double output :
             {values.threshold, values.threshold - 2 * p.sigmaX, values.startOutput}) {
            const double expected = probability.at(output);
            int meps = 0;
            for (int i = 0; i < kPulses; ++i)
                meps += pulseGivesMep(p, output, stream);
            const double tolerance = 4.5 * std::sqrt(expected * (1 - expected) / kPulses);
            EXPECT_NEAR(meps / double{kPulses}, expected, tolerance)
                << "subject " << s << " at " << output;
        }
        EXPECT_NEAR(probability.at(values.threshold), 0.5, 1e-9);
    }
}

TEST(MepModel, ThresholdLiesALittleBelowTheNoiseFreeCrossing) {
    double sum = 0;
    const std::vector<AcceptedSubject> subjects = acceptedSubjects(200, 3);
    for (const AcceptedSubject& subject : subjects) {
        const double crossing = noiseFreeCrossing(subject.parameters);
        sum += (crossing - trueValues(subject.parameters).threshold) / crossing;
    }
    const double mean = sum / static_cast<double>(subjects.size());
    EXPECT_GT(mean, 0.0005);
    EXPECT_LT(mean, 0.002);
}

TEST(MepModel, StartOutputIsTheLowestGridOutputReaching95Percent) {
    for (const AcceptedSubject& subject : acceptedSubjects(60, 4)) {
        const ResponseProbability probability(subject.parameters);
        const TrueValues values = trueValues(subject.parameters);
        const double grid = values.startOutput * 5;
        ASSERT_EQ(grid, std::round(grid)) << values.startOutput;
        ASSERT_GE(grid, 1);
        ASSERT_LE(grid, kGridPoints);
        if (grid < kGridPoints) {
            EXPECT_GE(probability.at(values.startOutput), 0.95);
        }
        if (grid > 1) {
            EXPECT_LT(probability.at(gridOutput(static_cast<int>(grid) - 1)), 0.95);
        }
        EXPECT_GT(values.startOutput, values.threshold);
    }
}

// The inclusion rules pass about 89 % of the candidates, and the accepted subjects keep the
// population's means, except p2, which the rules shift upwards a little.
TEST(MepModel, AcceptanceRateAndParameterMeans) {
    constexpr int kCandidates = 2500;
    RandomStream stream = streamFor(21, 0, 0);
    std::array<double, 5> sums{};
    int accepted = 0;
    for (int i = 0; i < kCandidates; ++i) {
        const Parameters p = drawParameters(stream);
        if (!passesInclusion(p, stream)) continue;
        ++accepted;
        const std::array<double, 5> q = {p.p1, p.p2, std::log10(p.p3), std::log10(p.p4),
                                         std::log10(p.p5)};
        for (std::size_t j = 0; j < 5; ++j)
            sums[j] += q[j];
    }
    const double rate = accepted / double{kCandidates};
    EXPECT_NEAR(rate, 0.89, 4 * std::sqrt(0.89 * 0.11 / kCandidates));
    const std::array<double, 5> variances = {kVarianceP1, kVarianceP2, kShapeCovariance[0][0],
                                             kShapeCovariance[1][1], kShapeCovariance[2][2]};
    for (std::size_t j = 0; j < 5; ++j) {
        const double mean = sums[j] / accepted;
        const double error = std::sqrt(variances[j] / accepted);
        if (j == 1) {
            EXPECT_GT(mean, kMeans[j] - 2 * error) << "p2";
            EXPECT_LT(mean, kMeans[j] + 0.1) << "p2";
        } else {
            EXPECT_NEAR(mean, kMeans[j], 4 * error) << "parameter " << j + 1;
        }
    }
}

TEST(MepModel, DrawingIsRepeatableFromTheStream) {
    RandomStream a = streamFor(1, 2, 0);
    RandomStream b = streamFor(1, 2, 0);
    const AcceptedSubject first = drawAcceptedSubject(a);
    const AcceptedSubject second = drawAcceptedSubject(b);
    EXPECT_EQ(first.candidates, second.candidates);
    EXPECT_EQ(first.parameters.p3, second.parameters.p3);
    EXPECT_EQ(trueValues(first.parameters).threshold, trueValues(second.parameters).threshold);
}

TEST(Quadrature, RulesIntegratePolynomialsExactly) {
    for (int n : {4, 6, 12}) {
        const Quadrature legendre = gaussLegendre(n);
        const Quadrature hermite = gaussHermite(n);
        // Moments up to degree 2n - 1: on [-1, 1] 2 / (d + 1) for even d; with exp(-x^2)
        // Gamma((d + 1) / 2) for even d; 0 for odd d.
        for (int d = 0; d < 2 * n; ++d) {
            double l = 0;
            double h = 0;
            for (std::size_t i = 0; i < legendre.nodes.size(); ++i) {
                l += legendre.weights[i] * std::pow(legendre.nodes[i], d);
                h += hermite.weights[i] * std::pow(hermite.nodes[i], d);
            }
            const double lExact = d % 2 == 0 ? 2.0 / (d + 1) : 0;
            const double hExact = d % 2 == 0 ? std::tgamma((d + 1) / 2.0) : 0;
            EXPECT_NEAR(l, lExact, 1e-12) << "Legendre n " << n << " degree " << d;
            EXPECT_NEAR(h, hExact, 1e-9 * std::max(1.0, hExact))
                << "Hermite n " << n << " degree " << d;
        }
    }
}

}  // namespace
}  // namespace korvanel::sim::mep

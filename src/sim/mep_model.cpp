#include "sim/mep_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "numeric/elementary.h"
#include "sim/random_stream.h"

namespace korvanel::sim::mep {
namespace {

constexpr double kOutputEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kAmplitudeFloor = 1e-8;

// The inclusion test's outputs and amplitude limits.
constexpr int kInclusionPulses = 300;
constexpr double kInclusionLowest = 20;
constexpr double kInclusionHighest = 120;
constexpr double kSmallResponse = 30e-6;
constexpr double kLargeResponse = 1e-3;
constexpr double kSmallestResponse = 0.1e-6;
constexpr double kLargestResponse = 30e-3;
constexpr double kCrossingLowest = 30;
constexpr double kCrossingHighest = 100;

// The quadrature: Gauss-Hermite in ey; in the probability of G, Gauss-Legendre on pieces
// whose ends are where ey + 2 and ey + 1 decades of the curve are needed to reach 50 uV.
// Near 50 uV the integrand changes fast within a small probability, so the pieces keep the
// nodes where the change is.
constexpr int kHermiteNodes = 6;
constexpr int kLegendreNodes = 12;
// A piece of less probability than this gets a shorter rule: its error is a small part of a
// small mass.
constexpr int kShortLegendreNodes = 4;
constexpr double kFullRuleMass = 1e-4;
constexpr std::array<double, 2> kPieceDecades = {2, 1};
// The noise's distribution function is steep in both tails (the heavy upper one above all),
// so the pieces also end where the probability below, and the one above, are 1e-2, 1e-4 ...
constexpr std::array<double, 11> kPieceProbabilities = {
    1e-6, 1e-4, 1e-2, 0.5, 1 - 1e-2, 1 - 1e-3, 1 - 1e-4, 1 - 1e-5, 1 - 1e-6, 1 - 1e-7, 1 - 1e-8};

constexpr double kThresholdProbability = 0.5;
constexpr double kStartProbability = 0.95;
constexpr int kMaxSolveIterations = 200;
// A Newton step this small leaves an error of its square times about 1 / sigmaX.
constexpr double kSolveTolerance = 1e-6;  // %MSO

double sigmoidDecades(const Parameters& p, double u) {
    return p.p2 / (1 + p.p3 / numeric::pow(u, p.p4));
}

// The u at which the sigmoid reaches `decades` (0 < decades < p2).
double sigmoidInverse(const Parameters& p, double decades) {
    return numeric::pow(p.p3 / (p.p2 / decades - 1), 1 / p.p4);
}

// The baseline noise below which the curve must rise `decades` above 0.1 uV to reach 50 uV.
double noiseNeeding(double decades) {
    return kMepVolts - kCurveFloorVolts * numeric::pow(10.0, decades);
}

}  // namespace

std::array<std::array<double, 3>, 3> shapeCholesky() {
    std::array<std::array<double, 3>, 3> l{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = kShapeCovariance[i][j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            l[i][j] = i == j ? std::sqrt(sum) : sum / l[j][j];
        }
    }
    return l;
}

double gevCdf(double g, double mu, double sigma, double k) {
    const double t = 1 + k * (g - mu) / sigma;
    if (t <= 0) return 0;
    return numeric::exp(-numeric::pow(t, -1 / k));
}

double gevInverse(double probability, double mu, double sigma, double k) {
    return mu + sigma * (numeric::pow(-numeric::log(probability), -k) - 1) / k;
}

double amplitude(const Parameters& p, double output, double ex, double ey, double g) {
    const double u = std::max(output - p.p5 + ex, kOutputEpsilon);
    return std::max(kAmplitudeFloor,
                    g + kCurveFloorVolts * numeric::pow(10.0, ey + sigmoidDecades(p, u)));
}

double noiseFreeAmplitude(const Parameters& p, double output) {
    return amplitude(p, output, 0, 0, numeric::pow(10.0, p.p1));
}

double noiseFreeCrossing(const Parameters& p) {
    const double l = numeric::log10((kMepVolts - numeric::pow(10.0, p.p1)) / kCurveFloorVolts);
    if (!(l > 0 && l < p.p2)) return std::numeric_limits<double>::quiet_NaN();
    return p.p5 + sigmoidInverse(p, l);
}

Parameters drawParameters(RandomStream& stream) {
    static const std::array<std::array<double, 3>, 3> cholesky = shapeCholesky();
    std::array<double, 5> z{};
    for (double& value : z)
        value = standardNormal(stream);
    std::array<double, 3> shape{};
    for (std::size_t i = 0; i < 3; ++i) {
        shape[i] = kMeans[i + 2];
        for (std::size_t j = 0; j <= i; ++j)
            shape[i] += cholesky[i][j] * z[j + 2];
    }
    Parameters p;
    p.p1 = kMeans[0] + std::sqrt(kVarianceP1) * z[0];
    p.p2 = kMeans[1] + std::sqrt(kVarianceP2) * z[1];
    p.p3 = numeric::pow(10.0, shape[0]);
    p.p4 = numeric::pow(10.0, shape[1]);
    p.p5 = numeric::pow(10.0, shape[2]);
    p.sigmaY = numeric::pow(10.0, -0.964533460250 + 0.022758778017 * standardNormal(stream));
    p.sigmaX = numeric::pow(10.0, 0.688273244000 + 0.023671071119 * standardNormal(stream));
    p.sigmaG = 1.55e-6 * numeric::pow(1.5, standardNormal(stream));
    p.k = 0.14 * numeric::pow(2.0, standardNormal(stream));
    return p;
}

double noisyAmplitude(const Parameters& p, double output, RandomStream& stream) {
    const double ex = p.sigmaX * standardNormal(stream);
    const double ey = p.sigmaY * standardNormal(stream);
    const double g = gevInverse(uniform(stream), numeric::pow(10.0, p.p1), p.sigmaG, p.k);
    return amplitude(p, output, ex, ey, g);
}

bool pulseGivesMep(const Parameters& p, double output, RandomStream& stream) {
    return noisyAmplitude(p, output, stream) >= kMepVolts;
}

bool passesInclusion(const Parameters& p, RandomStream& stream) {
    bool small = false;
    bool large = false;
    bool inRange = true;
    for (int i = 0; i < kInclusionPulses; ++i) {
        const double output =
            kInclusionLowest + i * (kInclusionHighest - kInclusionLowest) / (kInclusionPulses - 1);
        const double v = noisyAmplitude(p, output, stream);
        small = small || v < kSmallResponse;
        large = large || v > kLargeResponse;
        inRange = inRange && v >= kSmallestResponse && v <= kLargestResponse;
    }
    const double crossing = noiseFreeCrossing(p);
    return small && large && inRange && crossing > kCrossingLowest && crossing < kCrossingHighest;
}

AcceptedSubject drawAcceptedSubject(RandomStream& stream) {
    AcceptedSubject subject;
    while (subject.candidates < kMaxCandidates) {
        ++subject.candidates;
        subject.parameters = drawParameters(stream);
        if (passesInclusion(subject.parameters, stream)) return subject;
    }
    throw std::runtime_error("no model subject passed the inclusion rules in " +
                             std::to_string(kMaxCandidates) + " candidates");
}

ResponseProbability::ResponseProbability(const Parameters& p) : sigmaX_(p.sigmaX) {
    static const Quadrature hermite = gaussHermite(kHermiteNodes);
    static const Quadrature legendre = gaussLegendre(kLegendreNodes);
    static const Quadrature shortRule = gaussLegendre(kShortLegendreNodes);
    const double mu = numeric::pow(10.0, p.p1);
    auto cdf = [&](double g) { return gevCdf(g, mu, p.sigmaG, p.k); };
    const double belowCriterion = cdf(kMepVolts);
    always_ = 1 - belowCriterion;  // the noise alone reaches 50 uV
    weights_.reserve(hermite.nodes.size() * legendre.nodes.size() *
                     (kPieceDecades.size() + kPieceProbabilities.size() + 1));
    offsets_.reserve(weights_.capacity());
    for (std::size_t j = 0; j < hermite.nodes.size(); ++j) {
        const double ey = p.sigmaY * std::numbers::sqrt2 * hermite.nodes[j];
        const double eyWeight = hermite.weights[j] / std::sqrt(std::numbers::pi);
        // From noiseNeeding(ey) up to 50 uV the pulse gives an MEP at any output; below
        // noiseNeeding(ey + p2) at none.
        const double alwaysFrom = cdf(noiseNeeding(ey));
        always_ += eyWeight * (belowCriterion - alwaysFrom);
        std::vector<double> ends = {cdf(noiseNeeding(ey + p.p2)), alwaysFrom};
        for (double decades : kPieceDecades)
            ends.push_back(cdf(noiseNeeding(ey + decades)));
        for (double probability : kPieceProbabilities)
            ends.push_back(probability);
        for (double& end : ends)
            end = std::clamp(end, ends[0], alwaysFrom);
        std::sort(ends.begin(), ends.end());
        for (std::size_t piece = 0; piece + 1 < ends.size(); ++piece) {
            const double low = ends[piece];
            const double high = ends[piece + 1];
            if (!(high > low)) continue;
            // On the last piece the threshold of u rises like a root of the distance to its
            // end; nodes packed towards that end (probability = high - width * s^4) smooth it.
            const bool last = piece + 2 == ends.size();
            const Quadrature& rule = high - low >= kFullRuleMass ? legendre : shortRule;
            for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
                const double s = (1 + rule.nodes[i]) / 2;
                const double probability =
                    last ? high - (high - low) * s * s * s * s : low + (high - low) * s;
                const double weight =
                    eyWeight * (high - low) / 2 * rule.weights[i] * (last ? 4 * s * s * s : 1);
                const double g = gevInverse(probability, mu, p.sigmaG, p.k);
                const double decades = numeric::log10((kMepVolts - g) / kCurveFloorVolts) - ey;
                if (decades <= 0) {
                    always_ += weight;
                } else if (decades < p.p2) {
                    weights_.push_back(weight);
                    offsets_.push_back(p.p5 + sigmoidInverse(p, decades));
                }
            }
        }
    }
}

double ResponseProbability::valueAndSlope(double output, double& slope) const {
    double value = always_;
    slope = 0;
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        const double z = (output - offsets_[i]) / sigmaX_;
        value += weights_[i] * normalCdf(z);
        slope += weights_[i] * numeric::exp(-0.5 * z * z);
    }
    slope /= sigmaX_ * std::sqrt(2 * std::numbers::pi);
    return value;
}

double ResponseProbability::at(double output) const {
    double slope = 0;
    return valueAndSlope(output, slope);
}

double ResponseProbability::solve(double probability, double guess) const {
    // A bracket [low, high] with P(low) < probability <= P(high), narrowed by Newton steps
    // from the guess that stay inside it and halvings where they would not.
    const auto [lowest, highest] = std::minmax_element(offsets_.begin(), offsets_.end());
    double low = (offsets_.empty() ? 0 : *lowest) - 40 * sigmaX_;
    double high = (offsets_.empty() ? 0 : *highest) + 40 * sigmaX_;
    double x = std::isfinite(guess) && guess > low && guess < high ? guess : (low + high) / 2;
    for (int i = 0; i < kMaxSolveIterations; ++i) {
        double slope = 0;
        const double value = valueAndSlope(x, slope) - probability;
        if (value < 0) {
            low = x;
        } else {
            high = x;
        }
        double next = slope > 0 ? x - value / slope : (low + high) / 2;
        if (!(next > low && next < high)) next = (low + high) / 2;
        if (std::fabs(next - x) <= kSolveTolerance || high - low <= kSolveTolerance) return next;
        x = next;
    }
    return x;
}

TrueValues trueValues(const Parameters& p) {
    const ResponseProbability probability(p);
    TrueValues values;
    values.threshold = probability.solve(kThresholdProbability, noiseFreeCrossing(p));
    // The lowest grid output at which P reaches 95 %: start from the grid point at or above the
    // solution, then make sure of its neighbours (the solution is exact only to rounding).
    const double solution =
        probability.solve(kStartProbability, values.threshold + 1.645 * p.sigmaX);
    int i = static_cast<int>(std::clamp(std::ceil(solution * 5), 1.0, double{kGridPoints}));
    // The solution is exact to far better than this; only a grid point this close to it is
    // checked on both sides.
    constexpr double kCloseToGrid = 1e-6;
    if (std::fabs(gridOutput(i) - solution) < kCloseToGrid ||
        std::fabs(gridOutput(i - 1) - solution) < kCloseToGrid) {
        while (i > 1 && probability.at(gridOutput(i - 1)) >= kStartProbability)
            --i;
        while (i < kGridPoints && probability.at(gridOutput(i)) < kStartProbability)
            ++i;
    }
    values.startOutput = gridOutput(i);
    return values;
}

Quadrature gaussLegendre(int n) {
    Quadrature rule;
    rule.nodes.assign(static_cast<std::size_t>(n), 0);
    rule.weights.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double z = numeric::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double derivative = 1;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p1 = 1;
            double p2 = 0;
            for (int j = 0; j < n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2 * j + 1) * z * p2 - j * p3) / (j + 1);
            }
            derivative = n * (z * p1 - p2) / (z * z - 1);
            const double previous = z;
            z = previous - p1 / derivative;
            if (std::fabs(z - previous) <= 1e-15) break;
        }
        const auto low = static_cast<std::size_t>(i);
        const auto high = static_cast<std::size_t>(n - 1 - i);
        rule.nodes[low] = -z;
        rule.nodes[high] = z;
        rule.weights[low] = rule.weights[high] = 2 / ((1 - z * z) * derivative * derivative);
    }
    return rule;
}

Quadrature gaussHermite(int n) {
    // Newton's method on the orthonormal Hermite recurrence, from the usual first guesses.
    Quadrature rule;
    rule.nodes.assign(static_cast<std::size_t>(n), 0);
    rule.weights.assign(static_cast<std::size_t>(n), 0);
    const double piToMinusQuarter = numeric::pow(std::numbers::pi, -0.25);
    double z = 0;
    for (int i = 0; i < (n + 1) / 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i == 0) {
            z = std::sqrt(2.0 * n + 1) - 1.85575 * numeric::pow(2.0 * n + 1, -1.0 / 6);
        } else if (i == 1) {
            z -= 1.14 * numeric::pow(n, 0.426) / z;
        } else if (i == 2) {
            z = 1.86 * z - 0.86 * rule.nodes[0];
        } else if (i == 3) {
            z = 1.91 * z - 0.91 * rule.nodes[1];
        } else {
            z = 2 * z - rule.nodes[at - 2];
        }
        double derivative = 1;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p1 = piToMinusQuarter;
            double p2 = 0;
            for (int j = 0; j < n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = z * std::sqrt(2.0 / (j + 1)) * p2 - std::sqrt(double(j) / (j + 1)) * p3;
            }
            derivative = std::sqrt(2.0 * n) * p2;
            const double previous = z;
            z = previous - p1 / derivative;
            if (std::fabs(z - previous) <= 1e-14) break;
        }
        rule.nodes[at] = z;
        rule.nodes[static_cast<std::size_t>(n - 1 - i)] = -z;
        rule.weights[at] = rule.weights[static_cast<std::size_t>(n - 1 - i)] =
            2 / (derivative * derivative);
    }
    return rule;
}

}  // namespace korvanel::sim::mep

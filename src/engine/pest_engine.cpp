/*
 * Keeps the run's trial log and scores candidate thresholds against it. insertstimulus appends
 * rounded outputs and responses at positions 1..nrstimulus, growing both arrays through storeAt.
 * final sums one trialTerm per trial in log order, each through CummGauss and fixlog.
 * finalThreshold sets relsigmafinal, which final reads, so a direct call of final or BrentMethod
 * scores with whatever spread was set last; it then takes the coarse scan's midpoint or hands the
 * best candidate to BrentMethod.
 */
#include "engine/pest_engine.h"

#include <cmath>

#include "format/rounding.h"

namespace korvanel {
namespace {

constexpr double kStepSigma = 1e-10;
constexpr double kFarTail = 50;
constexpr double kSmallestProbability = 1e-100;
constexpr double kImpossibleLog = -12000;

// erfc(|z|) by the rational Chebyshev approximation erfcc (fractional error < 1.2e-7).
double erfcOfMagnitude(double az) {
    // At az = 0, t = 1 and the coefficients sum almost exactly to 1.26551223, so erfc(0) comes out
    // within about 3e-8 of 1 and CummGauss gives about 0.5.
    const double t = 1 / (1 + 0.5 * az);
    // Horner's scheme, innermost coefficient first.
    double poly = -0.82215223 + t * 0.17087277;
    poly = 1.48851587 + t * poly;
    poly = -1.13520398 + t * poly;
    poly = 0.27886807 + t * poly;
    poly = -0.18628806 + t * poly;
    poly = 0.09678418 + t * poly;
    poly = 0.37409196 + t * poly;
    poly = 1.00002368 + t * poly;
    return t * std::exp(-az * az - 1.26551223 + t * poly);
}

void storeAt(std::vector<double>& array, int position, double value) {
    const auto index = static_cast<std::size_t>(position);
    // New positions are filled with 0, and the arrays never shrink.
    if (array.size() <= index) array.resize(index + 1, 0.0);
    array[index] = value;
}

}  // namespace

void PestEngine::insertstimulus(double output, int response) {
    // The count rises first, so the first trial lands at position 1 and position 0 stays unused.
    ++nrstimulus;
    storeAt(thevariable2, nrstimulus, roundHalfAwayFromZero(output));
    storeAt(thevariable1, nrstimulus, static_cast<double>(response));
}

void PestEngine::startBestPest(double lower, double upper) {
    insertstimulus(lower, 0);
    insertstimulus(upper, 1);
}

double PestEngine::CummGauss(double x, double mean, double sigma) {
    if (sigma < kStepSigma) return mean > x ? 0.0 : 1.0;
    const double z = (x - mean) / (std::sqrt(2.0) * sigma);
    // Beyond |z| = 50 the tail underflows long before it could change the result, so 1 or 0 is set
    // without the exponential.
    if (std::fabs(z) > kFarTail) return z > 0 ? 1.0 : 0.0;
    const double a = erfcOfMagnitude(std::fabs(z));
    const double erfc = z >= 0 ? a : 2 - a;
    return 0.5 * (2 - erfc);
}

double PestEngine::fixlog(double p) {
    if (p < kSmallestProbability) return kImpossibleLog;
    return std::log(p);
}

double PestEngine::trialTerm(double x, double sigma, double output, bool success) {
    const double p = CummGauss(x, output, sigma);  // the probability of no MEP
    return success ? fixlog(1 - p) : fixlog(p);
}

double PestEngine::final(double x) const {
    const double sigma = sigmaOf(x, relsigmafinal);
    double sum = 0;
    for (int i = 1; i <= nrstimulus; ++i) {
        const auto at = static_cast<std::size_t>(i);
        sum = sum + trialTerm(x, sigma, thevariable2[at], thevariable1[at] == 1);
    }
    return -sum;
}

double PestEngine::BrentMethod(double a, double& location) const {
    FineScan scan(a, final(a));
    for (int i = 1; i <= kFineSteps; ++i) {
        const double x = fineCandidate(a, i);
        scan.offer(x, final(x));
    }
    location = scan.location();
    return scan.best();
}

double PestEngine::finalThreshold(double spread) {
    relsigmafinal = spread;
    CoarseScan scan;
    for (int i = kLowestCandidate; i <= kHighestCandidate; ++i)
        scan.offer(i, final(i));
    if (scan.flat()) return scan.midpoint();
    double location = 0;
    // A single best candidate m gives a fine scan over m-1..m+1; for m = 1 it starts at 0, where
    // sigma is 0 and CummGauss falls back to its step.
    BrentMethod(scan.best() - 1, location);
    return location;
}

}  // namespace korvanel

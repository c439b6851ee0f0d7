#include "engine/likelihood_terms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace korvanel {
namespace {

// Beyond this |z| the erfc approximation is below 1e-19, far under half an ulp of 2, so
// CummGauss comes out exactly 1 (z > 0) or exactly 0 (z < 0) and the terms are 0 and the
// impossible-trial floor. Saves the exponential and the logarithms for most far outputs.
constexpr double kCertainZ = 6.5;

// Both terms of a trial at `output` for candidate x, equal bit for bit to
// PestEngine::trialTerm(x, sigma, output, true) and (..., false).
void termsOf(double x, double sigma, double output, double& success, double& failure) {
    if (sigma >= 1e-10) {
        const double z = (x - output) / (std::sqrt(2.0) * sigma);
        if (std::fabs(z) > kCertainZ) {
            const double p = z > 0 ? 1.0 : 0.0;
            success = PestEngine::fixlog(1 - p);
            failure = PestEngine::fixlog(p);
            return;
        }
    }
    const double p = PestEngine::CummGauss(x, output, sigma);
    success = PestEngine::fixlog(1 - p);
    failure = PestEngine::fixlog(p);
}

template <class CandidateOf>
void fillBlock(double spread, double output, int width, double* block, CandidateOf candidateOf) {
    for (int i = 0; i < width; ++i) {
        const double x = candidateOf(i);
        termsOf(x, PestEngine::sigmaOf(x, spread), output, block[i], block[i + width]);
    }
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

LikelihoodTerms::LikelihoodTerms(double spread, unsigned threads)
    : spread_(spread),
      coarse_(new double[static_cast<std::size_t>(kOutputs) * 2 * kCoarseWidth]),
      fine_(new double[static_cast<std::size_t>(kFineStarts) * kOutputs * 2 * kFineWidth]) {
    for (int o = 0; o < kOutputs; ++o)
        fillCoarse(spread, kLowestOutput + o,
                   coarse_.get() + static_cast<std::size_t>(o) * 2 * kCoarseWidth);
    // Each thread fills a run of starts; runs are disjoint, so no block is written twice.
    const int parts = static_cast<int>(std::clamp(threads, 1u, unsigned{kFineStarts}));
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part) {
        helpers.emplace_back([this, part, parts] {
            fillFineStarts(kFineStarts * part / parts, kFineStarts * (part + 1) / parts);
        });
    }
    fillFineStarts(0, kFineStarts / parts);
    for (std::thread& helper : helpers)
        helper.join();
}

int LikelihoodTerms::outputIndex(double output) {
    if (!(output >= kLowestOutput && output <= kHighestOutput)) return -1;
    if (output != std::floor(output)) return -1;
    return static_cast<int>(output) - kLowestOutput;
}

void LikelihoodTerms::fillCoarse(double spread, double output, double* block) {
    fillBlock(spread, output, kCoarseWidth, block,
              [](int c) -> double { return PestEngine::kLowestCandidate + c; });
}

void LikelihoodTerms::fillFine(double spread, int start, double output, double* block) {
    fillBlock(spread, output, kFineWidth, block,
              [start](int i) { return fineCandidateAt(start, i); });
}

void LikelihoodTerms::fillFineStarts(int firstStart, int endStart) {
    // The upper half of start a's candidates is nearly always the lower half of start a + 1's,
    // to the bit; those terms are copied instead of computed again.
    constexpr int kOverlap = PestEngine::kFineSteps / 2;
    for (int start = firstStart; start < endStart; ++start) {
        for (int o = 0; o < kOutputs; ++o) {
            const double output = kLowestOutput + o;
            double* block = fine_.get() + fineOffset(start, o);
            const double* before = start > firstStart ? fine(start - 1, o) : nullptr;
            for (int i = 0; i < kFineWidth; ++i) {
                const double x = fineCandidateAt(start, i);
                if (before != nullptr && i <= kOverlap &&
                    sameBits(x, fineCandidateAt(start - 1, i + kOverlap))) {
                    block[i] = before[i + kOverlap];
                    block[i + kFineWidth] = before[i + kOverlap + kFineWidth];
                } else {
                    termsOf(x, PestEngine::sigmaOf(x, spread_), output, block[i],
                            block[i + kFineWidth]);
                }
            }
        }
    }
}

}  // namespace korvanel

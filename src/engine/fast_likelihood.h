#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/pest_engine.h"

namespace korvanel {

// The estimate of PestEngine::finalThreshold, bit for bit, at a fraction of the cost.
//
// A trial adds to a candidate's score a term that depends only on the candidate, the trial's
// output (a whole number) and its response, and a candidate's score is the sum of its terms in
// trial order, independent of every other candidate. So this keeps
// - the terms, computed once per (candidate, output) with PestEngine::trialTerm and reused:
//   one column for the 100 whole-percent candidates per output, and one block for the 201
//   fine candidates per (fine-scan start a, output), each filled when first needed;
// - the running sums of every candidate after each trial of the log (one row per trial), so a
//   call after one more response adds one term per candidate instead of summing the log again.
// The sums add the same terms in the same order from 0, so every score equals
// PestEngine::final's exactly, and the scans pick with the engine's own rules (CoarseScan,
// FineScan). Each call compares the log with the one summed before: from the first trial that
// differs (a new run, a changed trial) the sums are redone. Outputs outside the cached range
// (seeds from an unusual raw estimate) get their terms computed on every use.
//
// One object serves one log at a time and is not shared between threads; give each thread
// its own.
class FastLikelihood {
public:
    // The same estimate as engine.finalThreshold(spread) and the same effect on the engine
    // (relsigmafinal <- spread).
    double finalThreshold(PestEngine& engine, double spread);

    // The score of whole-percent candidate c (1..100) for the log of the last call, equal to
    // PestEngine::final(c) for that log.
    double coarseScore(int candidate) const;

private:
    static constexpr int kCoarse = PestEngine::kCoarseCandidates;
    static constexpr int kFine = PestEngine::kFineSteps + 1;           // a itself and 200 steps
    static constexpr int kFineStarts = PestEngine::kHighestCandidate;  // a = 0..99
    static constexpr int kLowestCachedOutput = -50;
    static constexpr int kHighestCachedOutput = 150;
    static constexpr int kCachedOutputs = kHighestCachedOutput - kLowestCachedOutput + 1;

    void forgetAll(double spread);
    void followLog(const PestEngine& engine);
    void sumCoarse();
    void sumFine(int start);
    // The terms of one trial: `count` values for success followed by `count` for failure.
    const double* coarseTerms(double output);
    const double* fineTerms(int start, double output);
    static int cacheIndex(double output);
    static double fineCandidateAt(int start, int i);

    double spread_ = std::numeric_limits<double>::quiet_NaN();
    // The log summed so far: outputs and whether each trial was a success.
    std::vector<double> outputs_;
    std::vector<bool> successes_;
    // Row k holds every candidate's sum over trials 1..k; row 0 is all zeros.
    std::vector<double> coarseRows_;
    std::vector<std::vector<double>> fineRows_;         // per fine start a
    std::vector<std::vector<double>> coarseTermCache_;  // per output
    std::vector<std::vector<double>> fineTermCache_;    // per (a, output)
    std::vector<double> scratch_;                       // terms of an uncached output
};

}  // namespace korvanel

#pragma once

#include <cstddef>
#include <memory>

#include "engine/pest_engine.h"

namespace korvanel {

// The log-likelihood terms of the estimate's candidates for every whole-percent output
// kLowestOutput..kHighestOutput at one spread, computed once and then only read, so any number
// of threads can share one table (the simulator builds one for all its runs).
//
// A trial at output s with response r adds to candidate x's log-likelihood the term
// PestEngine::trialTerm(x, sigmaOf(x, spread), s, r); it depends on nothing else. A block holds
// the terms of one output for a row of candidates: `width` terms for a success, then `width`
// for a failure. The coarse row is candidates 1..100; the fine row of start a (0..99) is a
// itself and fineCandidate(a, 1..200), the candidates of the fine scan from a.
class LikelihoodTerms {
public:
    static constexpr int kCoarseWidth = PestEngine::kCoarseCandidates;
    static constexpr int kFineWidth = PestEngine::kFineSteps + 1;
    static constexpr int kFineStarts = PestEngine::kHighestCandidate;  // a = 0..99
    static constexpr int kLowestOutput = -50;
    static constexpr int kHighestOutput = 150;
    static constexpr int kOutputs = kHighestOutput - kLowestOutput + 1;

    // Every block for `spread`, computed on `threads` threads (at least one).
    LikelihoodTerms(double spread, unsigned threads);

    double spread() const { return spread_; }

    // The table's index of `output`, or -1 when it is not a whole number in the table's range.
    static int outputIndex(double output);

    const double* coarse(int outputIndex) const {
        return coarse_.get() + static_cast<std::size_t>(outputIndex) * 2 * kCoarseWidth;
    }
    const double* fine(int start, int outputIndex) const {
        return fine_.get() + fineOffset(start, outputIndex);
    }

    // One block, for outputs the table does not hold and for caches of other spreads.
    static void fillCoarse(double spread, double output, double* block);
    static void fillFine(double spread, int start, double output, double* block);
    // Candidate i (0..200) of the fine scan from `start`.
    static double fineCandidateAt(int start, int i) {
        return i == 0 ? start : PestEngine::fineCandidate(start, i);
    }

private:
    static std::size_t fineOffset(int start, int outputIndex) {
        return (static_cast<std::size_t>(start) * kOutputs +
                static_cast<std::size_t>(outputIndex)) *
               2 * kFineWidth;
    }
    void fillFineStarts(int firstStart, int endStart);

    double spread_;
    std::unique_ptr<double[]> coarse_;
    std::unique_ptr<double[]> fine_;
};

}  // namespace korvanel

#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "engine/likelihood_terms.h"
#include "engine/pest_engine.h"

namespace korvanel {

// The estimate of PestEngine::finalThreshold, bit for bit, at a fraction of the cost.
//
// A trial adds to a candidate's score a term that depends only on the candidate, the trial's
// output (a whole number) and its response, and a candidate's score is the sum of its terms in
// trial order, independent of every other candidate. So this keeps
// - the terms: from a shared LikelihoodTerms table when one of the run's spread is given,
//   else computed once per (row of candidates, output) and kept here;
// - running sums of the coarse candidates and of each fine-scan start's 201 candidates over
//   the first trials of the log, so a call after one more response adds one term per
//   candidate instead of summing the log again. A start whose sums lag behind (the estimate
//   moved there) adds the trials it has not seen yet; neighbouring starts share half their
//   candidates (start a's a+1..a+2 are start a+1's a+1..a+2, to the bit but for a few listed
//   exceptions), so a lagging start copies each half from the neighbour that shares it when
//   that one is further on, and adds only the trials after the neighbour's. A catch-up of
//   several trials adds them column by column with the sums held in registers.
// The sums add the same terms in the same order from 0, so every score equals
// PestEngine::final's exactly, and the scans pick with the engine's own rules.
//
// Each call compares the log with the one summed before (one comparison of the stored
// trials). Sums over trials that stayed the same stay valid. Each row of sums also keeps the
// sums without its last trial, so a changed or taken-back last trial costs one trial; any
// other change sums the affected rows again from the first trial. Outputs outside the
// table's range (seeds from an unusual raw estimate) get their terms computed on every use.
//
// One object serves one log at a time and is not shared between threads; give each thread
// its own (they may share one LikelihoodTerms).
class FastLikelihood {
public:
    FastLikelihood() = default;
    // Reads the terms from `terms` whenever the spread is terms->spread().
    explicit FastLikelihood(std::shared_ptr<const LikelihoodTerms> terms);

    // The same estimate as engine.finalThreshold(spread) and the same effect on the engine
    // (relsigmafinal <- spread).
    double finalThreshold(PestEngine& engine, double spread);

    // The score of whole-percent candidate c (1..100) for the log of the last call, equal to
    // PestEngine::final(c) for that log.
    double coarseScore(int candidate) const;
    // The start of the last call's fine scan, -1 when it made none (a flat coarse scan).
    int lastFineStart() const { return lastFineStart_; }
    // The score of candidate i (0..200) of the last call's fine scan, equal to
    // PestEngine::final(LikelihoodTerms::fineCandidateAt(lastFineStart(), i)) for that log.
    double fineScore(int i) const;

private:
    static constexpr int kCoarse = LikelihoodTerms::kCoarseWidth;
    static constexpr int kFine = LikelihoodTerms::kFineWidth;
    static constexpr int kFineStarts = LikelihoodTerms::kFineStarts;

    // How far one row of sums has got: over the first `count` trials, held in row count % 2;
    // when `previousKept`, the other row holds the sums over the first count - 1.
    struct Progress {
        int count = 0;
        bool previousKept = false;
    };

    void forgetAll(double spread);
    void followLog(const PestEngine& engine);
    void keepOnly(std::size_t same);
    void rewind(Progress& progress, std::size_t same);
    // Brings a row pair of `width` sums up to the whole log; termsOf(t) gives trial t's terms.
    template <class TermsOf>
    void catchUp(Progress& progress, double* rows, int width, TermsOf termsOf);
    // Brings columns first..end-1 of a row pair from the sums over `from` trials to `to`.
    template <class TermsOf>
    void addTrials(double* rows, int width, int first, int end, int from, int to, TermsOf termsOf);
    // Copies to a start that lags behind what a neighbouring start holds of their shared
    // candidates, and sums the rest up to the neighbour's count.
    void takeFromNeighbours(int start, Progress& progress, double* rows);
    // Sums candidate i of a start over the first `count` trials, one by one, into row[i].
    void sumColumn(int start, int i, int count, double* row);
    const double* coarseSums();
    const double* fineSums(int start);
    // The terms of trial t: `count` values for success followed by `count` for failure.
    const double* coarseTerms(std::size_t trial);
    const double* fineTerms(int start, std::size_t trial);

    std::shared_ptr<const LikelihoodTerms> shared_;
    bool useShared_ = false;  // the shared table is of the current spread
    double spread_ = std::numeric_limits<double>::quiet_NaN();

    // The log summed so far, as the engine holds it, and each trial's output index.
    std::vector<double> outputs_;
    std::vector<double> responses_;
    std::vector<int> outputIndex_;

    Progress coarseProgress_;
    std::vector<double> coarseRows_ = std::vector<double>(2 * kCoarse);
    std::vector<Progress> fineProgress_ = std::vector<Progress>(kFineStarts);
    std::vector<double> fineRows_;   // 2 * kFine per start, made at the first fine scan
    std::vector<int> summedStarts_;  // the starts whose count is above 0
    int lastFineStart_ = -1;

    // Terms of other spreads (or without a table), per output and per (start, output).
    std::vector<std::vector<double>> coarseTermCache_;
    std::vector<std::vector<double>> fineTermCache_;
    // Terms of outputs outside the table's range, by trial parity: a catch-up holds the terms
    // of one trial while it asks for the next one's.
    std::array<std::vector<double>, 2> scratch_;
    std::vector<const double*> trialTerms_;  // a catch-up's terms, one row per trial
};

}  // namespace korvanel

#include "engine/fast_likelihood.h"

#include <algorithm>
#include <cmath>

namespace korvanel {
namespace {

// Fills `terms` with the terms of a trial at `output` for `count` candidates: first as a
// success, then as a failure.
template <class CandidateOf>
void fillTerms(std::vector<double>& terms, int count, double output, double spread,
               CandidateOf candidateOf) {
    terms.resize(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = candidateOf(i);
        const double sigma = PestEngine::sigmaOf(x, spread);
        const auto at = static_cast<std::size_t>(i);
        terms[at] = PestEngine::trialTerm(x, sigma, output, true);
        terms[at + static_cast<std::size_t>(count)] =
            PestEngine::trialTerm(x, sigma, output, false);
    }
}

// Adds rows to `rows` (rows of `width` running sums, row 0 all zeros) until there is one per
// trial: each new row is the row before plus the terms of its trial, candidate by candidate.
template <class TermsOf>
void extendRows(std::vector<double>& rows, std::size_t width, const std::vector<double>& outputs,
                const std::vector<bool>& successes, TermsOf termsOf) {
    for (std::size_t row = rows.size() / width; row <= outputs.size(); ++row) {
        const double* terms = termsOf(outputs[row - 1]);
        if (!successes[row - 1]) terms += width;
        rows.resize((row + 1) * width);
        const double* before = rows.data() + (row - 1) * width;
        double* after = rows.data() + row * width;
        for (std::size_t c = 0; c < width; ++c)
            after[c] = before[c] + terms[c];
    }
}

}  // namespace

double FastLikelihood::fineCandidateAt(int start, int i) {
    const double a = start;
    return i == 0 ? a : PestEngine::fineCandidate(a, i);
}

int FastLikelihood::cacheIndex(double output) {
    if (!(output >= kLowestCachedOutput && output <= kHighestCachedOutput)) return -1;
    if (output != std::floor(output)) return -1;
    return static_cast<int>(output) - kLowestCachedOutput;
}

void FastLikelihood::forgetAll(double spread) {
    spread_ = spread;
    outputs_.clear();
    successes_.clear();
    coarseRows_.assign(kCoarse, 0.0);
    fineRows_.assign(kFineStarts, {});
    coarseTermCache_.assign(kCachedOutputs, {});
    fineTermCache_.clear();
}

void FastLikelihood::followLog(const PestEngine& engine) {
    const auto trials = static_cast<std::size_t>(std::max(engine.nrstimulus, 0));
    std::size_t same = 0;
    const std::size_t known = std::min(trials, outputs_.size());
    while (same < known && outputs_[same] == engine.thevariable2[same + 1] &&
           successes_[same] == (engine.thevariable1[same + 1] == 1)) {
        ++same;
    }
    outputs_.resize(same);
    successes_.resize(same);
    for (std::size_t i = same; i < trials; ++i) {
        outputs_.push_back(engine.thevariable2[i + 1]);
        successes_.push_back(engine.thevariable1[i + 1] == 1);
    }
    // Sums over the trials that stayed the same stay valid; later rows go.
    const std::size_t keptRows = same + 1;
    coarseRows_.resize(std::min(coarseRows_.size(), keptRows * kCoarse));
    for (auto& rows : fineRows_)
        rows.resize(std::min(rows.size(), keptRows * kFine));
}

const double* FastLikelihood::coarseTerms(double output) {
    const int index = cacheIndex(output);
    std::vector<double>* terms = &scratch_;
    if (index >= 0) {
        terms = &coarseTermCache_[static_cast<std::size_t>(index)];
        if (!terms->empty()) return terms->data();
    }
    fillTerms(*terms, kCoarse, output, spread_,
              [](int c) -> double { return PestEngine::kLowestCandidate + c; });
    return terms->data();
}

const double* FastLikelihood::fineTerms(int start, double output) {
    const int index = cacheIndex(output);
    std::vector<double>* terms = &scratch_;
    if (index >= 0) {
        if (fineTermCache_.empty()) fineTermCache_.resize(kFineStarts * kCachedOutputs);
        terms = &fineTermCache_[static_cast<std::size_t>(start * kCachedOutputs + index)];
        if (!terms->empty()) return terms->data();
    }
    fillTerms(*terms, kFine, output, spread_, [start](int i) { return fineCandidateAt(start, i); });
    return terms->data();
}

void FastLikelihood::sumCoarse() {
    extendRows(coarseRows_, kCoarse, outputs_, successes_,
               [this](double output) { return coarseTerms(output); });
}

void FastLikelihood::sumFine(int start) {
    std::vector<double>& rows = fineRows_[static_cast<std::size_t>(start)];
    if (rows.empty()) rows.assign(kFine, 0.0);
    extendRows(rows, kFine, outputs_, successes_,
               [this, start](double output) { return fineTerms(start, output); });
}

double FastLikelihood::finalThreshold(PestEngine& engine, double spread) {
    engine.relsigmafinal = spread;
    if (!(spread == spread_)) forgetAll(spread);
    followLog(engine);
    const std::size_t last = outputs_.size();

    sumCoarse();
    const double* sums = coarseRows_.data() + last * kCoarse;
    CoarseScan coarse;
    for (int c = 0; c < kCoarse; ++c)
        coarse.offer(PestEngine::kLowestCandidate + c, -sums[c]);
    if (coarse.flat()) return coarse.midpoint();

    const int start = coarse.best() - 1;
    if (start < 0 || start >= kFineStarts) {
        // Only scores that are not numbers leave no best candidate; take the engine's path.
        double location = 0;
        engine.BrentMethod(start, location);
        return location;
    }
    sumFine(start);
    const double* fine = fineRows_[static_cast<std::size_t>(start)].data() + last * kFine;
    FineScan scan(fineCandidateAt(start, 0), -fine[0]);
    for (int i = 1; i < kFine; ++i)
        scan.offer(fineCandidateAt(start, i), -fine[i]);
    return scan.location();
}

double FastLikelihood::coarseScore(int candidate) const {
    const std::size_t rows = coarseRows_.size() / kCoarse;
    if (rows == 0 || candidate < PestEngine::kLowestCandidate ||
        candidate > PestEngine::kHighestCandidate) {
        return 0;
    }
    return -coarseRows_[(rows - 1) * kCoarse +
                        static_cast<std::size_t>(candidate - PestEngine::kLowestCandidate)];
}

}  // namespace korvanel

#include "engine/fast_likelihood.h"

#include <algorithm>
#include <cmath>

namespace korvanel {

double FastLikelihood::fineCandidateAt(int start, int i) {
    const double a = start;
    return i == 0 ? a : PestEngine::fineCandidate(a, i);
}

int FastLikelihood::cacheIndex(double output) {
    if (!(output >= kLowestCachedOutput && output <= kHighestCachedOutput))
        return -1;
    if (output != std::floor(output))
        return -1;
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
        if (!terms->empty())
            return terms->data();
    }
    terms->resize(2 * kCoarse);
    for (int c = 0; c < kCoarse; ++c) {
        const double x = PestEngine::kLowestCandidate + c;
        const double sigma = PestEngine::sigmaOf(x, spread_);
        const auto at = static_cast<std::size_t>(c);
        (*terms)[at] = PestEngine::trialTerm(x, sigma, output, true);
        (*terms)[at + kCoarse] = PestEngine::trialTerm(x, sigma, output, false);
    }
    return terms->data();
}

const double* FastLikelihood::fineTerms(int start, double output) {
    const int index = cacheIndex(output);
    std::vector<double>* terms = &scratch_;
    if (index >= 0) {
        if (fineTermCache_.empty())
            fineTermCache_.resize(kFineStarts * kCachedOutputs);
        terms = &fineTermCache_[static_cast<std::size_t>(start * kCachedOutputs + index)];
        if (!terms->empty())
            return terms->data();
    }
    terms->resize(2 * kFine);
    for (int i = 0; i < kFine; ++i) {
        const double x = fineCandidateAt(start, i);
        const double sigma = PestEngine::sigmaOf(x, spread_);
        const auto at = static_cast<std::size_t>(i);
        (*terms)[at] = PestEngine::trialTerm(x, sigma, output, true);
        (*terms)[at + kFine] = PestEngine::trialTerm(x, sigma, output, false);
    }
    return terms->data();
}

void FastLikelihood::sumCoarse() {
    for (std::size_t row = coarseRows_.size() / kCoarse; row <= outputs_.size(); ++row) {
        const double* terms = coarseTerms(outputs_[row - 1]);
        if (!successes_[row - 1])
            terms += kCoarse;
        coarseRows_.resize((row + 1) * kCoarse);
        const double* before = coarseRows_.data() + (row - 1) * kCoarse;
        double* after = coarseRows_.data() + row * kCoarse;
        for (int c = 0; c < kCoarse; ++c)
            after[c] = before[c] + terms[c];
    }
}

void FastLikelihood::sumFine(int start) {
    std::vector<double>& rows = fineRows_[static_cast<std::size_t>(start)];
    if (rows.empty())
        rows.assign(kFine, 0.0);
    for (std::size_t row = rows.size() / kFine; row <= outputs_.size(); ++row) {
        const double* terms = fineTerms(start, outputs_[row - 1]);
        if (!successes_[row - 1])
            terms += kFine;
        rows.resize((row + 1) * kFine);
        const double* before = rows.data() + (row - 1) * kFine;
        double* after = rows.data() + row * kFine;
        for (int i = 0; i < kFine; ++i)
            after[i] = before[i] + terms[i];
    }
}

double FastLikelihood::finalThreshold(PestEngine& engine, double spread) {
    engine.relsigmafinal = spread;
    if (!(spread == spread_))
        forgetAll(spread);
    followLog(engine);
    const std::size_t last = outputs_.size();

    sumCoarse();
    const double* sums = coarseRows_.data() + last * kCoarse;
    CoarseScan coarse;
    for (int c = 0; c < kCoarse; ++c)
        coarse.offer(PestEngine::kLowestCandidate + c, -sums[c]);
    if (coarse.flat())
        return coarse.midpoint();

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

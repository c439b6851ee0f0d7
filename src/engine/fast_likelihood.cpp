#include "engine/fast_likelihood.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace korvanel {
namespace {

// The lowest of the scores of `count` candidates (a score is a negated sum), scores that are
// not numbers passed over; +infinity when there is none. The candidates are compared two at
// a time in vector registers (GCC's generic vectors, SSE2 minpd on x86-64), four pairs in
// flight, and the lanes combined at the end: the same comparisons as one by one.
double lowestScore(const double* sums, int count) {
    using Pair = double __attribute__((vector_size(2 * sizeof(double))));
    constexpr int kPair = 2;
    constexpr int kPairs = 4;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    Pair low[kPairs];
    for (Pair& pair : low)
        pair = Pair{kNone, kNone};
    int c = 0;
    for (; c + kPair * kPairs <= count; c += kPair * kPairs) {
        for (int p = 0; p < kPairs; ++p) {
            Pair pair;
            std::memcpy(&pair, sums + c + kPair * p, sizeof pair);
            pair = -pair;
            low[p] = pair < low[p] ? pair : low[p];
        }
    }
    double lowest = kNone;
    for (; c < count; ++c) {
        const double score = -sums[c];
        lowest = score < lowest ? score : lowest;
    }
    for (const Pair& pair : low) {
        for (int lane = 0; lane < kPair; ++lane)
            lowest = pair[lane] < lowest ? pair[lane] : lowest;
    }
    return lowest;
}

// A score this far above the lowest cannot change the coarse scan's result: a candidate only
// matters when it comes within the 1e-7 tie tolerance of the best held at its turn, and once
// the lowest candidate has been offered the best held lies within 1e-7 of the lowest score;
// before that, whatever such a candidate did is undone when a candidate near the lowest
// becomes the best. The margin is ten times the tolerance; above kExactWindowScores the
// rounding of the scores could eat into it, and the scan offers every candidate.
constexpr double kWindow = 1e-6;
constexpr double kExactWindowScores = 1e6;

CoarseScan scanCoarse(const double* sums) {
    constexpr int count = PestEngine::kCoarseCandidates;
    CoarseScan scan;
    const double lowest = lowestScore(sums, count);
    int first = 0;
    int last = count - 1;
    double limit = std::numeric_limits<double>::infinity();
    if (lowest < kExactWindowScores) {
        // Only the candidates from the first to the last within the window can matter.
        limit = lowest + kWindow;
        while (!(-sums[first] <= limit))
            ++first;
        while (!(-sums[last] <= limit))
            --last;
    }
    for (int c = first; c <= last; ++c) {
        const double score = -sums[c];
        if (!(score > limit)) scan.offer(PestEngine::kLowestCandidate + c, score);
    }
    return scan;
}

// The fine scan's pick: the first of the lowest scores; candidate 0 (the start) when its own
// score is not a number, since then no score counts as lower.
int pickFine(const double* sums) {
    constexpr int count = LikelihoodTerms::kFineWidth;
    if (std::isnan(sums[0])) return 0;
    const double lowest = lowestScore(sums, count);
    int first = 0;
    while (first < count && !(-sums[first] == lowest))
        ++first;
    return first < count ? first : 0;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The candidates start a + 1 shares with start a: its 0..kShared are a's kShared..200.
constexpr int kShared = PestEngine::kFineSteps / 2;

// For each start a but the last, the shared candidates i (0..kShared) of start a + 1 whose
// value differs in its last bits from a's candidate i + kShared (0.01 i + (a + 1) is not
// always 0.01 (i + 100) + a): those are not shared.
const std::vector<std::vector<int>>& unsharedCandidates() {
    static const std::vector<std::vector<int>> unshared = [] {
        std::vector<std::vector<int>> lists(LikelihoodTerms::kFineStarts - 1);
        for (int a = 0; a + 1 < LikelihoodTerms::kFineStarts; ++a) {
            for (int i = 0; i <= kShared; ++i) {
                if (!sameBits(LikelihoodTerms::fineCandidateAt(a + 1, i),
                              LikelihoodTerms::fineCandidateAt(a, i + kShared))) {
                    lists[static_cast<std::size_t>(a)].push_back(i);
                }
            }
        }
        return lists;
    }();
    return unshared;
}

// A neighbour is copied from when it is at least this many trials further on.
constexpr int kWorthCopying = 2;

void prefetch(const double* values, int count) {
    constexpr int kLine = 64 / sizeof(double);
    for (int i = 0; i < count; i += kLine)
        __builtin_prefetch(values + i);
}

void addTerms(const double* __restrict before, const double* __restrict terms,
              double* __restrict after, int width) {
    for (int c = 0; c < width; ++c)
        after[c] = before[c] + terms[c];
}

void startFromZero(const double* __restrict terms, double* __restrict after, int width) {
    for (int c = 0; c < width; ++c)
        after[c] = 0.0 + terms[c];
}

// A catch-up of this many trials or more adds them column by column in registers.
constexpr int kFewestInRegisters = 2;

// Adds `trials` trials' terms (terms[k] + first.., a row each) to the sums over the trials
// before them (`before`, or nothing when fromNothing), a few columns at a time held in
// registers, and writes the sums without the last trial to `previous` and with it to `after`:
// the same additions in the same order as trial by trial, without a row of sums written and
// read again per trial. trials >= 2; `before` may be `previous` or `after`.
void addInRegisters(const double* const* terms, int trials, bool fromNothing, const double* before,
                    double* previous, double* after, int first, int end) {
    constexpr int kLanes = 16;
    constexpr int kLine = 64 / sizeof(double);
    int c = first;
    for (; c + kLanes <= end; c += kLanes) {
        double sums[kLanes];
        int t = 0;
        if (fromNothing) {
            for (int j = 0; j < kLanes; ++j)
                sums[j] = 0.0 + terms[0][c + j];
            t = 1;
        } else {
            for (int j = 0; j < kLanes; ++j)
                sums[j] = before[c + j];
        }
        for (; t < trials - 1; ++t) {
            const double* row = terms[t] + c;
            __builtin_prefetch(row + kLanes);
            __builtin_prefetch(row + kLanes + kLine);
            for (int j = 0; j < kLanes; ++j)
                sums[j] = sums[j] + row[j];
        }
        for (int j = 0; j < kLanes; ++j) {
            previous[c + j] = sums[j];
            sums[j] = sums[j] + terms[trials - 1][c + j];
            after[c + j] = sums[j];
        }
    }
    for (; c < end; ++c) {
        double sum = fromNothing ? 0.0 + terms[0][c] : before[c];
        for (int t = fromNothing ? 1 : 0; t < trials - 1; ++t)
            sum = sum + terms[t][c];
        previous[c] = sum;
        after[c] = sum + terms[trials - 1][c];
    }
}

}  // namespace

FastLikelihood::FastLikelihood(std::shared_ptr<const LikelihoodTerms> terms)
    : shared_(std::move(terms)) {}

void FastLikelihood::forgetAll(double spread) {
    spread_ = spread;
    useShared_ = shared_ != nullptr && shared_->spread() == spread;
    keepOnly(0);
    coarseTermCache_.clear();
    fineTermCache_.clear();
}

void FastLikelihood::rewind(Progress& progress, std::size_t same) {
    if (static_cast<std::size_t>(progress.count) <= same) return;
    const bool oneBack =
        progress.previousKept && static_cast<std::size_t>(progress.count) == same + 1;
    progress.count = oneBack ? progress.count - 1 : 0;
    progress.previousKept = false;
}

void FastLikelihood::keepOnly(std::size_t same) {
    outputs_.resize(std::min(outputs_.size(), same));
    responses_.resize(outputs_.size());
    outputIndex_.resize(outputs_.size());
    rewind(coarseProgress_, same);
    std::size_t kept = 0;
    for (const int start : summedStarts_) {
        Progress& progress = fineProgress_[static_cast<std::size_t>(start)];
        rewind(progress, same);
        if (progress.count > 0) summedStarts_[kept++] = start;
    }
    summedStarts_.resize(kept);
}

namespace {

// Whether the first `count` trials of the engine's log are `outputs` and `responses`, to the
// bit.
bool sameTrials(const PestEngine& engine, const std::vector<double>& outputs,
                const std::vector<double>& responses, std::size_t count) {
    return count == 0 || (std::memcmp(outputs.data(), engine.thevariable2.data() + 1,
                                      count * sizeof(double)) == 0 &&
                          std::memcmp(responses.data(), engine.thevariable1.data() + 1,
                                      count * sizeof(double)) == 0);
}

}  // namespace

void FastLikelihood::followLog(const PestEngine& engine) {
    const auto trials = static_cast<std::size_t>(std::max(engine.nrstimulus, 0));
    const std::size_t known = outputs_.size();
    // A run's log only grows: then the stored trials are the log's first ones. Otherwise
    // the common beginning is kept; most often all but the last trial (an answer taken back).
    if (known > trials || !sameTrials(engine, outputs_, responses_, known)) {
        std::size_t same = 0;
        const std::size_t common = std::min(known, trials);
        if (common > 0 && sameTrials(engine, outputs_, responses_, common - 1)) same = common - 1;
        while (same < common && outputs_[same] == engine.thevariable2[same + 1] &&
               responses_[same] == engine.thevariable1[same + 1]) {
            ++same;
        }
        keepOnly(same);
    }
    for (std::size_t i = outputs_.size(); i < trials; ++i) {
        const double output = engine.thevariable2[i + 1];
        outputs_.push_back(output);
        responses_.push_back(engine.thevariable1[i + 1]);
        outputIndex_.push_back(LikelihoodTerms::outputIndex(output));
    }
}

template <class TermsOf>
void FastLikelihood::addTrials(double* rows, int width, int first, int end, int from, int to,
                               TermsOf termsOf) {
    if (from >= to) return;
    // The terms of whole outputs in range stay where they are; those of other outputs are
    // made again at each use, in two places by trial parity, so only a trial and the next
    // one can be held at once.
    bool termsStay = to - from >= kFewestInRegisters;
    for (int t = from; t < to && termsStay; ++t)
        termsStay = outputIndex_[static_cast<std::size_t>(t)] >= 0;
    if (termsStay) {
        trialTerms_.clear();
        for (int t = from; t < to; ++t)
            trialTerms_.push_back(termsOf(static_cast<std::size_t>(t)));
        addInRegisters(trialTerms_.data(), to - from, from == 0, rows + (from & 1) * width,
                       rows + ((to - 1) & 1) * width, rows + (to & 1) * width, first, end);
        return;
    }
    const int count = end - first;
    const double* terms = termsOf(static_cast<std::size_t>(from));
    for (int t = from; t < to; ++t) {
        // The next trial's terms are asked from memory while this trial's are added.
        const double* next = t + 1 < to ? termsOf(static_cast<std::size_t>(t + 1)) : nullptr;
        if (next != nullptr) prefetch(next + first, count);
        double* after = rows + ((t + 1) & 1) * width + first;
        if (t == 0) {
            startFromZero(terms + first, after, count);
        } else {
            addTerms(rows + (t & 1) * width + first, terms + first, after, count);
        }
        terms = next;
    }
}

template <class TermsOf>
void FastLikelihood::catchUp(Progress& progress, double* rows, int width, TermsOf termsOf) {
    const auto trials = static_cast<int>(outputs_.size());
    if (trials == 0) {
        std::fill(rows, rows + width, 0.0);  // the sums of an empty log
        progress = {};
        return;
    }
    if (progress.count >= trials) return;
    addTrials(rows, width, 0, width, progress.count, trials, termsOf);
    progress.count = trials;
    progress.previousKept = true;
}

void FastLikelihood::sumColumn(int start, int i, int count, double* row) {
    double sum = 0.0;
    for (int t = 0; t < count; ++t)
        sum = sum + fineTerms(start, static_cast<std::size_t>(t))[i];
    row[i] = sum;
}

void FastLikelihood::takeFromNeighbours(int start, Progress& progress, double* rows) {
    const int lower = start - 1;
    const int upper = start + 1;
    const int lowerCount = lower >= 0 ? fineProgress_[static_cast<std::size_t>(lower)].count : 0;
    const int upperCount =
        upper < kFineStarts ? fineProgress_[static_cast<std::size_t>(upper)].count : 0;
    const int target = std::max(lowerCount, upperCount);
    if (target < progress.count + kWorthCopying) return;
    auto termsOf = [this, start](std::size_t t) { return fineTerms(start, t); };
    const auto& unshared = unsharedCandidates();
    // Start a's candidates 0..kShared are start a - 1's kShared..200; its kShared + 1..200 are
    // start a + 1's 1..kShared. Each half starts from its neighbour's sums when that one is
    // further on, and is then summed up to `target`. Only the neighbour's row over its count
    // is copied, so the row over one trial fewer than `target` is not kept; it is again once
    // the trials after `target` are added (a neighbour over the whole log, with none to add,
    // is one an answer taken back left behind).
    auto half = [&](int neighbour, int count, int first, int end, int theirFirst,
                    const std::vector<int>* unsharedOfPair, int unsharedOffset) {
        int from = progress.count;
        if (count >= progress.count + kWorthCopying) {
            from = count;
            double* row = rows + (count & 1) * kFine;
            const double* their = fineRows_.data() +
                                  static_cast<std::size_t>(neighbour) * 2 * kFine +
                                  static_cast<std::size_t>((count & 1) * kFine);
            std::copy(their + theirFirst, their + theirFirst + (end - first), row + first);
            for (const int i : *unsharedOfPair) {
                const int own = i + unsharedOffset;
                if (own >= first && own < end) sumColumn(start, own, count, row);
            }
        }
        addTrials(rows, kFine, first, end, from, target, termsOf);
    };
    half(lower, lowerCount, 0, kShared + 1, kShared,
         lower >= 0 ? &unshared[static_cast<std::size_t>(lower)] : nullptr, 0);
    half(upper, upperCount, kShared + 1, kFine, 1,
         upper < kFineStarts ? &unshared[static_cast<std::size_t>(start)] : nullptr, kShared);
    progress.count = target;
    progress.previousKept = false;
}

const double* FastLikelihood::coarseTerms(std::size_t trial) {
    const int index = outputIndex_[trial];
    const std::size_t failure = responses_[trial] == 1 ? 0 : kCoarse;
    if (useShared_ && index >= 0) return shared_->coarse(index) + failure;
    std::vector<double>* terms = &scratch_[trial & 1];
    if (index >= 0) {
        if (coarseTermCache_.empty()) coarseTermCache_.resize(LikelihoodTerms::kOutputs);
        terms = &coarseTermCache_[static_cast<std::size_t>(index)];
    }
    if (terms->empty() || index < 0) {
        terms->resize(2 * kCoarse);
        LikelihoodTerms::fillCoarse(spread_, outputs_[trial], terms->data());
    }
    return terms->data() + failure;
}

const double* FastLikelihood::fineTerms(int start, std::size_t trial) {
    const int index = outputIndex_[trial];
    const std::size_t failure = responses_[trial] == 1 ? 0 : kFine;
    if (useShared_ && index >= 0) return shared_->fine(start, index) + failure;
    std::vector<double>* terms = &scratch_[trial & 1];
    if (index >= 0) {
        if (fineTermCache_.empty())
            fineTermCache_.resize(static_cast<std::size_t>(kFineStarts) *
                                  LikelihoodTerms::kOutputs);
        terms = &fineTermCache_[static_cast<std::size_t>(start) * LikelihoodTerms::kOutputs +
                                static_cast<std::size_t>(index)];
    }
    if (terms->empty() || index < 0) {
        terms->resize(2 * kFine);
        LikelihoodTerms::fillFine(spread_, start, outputs_[trial], terms->data());
    }
    return terms->data() + failure;
}

const double* FastLikelihood::coarseSums() {
    catchUp(coarseProgress_, coarseRows_.data(), kCoarse,
            [this](std::size_t t) { return coarseTerms(t); });
    return coarseRows_.data() + (coarseProgress_.count & 1) * kCoarse;
}

const double* FastLikelihood::fineSums(int start) {
    if (fineRows_.empty()) fineRows_.resize(static_cast<std::size_t>(kFineStarts) * 2 * kFine);
    Progress& progress = fineProgress_[static_cast<std::size_t>(start)];
    if (progress.count == 0 && !outputs_.empty()) summedStarts_.push_back(start);
    double* rows = fineRows_.data() + static_cast<std::size_t>(start) * 2 * kFine;
    if (!outputs_.empty()) takeFromNeighbours(start, progress, rows);
    catchUp(progress, rows, kFine, [this, start](std::size_t t) { return fineTerms(start, t); });
    return rows + (progress.count & 1) * kFine;
}

double FastLikelihood::finalThreshold(PestEngine& engine, double spread) {
    engine.relsigmafinal = spread;
    if (!(spread == spread_)) forgetAll(spread);
    followLog(engine);
    lastFineStart_ = -1;

    const CoarseScan coarse = scanCoarse(coarseSums());
    if (coarse.flat()) return coarse.midpoint();

    const int start = coarse.best() - 1;
    if (start < 0 || start >= kFineStarts) {
        // Only scores that are not numbers leave no best candidate; take the engine's path.
        double location = 0;
        engine.BrentMethod(start, location);
        return location;
    }
    lastFineStart_ = start;
    return LikelihoodTerms::fineCandidateAt(start, pickFine(fineSums(start)));
}

double FastLikelihood::fineScore(int i) const {
    if (lastFineStart_ < 0 || i < 0 || i >= kFine) return 0;
    const Progress& progress = fineProgress_[static_cast<std::size_t>(lastFineStart_)];
    const double* rows = fineRows_.data() + static_cast<std::size_t>(lastFineStart_) * 2 * kFine;
    return -rows[(progress.count & 1) * kFine + i];
}

double FastLikelihood::coarseScore(int candidate) const {
    if (std::isnan(spread_) || candidate < PestEngine::kLowestCandidate ||
        candidate > PestEngine::kHighestCandidate) {
        return 0;
    }
    const double* sums = coarseRows_.data() + (coarseProgress_.count & 1) * kCoarse;
    return -sums[candidate - PestEngine::kLowestCandidate];
}

}  // namespace korvanel

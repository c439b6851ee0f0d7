#include "sim/literature_ml.h"

#include <algorithm>
#include <cmath>

#include "numeric/elementary.h"
#include "sim/random_stream.h"

namespace korvanel::sim {
namespace {

// Beyond these z the probability is exactly 1 (above) and 1 - p exactly 1 (below): Phi(9) is
// 1 - 1.1e-19 and rounds to 1, Phi(-9) lies under half a unit in the last place of 1. Those
// terms add log 1 = 0 and need no evaluation.
constexpr double kCertainZ = 9;

}  // namespace

LiteratureMl::LiteratureMl() {
    value_.fill(0);
    add(kPseudoNoMep, false);
    add(kPseudoMep, true);
}

double LiteratureMl::probability(double output, double candidate) {
    return normalCdf((output - candidate) / (kRelativeSpread * candidate));
}

void LiteratureMl::add(double output, bool mep) {
    answers_.push_back({output, mep});
}

void LiteratureMl::catchUp(std::size_t i) {
    const double candidate = mep::gridOutput(static_cast<int>(i) + 1);
    for (; applied_[i] < answers_.size() && !impossible_[i]; ++applied_[i]) {
        const Answer& answer = answers_[applied_[i]];
        const double z = (answer.output - candidate) / (kRelativeSpread * candidate);
        if (answer.mep) {
            if (z > kCertainZ) continue;  // p == 1
            const double p = normalCdf(z);
            if (p == 0) {
                impossible_[i] = true;
            } else {
                logLikelihood_[i] += numeric::log(p);
            }
        } else {
            if (z < -kCertainZ) continue;  // 1 - p == 1
            const double q = 1 - normalCdf(z);
            if (q == 0) {
                impossible_[i] = true;
            } else {
                logLikelihood_[i] += numeric::log(q);
            }
        }
    }
    applied_[i] = answers_.size();
    // Caught up, the bound is the score itself.
    value_[i] = impossible_[i] ? kImpossibleScore : logLikelihood_[i];
}

double LiteratureMl::score(int candidate) {
    const auto i = static_cast<std::size_t>(candidate - 1);
    catchUp(i);
    return value_[i];
}

double LiteratureMl::estimate() {
    // The candidate of the highest value first, so that the best score known starts high;
    // then every candidate whose bound might still reach it.
    std::size_t first = 0;
    for (std::size_t i = 1; i < value_.size(); ++i) {
        if (value_[i] > value_[first]) first = i;
    }
    catchUp(first);
    double best = value_[first];
    const std::size_t answers = answers_.size();
    for (std::size_t i = 0; i < value_.size(); ++i) {
        if (applied_[i] < answers && std::max(value_[i], kImpossibleScore) >= best) {
            catchUp(i);
            best = std::max(best, value_[i]);
        }
    }
    // A candidate not caught up has a bound, and so a score, below the best.
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < value_.size(); ++i) {
        if (value_[i] == best) {
            sum += mep::gridOutput(static_cast<int>(i) + 1);
            ++count;
        }
    }
    return sum / count;
}

}  // namespace korvanel::sim

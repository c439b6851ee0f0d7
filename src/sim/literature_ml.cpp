#include "sim/literature_ml.h"

#include <algorithm>
#include <cmath>

#include "sim/random_stream.h"

namespace korvanel::sim {
namespace {

// Beyond these z the probability is exactly 1 (above) and 1 - p exactly 1 (below): Phi(9) is
// 1 - 1.1e-19 and rounds to 1, Phi(-9) lies under half a unit in the last place of 1. Those
// terms add log 1 = 0 and need no evaluation.
constexpr double kCertainZ = 9;

}  // namespace

LiteratureMl::LiteratureMl() {
    add(kPseudoNoMep, false);
    add(kPseudoMep, true);
}

double LiteratureMl::probability(double output, double candidate) {
    return normalCdf((output - candidate) / (kRelativeSpread * candidate));
}

void LiteratureMl::add(double output, bool mep) {
    for (std::size_t i = 0; i < logLikelihood_.size(); ++i) {
        if (impossible_[i]) continue;
        const double candidate = mep::gridOutput(static_cast<int>(i) + 1);
        const double z = (output - candidate) / (kRelativeSpread * candidate);
        if (mep) {
            if (z > kCertainZ) continue;  // p == 1
            const double p = normalCdf(z);
            if (p == 0) {
                impossible_[i] = true;
            } else {
                logLikelihood_[i] += std::log(p);
            }
        } else {
            if (z < -kCertainZ) continue;  // 1 - p == 1
            const double q = 1 - normalCdf(z);
            if (q == 0) {
                impossible_[i] = true;
            } else {
                logLikelihood_[i] += std::log(q);
            }
        }
    }
}

double LiteratureMl::score(int candidate) const {
    const auto i = static_cast<std::size_t>(candidate - 1);
    return impossible_[i] ? kImpossibleScore : logLikelihood_[i];
}

double LiteratureMl::estimate() const {
    double best = -INFINITY;
    for (int i = 1; i <= mep::kGridPoints; ++i)
        best = std::max(best, score(i));
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= mep::kGridPoints; ++i) {
        if (score(i) == best) {
            sum += mep::gridOutput(i);
            ++count;
        }
    }
    return sum / count;
}

}  // namespace korvanel::sim

#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "sim/mep_model.h"

namespace korvanel::sim {

// The one-parameter maximum-likelihood method the literature compares threshold methods with.
// A subject with threshold t answers a pulse at output X with an MEP with probability
// Phi((X - t) / (0.07 t)). The candidates are t = 0.2, 0.4, ..., 130 %MSO; before the first
// pulse come two pseudo-answers, no MEP at 0 and an MEP at 130.2 %MSO. A candidate's
// log-likelihood is the sum of log p (MEP) and log(1 - p) (no MEP) with p computed in double
// precision as 0.5 erfc(-z / sqrt 2), so far from t a probability is exactly 1 or 0; a candidate
// with a zero probability anywhere scores -1e5 as a whole. The estimate is the mean of the
// candidates that reach the highest score, and the next pulse goes at the estimate itself (not
// rounded); the first at the subject's start output.
//
// The answers are applied to a candidate only when it might reach the highest score: every
// term is a logarithm of a probability, at most 0, so a candidate's sum so far bounds its score
// from above, and a candidate whose bound lies below the best score known cannot reach it.
// Each candidate still adds its terms in the order of the answers, so every score is the one
// the plain computation gives, bit for bit.
class LiteratureMl {
public:
    static constexpr double kRelativeSpread = 0.07;
    static constexpr double kImpossibleScore = -1e5;
    static constexpr double kPseudoNoMep = 0;
    static constexpr double kPseudoMep = 130.2;

    LiteratureMl();  // with the two pseudo-answers

    void add(double output, bool mep);
    double estimate();

    // A candidate's score (candidate 1 is 0.2 %MSO) after every answer so far.
    double score(int candidate);

    // The response probability of the method's model (candidate t, output X).
    static double probability(double output, double candidate);

private:
    struct Answer {
        double output;
        bool mep;
    };
    void catchUp(std::size_t candidate);

    std::vector<Answer> answers_;
    std::array<double, mep::kGridPoints> logLikelihood_{};
    std::array<bool, mep::kGridPoints> impossible_{};
    std::array<std::size_t, mep::kGridPoints> applied_{};  // answers added to the sum
    // A candidate's score when it was last caught up. Later answers can only lower a sum, or
    // make the candidate impossible (-1e5), so max(value, -1e5) bounds its score from above.
    std::array<double, mep::kGridPoints> value_{};
};

}  // namespace korvanel::sim

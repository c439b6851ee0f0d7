#pragma once

#include <cmath>
#include <vector>

namespace korvanel {

// The trial log of the run in progress and the maximum-likelihood search over it.
//
// Model: a pulse at output s (percent of stimulator output) produces an MEP, for a subject
// whose motor threshold is x, with probability
//     P(MEP at s | x) = Phi((s - x) / sigma),   sigma = x * relsigmafinal / 100,
// and no MEP with probability Phi((x - s) / sigma). relsigmafinal is the relative spread in
// percent of the candidate threshold (7 in every method). Phi is computed by CummGauss with a
// ten-coefficient approximation of erfc; the estimates, including the 1e-7 tie tests of the
// coarse scan, depend on exactly that approximation and on summing the log in trial order.
//
// The score of a candidate (final) is the negative log-likelihood of the whole log; the
// estimate (finalThreshold) minimises it over 1..100 and then refines to 0.01 (BrentMethod).
// The estimate is also the next output to try.
class PestEngine {
public:
    // Every estimate scans the whole-percent candidates 1..100, then, around a single best
    // one m, the fine candidates a, a + 0.01, ..., a + 2 with a = m - 1.
    static constexpr int kLowestCandidate = 1;
    static constexpr int kHighestCandidate = 100;
    static constexpr int kCoarseCandidates = kHighestCandidate - kLowestCandidate + 1;
    static constexpr int kFineSteps = 200;
    static constexpr double kFineStep = 0.01;

    // Trials occupy positions 1..nrstimulus; position 0 holds nothing. Entries past
    // nrstimulus are stale values of an earlier run and are never read. The arrays grow as
    // needed, so a log is never cut short.
    int nrstimulus = 0;
    std::vector<double> thevariable1 = std::vector<double>(1001, 0.0);  // response: 1 MEP, 0 none
    std::vector<double> thevariable2 = std::vector<double>(1001, 0.0);  // output, whole percent
    double myspread = 0;       // the run's relative spread, passed to finalThreshold
    double relsigmafinal = 0;  // the relative spread the likelihood reads

    // Trial `at` of the log (1..nrstimulus) in the words of the rest of the program: its
    // response (1 MEP, 0 none) and its output in whole percent.
    int responseAt(int at) const { return thevariable1[static_cast<std::size_t>(at)] == 1 ? 1 : 0; }
    double outputAt(int at) const { return thevariable2[static_cast<std::size_t>(at)]; }

    // Appends one trial; the output is stored rounded to a whole number (halves away from 0).
    void insertstimulus(double output, int response);
    // Seeds an emptied log: a failure at the lower output, then a success at the upper one.
    void startBestPest(double lower, double upper);

    // Phi((x - mean) / sigma); a step (1 when mean <= x) when sigma is below 1e-10.
    static double CummGauss(double x, double mean, double sigma);
    // ln(p), floored at -12000 for p below 1e-100 so an impossible trial costs a finite 12000.
    static double fixlog(double p);

    // sigma of candidate threshold x: x * spread / 100.
    static double sigmaOf(double x, double spread) { return x * spread / 100; }
    // The log-likelihood term of one trial for candidate x: ln P(MEP) for a success,
    // ln P(no MEP) for a failure, each through fixlog. `sigma` is sigmaOf(x, spread).
    static double trialTerm(double x, double sigma, double output, bool success);
    // Candidate i (1..kFineSteps) of the fine scan that starts at a; candidate 0 is a itself.
    static double fineCandidate(double a, int i) { return kFineStep * i + a; }

    // Negative log-likelihood of candidate threshold x over the whole log.
    double final(double x) const;
    // Scans a, a+0.01, ..., a+2 and returns the lowest score; the lowest candidate wins ties.
    double BrentMethod(double a, double& location) const;
    // The maximum-likelihood threshold for the current log, between 0 and 101.
    double finalThreshold(double spread);
};

// The rule by which the coarse scan picks among the scores of candidates 1..100, offered in
// increasing order: a score within 1e-7 of the best held so far counts as equal and extends
// the flat stretch (high); one lower by 1e-7 or more starts afresh (low = high = it).
class CoarseScan {
public:
    void offer(int candidate, double score) {
        if (std::fabs(score - best_) < kTieTolerance) {
            high_ = candidate;
        } else if (best_ > score) {
            best_ = score;
            low_ = candidate;
            high_ = candidate;
        }
    }
    // A flat stretch of equally good candidates: the estimate is its midpoint, no fine scan.
    bool flat() const { return low_ != high_; }
    double midpoint() const { return (low_ + high_) / 2.0; }
    // The single best candidate, around which the fine scan runs.
    int best() const { return low_; }

private:
    static constexpr double kTieTolerance = 1e-7;
    double best_ = 1e38;  // above any score, so the first candidate always becomes the best
    int low_ = 0;
    int high_ = 0;
};

// The rule by which the fine scan picks: only a strictly lower score replaces the one held,
// so the lowest of equal candidates wins.
class FineScan {
public:
    FineScan(double first, double score) : best_(score), where_(first) {}
    void offer(double candidate, double score) {
        if (best_ > score) {
            best_ = score;
            where_ = candidate;
        }
    }
    double best() const { return best_; }
    double location() const { return where_; }

private:
    double best_;
    double where_;
};

}  // namespace korvanel

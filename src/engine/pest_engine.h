#pragma once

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
    // Trials occupy positions 1..nrstimulus; position 0 holds nothing. Entries past
    // nrstimulus are stale values of an earlier run and are never read. The arrays grow as
    // needed, so a log is never cut short.
    int nrstimulus = 0;
    std::vector<double> thevariable1 = std::vector<double>(1001, 0.0);  // response: 1 MEP, 0 none
    std::vector<double> thevariable2 = std::vector<double>(1001, 0.0);  // output, whole percent
    double myspread = 0;       // the run's relative spread, passed to finalThreshold
    double relsigmafinal = 0;  // the relative spread the likelihood reads

    // Appends one trial; the output is stored rounded to a whole number (halves away from 0).
    void insertstimulus(double output, int response);
    // Seeds an emptied log: a failure at the lower output, then a success at the upper one.
    void startBestPest(double lower, double upper);

    // Phi((x - mean) / sigma); a step (1 when mean <= x) when sigma is below 1e-10.
    static double CummGauss(double x, double mean, double sigma);
    // ln(p), floored at -12000 for p below 1e-100 so an impossible trial costs a finite 12000.
    static double fixlog(double p);

    // Negative log-likelihood of candidate threshold x over the whole log.
    double final(double x) const;
    // Scans a, a+0.01, ..., a+2 and returns the lowest score; the lowest candidate wins ties.
    double BrentMethod(double a, double& location) const;
    // The maximum-likelihood threshold for the current log, between 0 and 101.
    double finalThreshold(double spread);
};

}  // namespace korvanel

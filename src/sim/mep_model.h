#pragma once

// The published statistical model of motor-evoked potentials (IEEE Trans Neural Syst Rehabil
// Eng 27(8):1539-1545, 2019) and its virtual population, the one the field compares threshold
// methods on (J Neural Eng 20(5), 2023).
//
// A pulse at output X (% of maximum stimulator output, %MSO) gives a peak-to-peak amplitude
// in volts
//     Vpp(X) = max(1e-8, G + 1e-7 * 10^(ey + p2 / (1 + p3 / u^p4))),
//     u = max(X - p5 + ex, machine epsilon),
// with ex ~ N(0, sigmaX^2) in %MSO (excitability), ey ~ N(0, sigmaY^2) in decades (output
// variability) and G the baseline noise, a generalised extreme value draw (location 10^p1 V,
// scale sigmaG, shape k > 0). A pulse gives an MEP when Vpp >= 50 uV.
//
// A subject's true threshold is the output at which a pulse gives an MEP with probability 0.5,
// found by integrating over G and ey (Gauss-Legendre in the probability of G times
// Gauss-Hermite in ey) and solving for the output; no random draws are involved.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/random_stream.h"

namespace korvanel::sim::mep {

inline constexpr double kMepVolts = 50e-6;  // the MEP criterion, 50 uV peak to peak
inline constexpr double kCurveFloorVolts = 1e-7;

// One subject's parameters. p3, p4 and p5 are the values (not their logarithms).
struct Parameters {
    double p1 = 0;  // log10 of the baseline noise's location, volts
    double p2 = 0;  // decades the curve rises above 0.1 uV
    double p3 = 0;
    double p4 = 0;
    double p5 = 0;  // %MSO where the curve starts to rise
    double sigmaY = 0;
    double sigmaX = 0;
    double sigmaG = 0;
    double k = 0;
};

// The population's means of (p1, p2, log10 p3, log10 p4, log10 p5), their covariance (p1 and p2
// independent of the rest) and the lower Cholesky factor of the block of the last three.
inline constexpr std::array<double, 5> kMeans = {-5.081764824125, 4.532264929, 3.646550162125,
                                                 0.426390035500, 1.666487134750};
inline constexpr double kVarianceP1 = 0.003570541967;
inline constexpr double kVarianceP2 = 0.126168431583;
inline constexpr std::array<std::array<double, 3>, 3> kShapeCovariance = {{
    {7.202738820058, 0.569742608764, -0.197461987887},
    {0.569742608764, 0.047425817251, -0.015113039713},
    {-0.197461987887, -0.015113039713, 0.007107112788},
}};
std::array<std::array<double, 3>, 3> shapeCholesky();

// The GEV distribution with location mu, scale sigma and shape k > 0.
double gevCdf(double g, double mu, double sigma, double k);
double gevInverse(double probability, double mu, double sigma, double k);

// The amplitude of one pulse with the given noise values, and the noise-free curve (ex = ey = 0,
// G at its location).
double amplitude(const Parameters& p, double output, double ex, double ey, double g);
double noiseFreeAmplitude(const Parameters& p, double output);

// Where the noise-free curve crosses 50 uV, in closed form; NaN when it never does.
double noiseFreeCrossing(const Parameters& p);

// One candidate subject's parameters: the normal draws in a fixed order from `stream`.
Parameters drawParameters(RandomStream& stream);

// One noisy pulse's amplitude, and whether it gives an MEP.
double noisyAmplitude(const Parameters& p, double output, RandomStream& stream);
bool pulseGivesMep(const Parameters& p, double output, RandomStream& stream);

// The inclusion rules: one noisy pulse at each of 300 outputs from 20 to 120 %MSO has at least
// one below 30 uV, at least one above 1 mV and all from 0.1 uV to 30 mV; the noise-free
// crossing lies strictly between 30 and 100 %MSO. Draws 300 pulses' noise from `stream`.
bool passesInclusion(const Parameters& p, RandomStream& stream);

// Candidates are drawn until one passes; `candidates` counts them (at least 1).
struct AcceptedSubject {
    Parameters parameters;
    int candidates = 0;
};
inline constexpr int kMaxCandidates = 10000;  // about 11 % fail, so this is never reached
AcceptedSubject drawAcceptedSubject(RandomStream& stream);

// P(MEP at output X) for one subject, integrated as described above. Built once per subject;
// each evaluation costs one normal distribution function per quadrature node.
class ResponseProbability {
public:
    explicit ResponseProbability(const Parameters& p);

    double at(double output) const;
    // The output with P = `probability` (0 < probability < 1), to about 1e-12 %MSO, searched
    // from `guess` (NaN: no guess).
    double solve(double probability, double guess) const;

private:
    double valueAndSlope(double output, double& slope) const;

    double always_ = 0;  // the mass that gives an MEP whatever the output
    double sigmaX_ = 1;
    std::vector<double> weights_;  // P(X) = always_ + sum w Phi((X - offset) / sigmaX)
    std::vector<double> offsets_;
};

// The subject's true threshold (P = 0.5) and start output: the lowest output on the 0.2 %MSO
// grid whose P is at least 0.95, at most 130.
struct TrueValues {
    double threshold = 0;
    double startOutput = 0;
};
TrueValues trueValues(const Parameters& p);

// The 0.2 %MSO grid: output i / 5 for i = 1 .. 650.
inline constexpr int kGridPoints = 650;
inline double gridOutput(int i) {
    return i / 5.0;
}

// Quadrature rules: nodes and weights of Gauss-Legendre on [-1, 1] and of Gauss-Hermite for
// the weight exp(-x^2).
struct Quadrature {
    std::vector<double> nodes;
    std::vector<double> weights;
};
Quadrature gaussLegendre(int n);
Quadrature gaussHermite(int n);

}  // namespace korvanel::sim::mep

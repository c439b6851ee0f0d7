#pragma once

#include <cstdint>
#include <random>

namespace korvanel::sim {

// Each virtual subject draws from its own random streams, derived from the seed, the
// subject's index and the purpose of the stream, so a subject's draws do not depend on
// which thread computes it, on the other subjects or on which methods run.
inline constexpr std::uint64_t kSubjectStream = 0;     // the subject and its raw estimate
inline constexpr std::uint64_t kBaselineStream = 5;    // the relative-frequency baseline
inline constexpr std::uint64_t kLiteratureStream = 6;  // the literature's method (model subjects)
// The answers in a run of method m come from stream m (1..4).

// SplitMix64: one step of the generator with the given state.
std::uint64_t splitMix64(std::uint64_t& state);

// A stream for (seed, subject, purpose): std::mt19937_64 seeded by SplitMix64 of all three.
std::mt19937_64 streamFor(std::uint64_t seed, std::uint64_t subject, std::uint64_t purpose);

// A uniform double in [0, 1) from the top 53 bits of one draw.
double uniform(std::mt19937_64& stream);

// A standard normal variate (Box-Muller, two uniform draws, the cosine branch).
double standardNormal(std::mt19937_64& stream);

// Phi(z), the standard normal distribution function, through std::erfc.
double normalCdf(double z);

}  // namespace korvanel::sim

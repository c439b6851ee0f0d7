#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/methods.h"

namespace korvanel::sim {

// Each virtual subject draws from its own random streams, derived from the seed, the
// subject's index and the purpose of the stream, so a subject's draws do not depend on
// which thread computes it, on the other subjects or on which methods run.
inline constexpr std::uint64_t kSubjectStream = 0;     // the subject and its raw estimate
inline constexpr std::uint64_t kBaselineStream = 5;    // the relative-frequency baseline
inline constexpr std::uint64_t kLiteratureStream = 6;  // the literature's method (model subjects)
// The answers in a run of a method come from its row's randomStream (engine/methods.h).

// No two methods share a stream, and none shares one with the streams above: a shared stream
// would tie two methods' answers together without a word.
inline constexpr bool methodStreamsAreTheirOwn() {
    for (std::size_t i = 0; i < kMethods.size(); ++i) {
        const std::uint64_t stream = kMethods[i].randomStream;
        if (stream == kSubjectStream || stream == kBaselineStream || stream == kLiteratureStream)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kMethods[j].randomStream == stream) return false;
        }
    }
    return true;
}
static_assert(methodStreamsAreTheirOwn(),
              "each method's randomStream is its own and none of the simulator's other streams");

// SplitMix64: one step of the generator with the given state.
std::uint64_t splitMix64(std::uint64_t& state);

// The 64-bit Mersenne Twister (std::mt19937_64) seeded with one number, draw for draw, made
// cheap for the short streams a subject uses: the generator makes its state of 312 words only
// as far as the draws so far need it (the first k draws, k <= 156, need k + 157 words of the
// seeded state and k twisted words) instead of all of it at the start, and twists one word per
// draw instead of all 312 at once. Every draw is the standard generator's.
class RandomStream {
public:
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }

    explicit RandomStream(std::uint64_t seed);
    result_type operator()();

private:
    static constexpr int kWords = 312;
    static constexpr int kShift = 156;
    std::array<std::uint64_t, kWords> state_;  // words seeded_ and above are not made yet
    int seeded_ = 1;
    int next_ = 0;  // the word the next draw twists and gives
};

// A stream for (seed, subject, purpose): the Mersenne Twister seeded by SplitMix64 of all three.
RandomStream streamFor(std::uint64_t seed, std::uint64_t subject, std::uint64_t purpose);

// A uniform double in [0, 1) from the top 53 bits of one draw.
double uniform(RandomStream& stream);

// A standard normal variate (Box-Muller, two uniform draws, the cosine branch).
double standardNormal(RandomStream& stream);

// Phi(z), the standard normal distribution function, through erfc.
double normalCdf(double z);

}  // namespace korvanel::sim

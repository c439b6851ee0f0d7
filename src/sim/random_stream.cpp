/*
 * Derives per-subject random streams and turns their 64-bit draws into uniform and normal
 * variates. streamFor mixes seed, subject and purpose through three SplitMix64 steps into one seed
 * for RandomStream. RandomStream's operator() seeds and twists its state lazily, one word per
 * draw. uniform keeps the top 53 bits of a draw, standardNormal combines two uniforms, and
 * normalCdf goes through erfc.
 */
#include "sim/random_stream.h"

#include <cmath>
#include <numbers>

#include "numeric/elementary.h"

namespace korvanel::sim {

std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

RandomStream::RandomStream(std::uint64_t seed) {
    state_[0] = seed;
}

RandomStream::result_type RandomStream::operator()() {
    constexpr std::uint64_t kSeedFactor = 6364136223846793005ULL;
    constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31;
    constexpr std::uint64_t kLower = ~kUpper;
    constexpr std::uint64_t kTwist = 0xb5026f5aa96619e9ULL;
    // next_ runs from 0 to 311; after word 311 it wraps to 0, so the second round twists words
    // that were already twisted in the first.
    if (next_ == kWords) next_ = 0;  // every word twisted: the next round
    const int k = next_++;
    // Twisting word k reads words k + 1 and k + 156 (modulo 312) as they are then: in the
    // first round the later ones still as seeded, so they are made first.
    const int highest = k + kShift < kWords ? k + kShift : kWords - 1;
    // seeded_ only grows, so each word is seeded once, from the word before it. The first draw (k
    // = 0) seeds words 1 to 156, each later draw of the first round seeds one more, and from k =
    // 155 on all 312 words exist.
    for (; seeded_ <= highest; ++seeded_) {
        const std::uint64_t before = state_[static_cast<std::size_t>(seeded_ - 1)];
        state_[static_cast<std::size_t>(seeded_)] =
            kSeedFactor * (before ^ (before >> 62)) + static_cast<std::uint64_t>(seeded_);
    }
    // Indices past 311 wrap to the start: for k = 200, k + 156 = 356 reads word 44, which was
    // already twisted in this round.
    const auto at = [](int i) { return static_cast<std::size_t>(i % kWords); };
    const std::uint64_t y = (state_[at(k)] & kUpper) | (state_[at(k + 1)] & kLower);
    std::uint64_t z = state_[at(k + kShift)] ^ (y >> 1) ^ ((y & 1) != 0 ? kTwist : 0);
    state_[at(k)] = z;
    // Tempering.
    z ^= (z >> 29) & 0x5555555555555555ULL;
    z ^= (z << 17) & 0x71d67fffeda60000ULL;
    z ^= (z << 37) & 0xfff7eee000000000ULL;
    z ^= z >> 43;
    return z;
}

RandomStream streamFor(std::uint64_t seed, std::uint64_t subject, std::uint64_t purpose) {
    std::uint64_t state = seed;
    // Each XOR is followed by a further SplitMix64 step, so subject and purpose are mixed in, not
    // merely combined by XOR.
    state = splitMix64(state) ^ subject;
    state = splitMix64(state) ^ purpose;
    return RandomStream(splitMix64(state));
}

double uniform(RandomStream& stream) {
    // Shifting out 11 bits leaves 53, which a double holds exactly; scaling by 2^-53 gives
    // multiples of 2^-53 from 0 up to 1 - 2^-53.
    return static_cast<double>(stream() >> 11) * 0x1.0p-53;
}

double standardNormal(RandomStream& stream) {
    const double u1 = 1.0 - uniform(stream);  // in (0, 1], so the logarithm is finite
    const double u2 = uniform(stream);
    return std::sqrt(-2.0 * numeric::log(u1)) * numeric::cos(2.0 * std::numbers::pi * u2);
}

double normalCdf(double z) {
    return 0.5 * numeric::erfc(-z / std::numbers::sqrt2);
}

}  // namespace korvanel::sim

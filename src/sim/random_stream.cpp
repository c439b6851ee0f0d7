#include "sim/random_stream.h"

#include <cmath>
#include <numbers>

namespace korvanel::sim {

std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::mt19937_64 streamFor(std::uint64_t seed, std::uint64_t subject, std::uint64_t purpose) {
    std::uint64_t state = seed;
    state = splitMix64(state) ^ subject;
    state = splitMix64(state) ^ purpose;
    return std::mt19937_64(splitMix64(state));
}

double uniform(std::mt19937_64& stream) {
    return static_cast<double>(stream() >> 11) * 0x1.0p-53;
}

double standardNormal(std::mt19937_64& stream) {
    const double u1 = 1.0 - uniform(stream);  // in (0, 1], so the logarithm is finite
    const double u2 = uniform(stream);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

}  // namespace korvanel::sim

/*
 * Keeps one table row per estimation method and answers each per-method question from it, giving
 * an empty caption, no seeds or zero arrays for numbers outside 1..4. The seed check accepts a
 * method's fixed range, the cancelled-dialog range, or a range that some typed motor threshold
 * from 0 to 100 would give.
 */
#include "run/methods.h"

#include <algorithm>
#include <cmath>

#include "format/rounding.h"

namespace korvanel {
namespace {

struct MethodRow {
    const char* caption;
    std::optional<SeedRange> seeds;
    std::array<int, 3> stages;      // progress stages: reached at a step past these
    std::array<int, 3> guideSteps;  // steps whose table entries the graph's guide lines show
};

// One row per method, 1..4.
const std::array<MethodRow, kMethodCount> kMethods = {{
    {"Threshold estimation without a priori information",
     SeedRange{0, 100},
     {11, 16, 30},
     {11, 16, 31}},
    {"Threshold estimation in the range from 20% to 80% stimulator output",
     SeedRange{20, 80},
     {11, 15, 29},
     {12, 16, 30}},
    {"Refinement of a raw threshold estimate", std::nullopt, {9, 14, 28}, {10, 15, 29}},
    {"Confirmation of a good threshold estimate", std::nullopt, {8, 13, 27}, {9, 14, 28}},
}};

// Methods count from 1, so method m reads kMethods[m - 1]; 0 and any number past the count get
// nullptr.
const MethodRow* rowOf(int method) {
    if (method < 1 || method > kMethodCount) return nullptr;
    return &kMethods[static_cast<std::size_t>(method - 1)];
}

}  // namespace

std::string methodCaption(int method) {
    const MethodRow* row = rowOf(method);
    return row ? row->caption : "";
}

std::optional<SeedRange> fixedSeedRange(int method) {
    const MethodRow* row = rowOf(method);
    return row ? row->seeds : std::nullopt;
}

bool asksForMotorThreshold(int method) {
    return rowOf(method) && !rowOf(method)->seeds;
}

bool isMotorThreshold(double v) {
    return v >= kLowestMotorThreshold && v <= kHighestMotorThreshold;
}

SeedRange seedsFromMotorThreshold(int method, double v) {
    // Example for method 4 with v = 42: 0.8 × 42 = 33.6 rounds to 34 and 1.2 × 42 = 50.4 rounds to
    // 50. Every other method gets v − 15..v + 15 unrounded.
    if (method == 4) return {roundHalfAwayFromZero(0.8 * v), roundHalfAwayFromZero(1.2 * v)};
    return {v - 15, v + 15};
}

SeedRange cancelledSeedRange() {
    return {20, 80};
}

bool isSeedRangeOf(int method, SeedRange seeds) {
    const auto same = [&seeds](SeedRange other) {
        return other.lower == seeds.lower && other.upper == seeds.upper;
    };
    if (!std::isfinite(seeds.lower) || !std::isfinite(seeds.upper)) return false;
    if (method == kNoMethod) {
        // 0..0 is what the run's parameters hold before the first START; any other range must fit
        // some method's own rule.
        if (same({0, 0})) return true;
        for (int m = 1; m <= kMethodCount; ++m) {
            if (isSeedRangeOf(m, seeds)) return true;
        }
        return false;
    }
    if (const auto fixed = fixedSeedRange(method)) return same(*fixed);
    if (!asksForMotorThreshold(method)) return false;
    if (same(cancelledSeedRange())) return true;
    // The seeds of a typed motor threshold v, up to the last bits of v - 15 and v + 15.
    constexpr double kSlack = 1e-9;
    if (method == 3) {
        // Method 3's range is v − 15..v + 15, so its midpoint is v and its width must be 30 within
        // the slack.
        const double v = (seeds.lower + seeds.upper) / 2;
        return std::abs(seeds.upper - seeds.lower - 30) <= kSlack &&
               v >= kLowestMotorThreshold - kSlack && v <= kHighestMotorThreshold + kSlack;
    }
    // Method 4: whole numbers round(0.8 v) and round(1.2 v) of one v from 0 to 100.
    if (seeds.lower != std::floor(seeds.lower) || seeds.upper != std::floor(seeds.upper))
        return false;
    // Each rounded seed bounds v: round(0.8v) = lower needs v from (lower − 0.5)/0.8 to (lower +
    // 0.5)/0.8, and likewise for 1.2v; the range fits when both bounds overlap 0..100. Example
    // 34..50: v from 41.875 to 42.083, so it fits.
    const double lowest =
        std::max({kLowestMotorThreshold, (seeds.lower - 0.5) / 0.8, (seeds.upper - 0.5) / 1.2});
    const double highest =
        std::min({kHighestMotorThreshold, (seeds.lower + 0.5) / 0.8, (seeds.upper + 0.5) / 1.2});
    return lowest <= highest;
}

std::array<int, 3> stageThresholds(int method) {
    const MethodRow* row = rowOf(method);
    return row ? row->stages : std::array<int, 3>{};
}

std::array<int, 3> graphGuideSteps(int method) {
    const MethodRow* row = rowOf(method);
    return row ? row->guideSteps : std::array<int, 3>{};
}

}  // namespace korvanel

/*
 * Answers questions about the four methods by looking up their rows in kMethods through methodRow,
 * so each function gives an empty, zero or false result for kNoMethod or any number outside 1..4.
 * The seed functions work together: fixedSeedRange and asksForMotorThreshold split the methods by
 * seed rule, seedsFromMotorThreshold and cancelledSeedRange make the ranges a run may start from,
 * and isSeedRangeOf checks a given range against exactly those.
 */
#include "engine/methods.h"

#include <algorithm>
#include <cmath>

#include "format/rounding.h"

namespace korvanel {

std::vector<int> everyMethod() {
    std::vector<int> numbers;
    for (const Method& method : kMethods)
        numbers.push_back(method.number);
    return numbers;
}

std::string methodCaption(int method) {
    const Method* row = methodRow(method);
    return row ? row->caption : "";
}

std::optional<SeedRange> fixedSeedRange(int method) {
    const Method* row = methodRow(method);
    if (!row || row->seedRule != SeedRule::fixedRange) return std::nullopt;
    return row->fixedSeeds;
}

bool asksForMotorThreshold(int method) {
    const Method* row = methodRow(method);
    return row && row->seedRule != SeedRule::fixedRange;
}

bool isMotorThreshold(double v) {
    return v >= kLowestMotorThreshold && v <= kHighestMotorThreshold;
}

SeedRange seedsFromMotorThreshold(int method, double v) {
    const Method* row = methodRow(method);
    // Any method without the share rule, including the fixed-range methods and no method, falls
    // through to v-15..v+15. For v = 47, method 4 gives round(37.6) = 38 and round(56.4) = 56,
    // while method 3 gives 32..62.
    if (row && row->seedRule == SeedRule::motorThresholdShare20)
        return {roundHalfAwayFromZero(0.8 * v), roundHalfAwayFromZero(1.2 * v)};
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
    // With no method selected, the recursion asks each method in turn, so any method's seeds pass.
    if (method == kNoMethod) {
        if (same({0, 0})) return true;
        for (const Method& m : kMethods) {
            if (isSeedRangeOf(m.number, seeds)) return true;
        }
        return false;
    }
    if (const auto fixed = fixedSeedRange(method)) return same(*fixed);
    if (!asksForMotorThreshold(method)) return false;
    if (same(cancelledSeedRange())) return true;
    // The seeds of a typed motor threshold v, up to the last bits of v - 15 and v + 15.
    constexpr double kSlack = 1e-9;
    // Method 3 seeds are not rounded, so only their width and their midpoint v can be checked.
    if (methodRow(method)->seedRule == SeedRule::motorThresholdPlus15) {
        const double v = (seeds.lower + seeds.upper) / 2;
        return std::abs(seeds.upper - seeds.lower - 30) <= kSlack &&
               v >= kLowestMotorThreshold - kSlack && v <= kHighestMotorThreshold + kSlack;
    }
    // 0.8v..1.2v: whole numbers round(0.8 v) and round(1.2 v) of one v from 0 to 100.
    if (seeds.lower != std::floor(seeds.lower) || seeds.upper != std::floor(seeds.upper))
        return false;
    // Each seed bounds v: 0.8v within 0.5 of lower and 1.2v within 0.5 of upper, and some v exists
    // when the tightest bounds meet. Seeds 38..56 give 46.875..47.08, so v = 47 fits; seeds 38..60
    // give 49.58..48.125, so the answer is false.
    const double lowest =
        std::max({kLowestMotorThreshold, (seeds.lower - 0.5) / 0.8, (seeds.upper - 0.5) / 1.2});
    const double highest =
        std::min({kHighestMotorThreshold, (seeds.lower + 0.5) / 0.8, (seeds.upper + 0.5) / 1.2});
    return lowest <= highest;
}

std::array<int, 3> stageThresholds(int method) {
    const Method* row = methodRow(method);
    return row ? row->stages : std::array<int, 3>{};
}

std::array<int, 3> graphGuideSteps(int method) {
    const Method* row = methodRow(method);
    return row ? row->guideSteps : std::array<int, 3>{};
}

}  // namespace korvanel

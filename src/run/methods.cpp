#include "run/methods.h"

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
    if (method == 4) return {roundHalfAwayFromZero(0.8 * v), roundHalfAwayFromZero(1.2 * v)};
    return {v - 15, v + 15};
}

SeedRange cancelledSeedRange() {
    return {20, 80};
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

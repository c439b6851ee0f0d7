#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvanel {

// The four estimation methods, numbered 1..4 as their radio buttons; 0 means no method is
// selected (a preferences file may select none).
inline constexpr int kNoMethod = 0;
inline constexpr int kMethodCount = 4;

// A run of any method answers at most this many steps.
inline constexpr int kMaxRunSteps = 51;

// The relative spread of the psychometric model, the same in every method.
inline constexpr double kRunSpread = 7;

struct SeedRange {
    double lower = 0;
    double upper = 0;
};

// How a method finds the range its run starts from.
enum class SeedRule {
    fixedRange,             // the method's own seed range
    motorThresholdPlus15,   // a typed motor threshold v: v-15..v+15, not rounded
    motorThresholdShare20,  // a typed motor threshold v: 0.8v..1.2v, each a whole number
};

// What a method is. Its number is its place in kMethods, the radio button RadioButton<number>
// of the main window and of the preferences dialog, and its default-method flag in PREFS.
// Its guide tables are engine/guide_tables.h's lre<number> and hre<number>.
struct Method {
    int number = kNoMethod;
    // "Threshold estimation without a priori information", ... as the radio buttons show them.
    const char* caption = "";
    SeedRule seedRule = SeedRule::fixedRange;
    SeedRange fixedSeeds;             // SeedRule::fixedRange only
    std::array<int, 3> stages{};      // progress stages: reached at a step past these
    std::array<int, 3> guideSteps{};  // steps whose table entries the graph's guide lines show
    const char* plotColour = "";      // its series in the simulator's plot
    // The purpose number of its answers' random stream in the simulator: a method's own, and
    // none of the simulator's other streams (sim/random_stream.h checks both).
    std::uint64_t randomStream = 0;
};

// One row per method, in method order.
inline constexpr std::array<Method, kMethodCount> kMethods = {{
    {.number = 1,
     .caption = "Threshold estimation without a priori information",
     .seedRule = SeedRule::fixedRange,
     .fixedSeeds = {.lower = 0, .upper = 100},
     .stages = {11, 16, 30},
     .guideSteps = {11, 16, 31},
     .plotColour = "#1f77b4",
     .randomStream = 1},
    {.number = 2,
     .caption = "Threshold estimation in the range from 20% to 80% stimulator output",
     .seedRule = SeedRule::fixedRange,
     .fixedSeeds = {.lower = 20, .upper = 80},
     .stages = {11, 15, 29},
     .guideSteps = {12, 16, 30},
     .plotColour = "#d62728",
     .randomStream = 2},
    {.number = 3,
     .caption = "Refinement of a raw threshold estimate",
     .seedRule = SeedRule::motorThresholdPlus15,
     .fixedSeeds = {},  // from the typed motor threshold
     .stages = {9, 14, 28},
     .guideSteps = {10, 15, 29},
     .plotColour = "#2ca02c",
     .randomStream = 3},
    {.number = 4,
     .caption = "Confirmation of a good threshold estimate",
     .seedRule = SeedRule::motorThresholdShare20,
     .fixedSeeds = {},  // from the typed motor threshold
     .stages = {8, 13, 27},
     .guideSteps = {9, 14, 28},
     .plotColour = "#9467bd",
     .randomStream = 4},
}};

// Every row sits at its own number.
inline constexpr bool methodsNumberedInOrder() {
    for (std::size_t i = 0; i < kMethods.size(); ++i) {
        if (kMethods[i].number != static_cast<int>(i) + 1) return false;
    }
    return true;
}
static_assert(methodsNumberedInOrder(), "kMethods lists methods 1, 2, ... in order");

// Method 1..kMethodCount's row; nothing for kNoMethod or any other number.
inline constexpr const Method* methodRow(int method) {
    if (method < 1 || method > kMethodCount) return nullptr;
    return &kMethods[static_cast<std::size_t>(method - 1)];
}

// Every method's number, in order.
std::vector<int> everyMethod();

// The caption of a method; empty for no method.
std::string methodCaption(int method);

// The seed range of methods with a fixed range; the others ask for a motor threshold instead.
std::optional<SeedRange> fixedSeedRange(int method);
bool asksForMotorThreshold(int method);

// A motor threshold is a stimulator output: the motor-threshold dialog and the replay tool take
// one only from kLowestMotorThreshold to kHighestMotorThreshold percent.
inline constexpr double kLowestMotorThreshold = 0;
inline constexpr double kHighestMotorThreshold = 100;
bool isMotorThreshold(double v);

// Seeds from a typed motor threshold v by the method's seed rule: method 3 v-15..v+15 (not
// rounded), method 4 0.8v..1.2v each rounded to a whole number.
SeedRange seedsFromMotorThreshold(int method, double v);
// The seeds when the motor-threshold dialog is cancelled.
SeedRange cancelledSeedRange();
// Whether a run of `method` can start from `seeds`: the method's fixed range, or for the methods
// that ask for a motor threshold the range of a motor threshold from 0 to 100 (or of the cancelled
// dialog). With no method selected, a run starts from whatever an earlier START left in the run's
// parameters: any method's seeds, or 0 and 0 before the first.
bool isSeedRangeOf(int method, SeedRange seeds);

// Steps past which the three progress stages are reached (stage s at step > threshold).
std::array<int, 3> stageThresholds(int method);

// The step numbers whose guide-table entries the graph's red, yellow and green guide lines
// show. For methods 2..4 each is the step at which its stage is reached; method 1 shows 11 and
// 16, one below its first two stage steps, and 31. No method: all 0.
std::array<int, 3> graphGuideSteps(int method);

}  // namespace korvanel

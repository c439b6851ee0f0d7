#pragma once

#include <array>
#include <optional>
#include <string>

namespace korvanel {

// The four estimation methods, numbered 1..4 as their radio buttons; 0 means no method is
// selected (a preferences file may select none).
inline constexpr int kNoMethod = 0;
inline constexpr int kMethodCount = 4;

// The relative spread of the psychometric model, the same in every method.
inline constexpr double kRunSpread = 7;

struct SeedRange {
    double lower = 0;
    double upper = 0;
};

// "Threshold estimation without a priori information", ... as the radio buttons show them.
std::string methodCaption(int method);

// The seed range of methods 1 and 2; methods 3 and 4 ask for a motor threshold instead.
std::optional<SeedRange> fixedSeedRange(int method);
bool asksForMotorThreshold(int method);

// A motor threshold is a stimulator output: the motor-threshold dialog and the replay tool take
// one only from kLowestMotorThreshold to kHighestMotorThreshold percent.
inline constexpr double kLowestMotorThreshold = 0;
inline constexpr double kHighestMotorThreshold = 100;
bool isMotorThreshold(double v);

// Seeds from a typed motor threshold v: method 3 v-15..v+15 (not rounded), method 4
// 0.8v..1.2v each rounded to a whole number.
SeedRange seedsFromMotorThreshold(int method, double v);
// The seeds when the motor-threshold dialog is cancelled.
SeedRange cancelledSeedRange();
// Whether a run of `method` can start from `seeds`: the method's fixed range, or for methods
// 3 and 4 the range of a motor threshold from 0 to 100 (or of the cancelled dialog). With no
// method selected, a run starts from whatever an earlier START left in the run's parameters:
// any method's seeds, or 0 and 0 before the first.
bool isSeedRangeOf(int method, SeedRange seeds);

// Steps past which the three progress stages are reached (stage s at step > threshold).
std::array<int, 3> stageThresholds(int method);

// The step numbers whose guide-table entries the graph's red, yellow and green guide lines
// show. For methods 2..4 each is the step at which its stage is reached; method 1 shows 11 and
// 16, one below its first two stage steps, and 31. No method: all 0.
std::array<int, 3> graphGuideSteps(int method);

}  // namespace korvanel

#pragma once

#include <array>

namespace korvanel {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of the readouts and of the graph's guide lines at a stage: 0 black, 1 red,
// 2 yellow, 3 green.
Rgb stageColour(int stage);

struct ProgressCue {
    std::array<bool, 3> bellsToRing{};  // the stages first reached at this step
    int stage = 0;                      // the highest stage reached, 0 for none
};

// The highest stage `method` has reached at `step`: 0 for none, and with no method.
int progressStage(int method, int step);

// The progress cue of `step` in `method`: a stage is reached at a step greater than its
// threshold; its bell rings once, the first time, and `rung` (mybeep1..3) remembers it. With
// no method nothing happens.
ProgressCue progressCue(int method, int step, std::array<bool, 3>& rung);

}  // namespace korvanel

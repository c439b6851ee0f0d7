#include "run/progress_cue.h"

#include "run/methods.h"

namespace korvanel {

Rgb stageColour(int stage) {
    switch (stage) {
        case 1: return {255, 0, 0};
        case 2: return {255, 220, 56};
        case 3: return {0, 255, 0};
        default: return {0, 0, 0};
    }
}

ProgressCue progressCue(int method, int step, std::array<bool, 3>& rung) {
    ProgressCue cue;
    if (method < 1 || method > kMethodCount) return cue;
    const std::array<int, 3> thresholds = stageThresholds(method);
    for (std::size_t s = 0; s < thresholds.size(); ++s) {
        if (step > thresholds[s]) {
            cue.bellsToRing[s] = !rung[s];
            rung[s] = true;
            cue.stage = static_cast<int>(s) + 1;
        }
    }
    return cue;
}

}  // namespace korvanel

/*
 * Turns a method's step into a progress stage, the count of its stage thresholds the step exceeds,
 * and into bells that ring once each, remembered in the caller's `rung`.
 */
#include "run/progress_cue.h"

#include "engine/methods.h"

namespace korvanel {

Rgb stageColour(int stage) {
    switch (stage) {
        case 1: return {255, 0, 0};
        case 2: return {255, 220, 56};
        case 3: return {0, 255, 0};
        default: return {0, 0, 0};
    }
}

int progressStage(int method, int step) {
    if (method < 1 || method > kMethodCount) return 0;
    int stage = 0;
    for (int threshold : stageThresholds(method)) {
        // Strictly greater: a step equal to a threshold has not yet reached that stage.
        if (step > threshold) ++stage;
    }
    return stage;
}

ProgressCue progressCue(int method, int step, std::array<bool, 3>& rung) {
    ProgressCue cue;
    cue.stage = progressStage(method, step);
    for (std::size_t s = 0; s < static_cast<std::size_t>(cue.stage); ++s) {
        cue.bellsToRing[s] = !rung[s];
        rung[s] = true;
    }
    return cue;
}

}  // namespace korvanel

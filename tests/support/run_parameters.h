#pragma once

#include "engine/methods.h"
#include "run/run_session.h"

namespace korvanel::testing_support {

// The parameters a run of `method` starts from: its fixed range, or, for the methods that ask
// for a motor threshold, the range from a typed threshold of 50.
inline RunParameters parametersOf(int method) {
    const SeedRange seeds = fixedSeedRange(method).value_or(seedsFromMotorThreshold(method, 50));
    return {seeds.lower, seeds.upper};
}

}  // namespace korvanel::testing_support

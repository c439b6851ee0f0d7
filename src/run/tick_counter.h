#pragma once

#include <chrono>
#include <cstdint>

namespace korvanel {

// The tick counter: sixtieths of a second on the monotonic clock (on Linux counted from system
// start), so it never jumps with the wall clock. The key-release pause is measured in ticks.
inline constexpr int kTicksPerSecond = 60;

using TickClock = std::chrono::steady_clock;

// Whole ticks in a span of the monotonic clock (rounded down; 0 for a negative span).
std::int64_t ticksIn(TickClock::duration span);

// The counter now.
std::int64_t tickCount();

// The first moment at which the counter reads `tick`.
TickClock::time_point startOfTick(std::int64_t tick);

}  // namespace korvanel

#include "run/tick_counter.h"

namespace korvanel {
namespace {

using Nanoseconds = std::chrono::nanoseconds;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

// Whole seconds and the rest are converted apart, so nothing overflows however long the
// system has been up.
std::int64_t ticksIn(TickClock::duration span) {
    const std::int64_t ns = std::chrono::duration_cast<Nanoseconds>(span).count();
    if (ns <= 0) return 0;
    const std::int64_t seconds = ns / kNanosecondsPerSecond;
    const std::int64_t rest = ns % kNanosecondsPerSecond;
    return seconds * kTicksPerSecond + rest * kTicksPerSecond / kNanosecondsPerSecond;
}

std::int64_t tickCount() {
    return ticksIn(TickClock::now().time_since_epoch());
}

TickClock::time_point startOfTick(std::int64_t tick) {
    if (tick <= 0) return TickClock::time_point{};
    // The smallest whole number of nanoseconds whose tick count reaches `tick`.
    const std::int64_t seconds = tick / kTicksPerSecond;
    const std::int64_t restTicks = tick % kTicksPerSecond;
    const std::int64_t restNs =
        (restTicks * kNanosecondsPerSecond + kTicksPerSecond - 1) / kTicksPerSecond;
    const Nanoseconds ns(seconds * kNanosecondsPerSecond + restNs);
    // steady_clock counts in nanoseconds here; ceil keeps the moment inside the tick on a
    // coarser clock.
    return TickClock::time_point(std::chrono::ceil<TickClock::duration>(ns));
}

}  // namespace korvanel

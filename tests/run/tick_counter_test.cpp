/*
 * Checks the tick helpers that count whole sixtieths of a second. A table of spans pins how
 * `ticksIn` rounds down and treats zero, negative and very long spans. `startOfTick` is checked
 * against `ticksIn` at both sides of each boundary, and `tickCount` is sampled for 40 ms to show
 * it never goes backwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "run/tick_counter.h"
#include "support/case_name.h"

namespace korvanel {
namespace {

using namespace std::chrono_literals;

// One table row: a span and the whole ticks expected in it; `PrintTo` makes the test print only
// the row's name.
struct SpanCase {
    const char* name;
    std::chrono::nanoseconds span;
    std::int64_t ticks;
    friend void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }
};

class TicksIn : public testing::TestWithParam<SpanCase> {};

TEST_P(TicksIn, CountsWholeSixtieths) {
    EXPECT_EQ(ticksIn(GetParam().span), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TicksIn,
    testing::Values(SpanCase{"Zero", 0ns, 0}, SpanCase{"Negative", -5s, 0},
                    SpanCase{"JustBelowOneTick", 16'666'666ns, 0},
                    SpanCase{"OneTick", 16'666'667ns, 1}, SpanCase{"HalfSecond", 500ms, 30},
                    SpanCase{"JustBelowHalfSecond", 499ms, 29}, SpanCase{"OneSecond", 1s, 60},
                    // Ten years of uptime must not overflow.
                    SpanCase{"TenYears", std::chrono::hours(24 * 3650), 60LL * 3600 * 24 * 3650}),
    testing_support::CaseName());

TEST(StartOfTick, IsTheFirstMomentOfThatTick) {
    for (const std::int64_t tick : {1LL, 2LL, 30LL, 59LL, 60LL, 61LL, 123'456'789LL}) {
        const auto start = startOfTick(tick).time_since_epoch();
        EXPECT_EQ(ticksIn(start), tick) << "tick " << tick;
        // One nanosecond earlier must fall in the previous tick, so the start is the exact first
        // moment and not merely inside the tick.
        EXPECT_EQ(ticksIn(start - 1ns), tick - 1) << "tick " << tick;
    }
}

TEST(TickCount, FollowsTheMonotonicClock) {
    const std::int64_t first = tickCount();
    const auto until = TickClock::now() + 40ms;
    std::int64_t last = first;
    while (TickClock::now() < until) {
        const std::int64_t now = tickCount();
        ASSERT_GE(now, last);
        last = now;
    }
    // Read once more past the 40 ms: on a busy machine the loop's last reading may have come
    // long before its end.
    const std::int64_t after = tickCount();
    ASSERT_GE(after, last);
    // 40 ms is 2.4 ticks, so the two whole-tick readings must differ by at least 2.
    EXPECT_GE(after - first, 2) << "40 ms are at least two whole ticks";
}

}  // namespace
}  // namespace korvanel

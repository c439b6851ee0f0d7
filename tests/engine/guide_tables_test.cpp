/*
 * Checks the guide tables. interval(method, step, value) must give worked lower and upper bounds,
 * and must collapse to the value itself for step 0, for steps 51 and 500, and for method 0. The
 * stored lre and hre entries and their lre(method, step) and hre(method, step) accessors must read
 * the expected values.
 */
#include "engine/guide_tables.h"

#include <gtest/gtest.h>

#include <ostream>
#include "support/case_name.h"

namespace korvanel {
namespace {

// One worked case: method, step and value go to interval(), lower and upper are the bounds it must
// give, and name labels the case through PrintTo.
struct IntervalCase {
    const char* name;
    int method, step;
    double value, lower, upper;
    friend void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.name; }
};

class GuideInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(GuideInterval, MatchesWorkedBounds) {
    const IntervalCase& c = GetParam();
    const Interval interval = GuideTables().interval(c.method, c.step, c.value);
    // The worked bounds carry two decimals, so a tolerance of 0.005, half the last place, accepts
    // any value that rounds to them.
    EXPECT_NEAR(interval.lower, c.lower, 0.005);
    EXPECT_NEAR(interval.upper, c.upper, 0.005);
}

// clang-format off
const IntervalCase kWorkedBounds[] = {
    {.name = "Method2Step1",                   .method = 2, .step = 1,   .value = 62.19, .lower = 43.97, .upper = 76.41},
    {.name = "Method1Step1LowerAboveEstimate", .method = 1, .step = 1,   .value = 67,    .lower = 86.13, .upper = 89.81},
    {.name = "Method2Step4",                   .method = 2, .step = 4,   .value = 54.64, .lower = 47.43, .upper = 60.52},
    {.name = "Step51Collapses",                .method = 3, .step = 51,  .value = 42.5,  .lower = 42.5,  .upper = 42.5},
    {.name = "Step500Collapses",               .method = 4, .step = 500, .value = 42.5,  .lower = 42.5,  .upper = 42.5},
    {.name = "StepZeroCollapses",              .method = 1, .step = 0,   .value = 42.5,  .lower = 42.5,  .upper = 42.5},
    {.name = "NoMethodCollapses",              .method = 0, .step = 4,   .value = 42.5,  .lower = 42.5,  .upper = 42.5},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedBounds, GuideInterval, testing::ValuesIn(kWorkedBounds),
                         testing_support::CaseName());

// Exact equality, so a change to any digit of these stored entries fails here. lre2 at index 0 and
// hre1 at index 51 hold 0.
TEST(GuideTables, HoldTheTableEdgesInColumnOrder) {
    const GuideTables t;
    EXPECT_EQ(t.lre1[1], -407.94);
    EXPECT_EQ(t.hre4[1], 129.39);
    EXPECT_EQ(t.lre3[27], 50.89);
    EXPECT_EQ(t.hre2[50], 36.48);
    EXPECT_EQ(t.lre4[50], 36.15);
    EXPECT_EQ(t.hre4[50], 35.63);
    EXPECT_EQ(t.lre2[0], 0);
    EXPECT_EQ(t.hre1[51], 0);
    EXPECT_EQ(t.lre(2, 4), 188.41);
    EXPECT_EQ(t.hre(2, 4), 153.82);
}

// A tolerance of 1e-9, far tighter than the two-decimal worked bounds, pins the interval's
// arithmetic itself for method 2, step 4 and value 50.
TEST(GuideTables, IntervalOfTheGraphWorkedExample) {
    const Interval interval = GuideTables().interval(2, 4, 50);
    EXPECT_NEAR(interval.lower, 43.40565, 1e-9);
    EXPECT_NEAR(interval.upper, 55.3837, 1e-9);
}

}  // namespace
}  // namespace korvanel

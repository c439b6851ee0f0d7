#include "engine/guide_tables.h"

#include <gtest/gtest.h>
#include "support/case_name.h"

namespace korvanel {
namespace {

struct IntervalCase {
    const char* name;
    int method, step;
    double value, lower, upper;
};

class GuideInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(GuideInterval, MatchesWorkedBounds) {
    const IntervalCase& c = GetParam();
    const Interval interval = GuideTables().interval(c.method, c.step, c.value);
    EXPECT_NEAR(interval.lower, c.lower, 0.005);
    EXPECT_NEAR(interval.upper, c.upper, 0.005);
}

INSTANTIATE_TEST_SUITE_P(WorkedBounds, GuideInterval,
                         testing::Values(IntervalCase{"Method2Step1", 2, 1, 62.19, 43.97, 76.41},
                                         IntervalCase{"Method1Step1LowerAboveEstimate", 1, 1, 67,
                                                      86.13, 89.81},
                                         IntervalCase{"Method2Step4", 2, 4, 54.64, 47.43, 60.52},
                                         IntervalCase{"Step51Collapses", 3, 51, 42.5, 42.5, 42.5},
                                         IntervalCase{"Step500Collapses", 4, 500, 42.5, 42.5, 42.5},
                                         IntervalCase{"StepZeroCollapses", 1, 0, 42.5, 42.5, 42.5},
                                         IntervalCase{"NoMethodCollapses", 0, 4, 42.5, 42.5, 42.5}),
                         testing_support::CaseName());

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

TEST(GuideTables, IntervalOfTheGraphWorkedExample) {
    const Interval interval = GuideTables().interval(2, 4, 50);
    EXPECT_NEAR(interval.lower, 43.40565, 1e-9);
    EXPECT_NEAR(interval.upper, 55.3837, 1e-9);
}

}  // namespace
}  // namespace korvanel

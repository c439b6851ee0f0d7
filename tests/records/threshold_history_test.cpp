#include "records/threshold_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace korvanel {
namespace {

const std::filesystem::path kData = KORVANEL_RUNS_TEST_DATA;

TEST(ThresholdHistory, TheSubjectsRunsWithAnEstimateOldestFirst) {
    const auto points = thresholdHistory(listRuns(kData / "two_subjects").entries, "S014");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].file.filename(), "S014_2026-11-02_091500.csv");
    EXPECT_EQ(points[1].file.filename(), "S014_2026-11-02_093000.csv");
    EXPECT_EQ(points[2].file.filename(), "S014_2026-11-09_093000.csv");
    EXPECT_EQ(points[2].estimate, 39.07);
    EXPECT_EQ(points[2].interval.lower, 35.39894373);
    EXPECT_EQ(points[2].session, "2");
    // A run without an answer has no estimate to show.
    EXPECT_EQ(thresholdHistory(listRuns(kData / "two_subjects").entries, "S-015").size(), 1u);
}

TEST(DayNumber, CountsCalendarDaysWithTheTimeAsFraction) {
    EXPECT_EQ(dayNumber({1970, 1, 1, 0, 0, 0}), 0);
    EXPECT_EQ(dayNumber({1970, 1, 2, 12, 0, 0}), 1.5);
    EXPECT_EQ(dayNumber({2026, 11, 9, 6, 0, 0}) - dayNumber({2026, 11, 2, 6, 0, 0}), 7);
    EXPECT_EQ(dayNumber({2024, 3, 1, 0, 0, 0}) - dayNumber({2024, 2, 28, 0, 0, 0}), 2);
}

struct TicksCase {
    std::string name;
    double low, high;
    int rough;
    AxisTicks ticks;
    friend void PrintTo(const TicksCase& c, std::ostream* out) { *out << c.name; }
};

class Ticks : public testing::TestWithParam<TicksCase> {};

TEST_P(Ticks, CoverTheRangeInRoundSteps) {
    const TicksCase& c = GetParam();
    const AxisTicks ticks = axisTicks(c.low, c.high, c.rough);
    EXPECT_DOUBLE_EQ(ticks.first, c.ticks.first);
    EXPECT_DOUBLE_EQ(ticks.last, c.ticks.last);
    EXPECT_DOUBLE_EQ(ticks.step, c.ticks.step);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ticks,
                         testing::Values(TicksCase{"thresholds", 35.4, 55.5, 5, {35, 60, 5}},
                                         TicksCase{"narrow", 47.43, 48.1, 5, {47.4, 48.2, 0.2}},
                                         TicksCase{"wide", 3, 97, 4, {0, 100, 50}},
                                         TicksCase{"one_value", 50, 50, 4, {49, 51, 0.5}}),
                         testing_support::CaseName());

// Whatever the values, an axis has a bounded number of ticks: a step too small to move a
// huge value, or values that are not finite, give one tick instead of a loop without end.
TEST(TickValues, AreBoundedWhateverTheValues) {
    EXPECT_EQ(tickValues(axisTicks(35.4, 55.5, 5)), (std::vector<double>{35, 40, 45, 50, 55, 60}));
    EXPECT_EQ(tickValues(axisTicks(1e16, 1e16, 5)).size(), 1u);
    EXPECT_EQ(tickValues({0, 1e6, 1e-3}).size(), static_cast<std::size_t>(kMaxTicks));
    EXPECT_EQ(tickValues({0, 10, 0}).size(), 1u);
    EXPECT_EQ(tickValues({0, std::nan(""), 1}).size(), 1u);
    EXPECT_EQ(tickValues({10, 0, 1}).size(), 1u);
}

}  // namespace
}  // namespace korvanel

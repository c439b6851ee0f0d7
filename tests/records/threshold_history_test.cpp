/*
 * Checks the helpers that turn recorded runs into a plotted threshold history. thresholdHistory
 * keeps one subject's runs that have an estimate, oldest first. thresholdSeries groups those
 * points by muscle and state as index lists into the point vector. dayNumber, timeAxis, axisTicks
 * and tickValues lay out the time and value axes, and spreadApart separates positions that lie too
 * close together. Several tests feed huge, zero or not-a-number values to check that ticks stay
 * within kMaxTicks.
 */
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
    // The folder holds runs of S014 and S-015, and only S014's three come back, ordered by start.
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
    // Day 0 is 1970-01-01 at midnight, and noon adds half a day, so 1970-01-02 12:00 is 1.5.
    EXPECT_EQ(dayNumber({1970, 1, 1, 0, 0, 0}), 0);
    EXPECT_EQ(dayNumber({1970, 1, 2, 12, 0, 0}), 1.5);
    EXPECT_EQ(dayNumber({2026, 11, 9, 6, 0, 0}) - dayNumber({2026, 11, 2, 6, 0, 0}), 7);
    // 2024 is a leap year, so 28 February to 1 March spans two days, through the 29th.
    EXPECT_EQ(dayNumber({2024, 3, 1, 0, 0, 0}) - dayNumber({2024, 2, 28, 0, 0, 0}), 2);
}

// One axis case: the range from low to high, the rough number of steps wanted, and the expected
// first tick, last tick and step.
struct TicksCase {
    std::string name;
    double low, high;
    int rough;
    AxisTicks ticks;
    friend void PrintTo(const TicksCase& c, std::ostream* out) { *out << c.name; }
};

class Ticks : public testing::TestWithParam<TicksCase> {};

// In the cases the step is a round value not below (high - low) / rough: 4.02 gives 5, 0.134 gives
// 0.2, and 23.5 gives 50. first and last are the step's multiples just outside the range, as 35
// and 60 around 35.4 and 55.5. A single value, 50, still gets the span 49 to 51 in steps of 0.5.
TEST_P(Ticks, CoverTheRangeInRoundSteps) {
    const TicksCase& c = GetParam();
    const AxisTicks ticks = axisTicks(c.low, c.high, c.rough);
    EXPECT_DOUBLE_EQ(ticks.first, c.ticks.first);
    EXPECT_DOUBLE_EQ(ticks.last, c.ticks.last);
    EXPECT_DOUBLE_EQ(ticks.step, c.ticks.step);
}

// clang-format off
const TicksCase kTicks[] = {
    {.name = "thresholds", .low = 35.4,  .high = 55.5, .rough = 5, .ticks = {.first = 35,   .last = 60,   .step = 5}},
    {.name = "narrow",     .low = 47.43, .high = 48.1, .rough = 5, .ticks = {.first = 47.4, .last = 48.2, .step = 0.2}},
    {.name = "wide",       .low = 3,     .high = 97,   .rough = 4, .ticks = {.first = 0,    .last = 100,  .step = 50}},
    {.name = "one_value",  .low = 50,    .high = 50,   .rough = 4, .ticks = {.first = 49,   .last = 51,   .step = 0.5}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Ticks, testing::ValuesIn(kTicks), testing_support::CaseName());

// Whatever the values, an axis has a bounded number of ticks: a step too small to move a
// huge value, or values that are not finite, give one tick instead of a loop without end.
TEST(TickValues, AreBoundedWhateverTheValues) {
    // First 35, last 60 and step 5 list six values, both ends included.
    EXPECT_EQ(tickValues(axisTicks(35.4, 55.5, 5)), (std::vector<double>{35, 40, 45, 50, 55, 60}));
    // Near 1e16, adjacent doubles are 2 apart, so adding a small step leaves the value unchanged.
    EXPECT_EQ(tickValues(axisTicks(1e16, 1e16, 5)).size(), 1u);
    // The fields are first, last, step. A million over a thousandth would be a billion ticks, and
    // the list is cut at kMaxTicks.
    EXPECT_EQ(tickValues({0, 1e6, 1e-3}).size(), static_cast<std::size_t>(kMaxTicks));
    // A zero step, a NaN end and a first above last each give a single tick.
    EXPECT_EQ(tickValues({0, 10, 0}).size(), 1u);
    EXPECT_EQ(tickValues({0, std::nan(""), 1}).size(), 1u);
    EXPECT_EQ(tickValues({10, 0, 1}).size(), 1u);
}

// One subject's morning: FDI at rest, FDI active, APB at rest, FDI at rest again.
TEST(ThresholdHistory, CarriesWhatWasMeasuredAndTheSeriesKeepItApart) {
    // Point 1 is the FDI run done active, and each point keeps the muscle and state its run
    // recorded.
    const auto points = thresholdHistory(listRuns(kData / "rest_and_active").entries, "S020");
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].muscle, "FDI");
    EXPECT_EQ(points[1].muscleState, "active");
    // Series hold indices into points, not copies. APB sorts before FDI, and rest comes before
    // active within FDI.
    const std::vector<ThresholdSeries> series = thresholdSeries(points);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].label, "APB, rest");
    EXPECT_EQ(series[0].points, (std::vector<std::size_t>{2}));
    EXPECT_EQ(series[1].label, "FDI, rest");
    EXPECT_EQ(series[1].points, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(series[2].label, "FDI, active");
    EXPECT_EQ(series[2].points, (std::vector<std::size_t>{1}));
}

TEST(ThresholdSeries, OrderMusclesThenRestActiveOthersAndWhatIsNotGivenLast) {
    const auto point = [](const char* muscle, const char* state) {
        ThresholdPoint p;
        p.muscle = muscle;
        p.muscleState = state;
        return p;
    };
    // The states include rest, active, another one (tonic) and empty ones, and one muscle name
    // carries an escape and a line feed.
    const std::vector<ThresholdPoint> points{point("", ""),          point("FDI", ""),
                                             point("FDI", "active"), point("FDI", "rest"),
                                             point("APB", "tonic"),  point("FDI\x1b[2J\n", "rest"),
                                             point("FDI", "rest")};
    std::vector<std::string> labels;
    for (const ThresholdSeries& one : thresholdSeries(points))
        labels.push_back(one.label);
    // Within a muscle, rest and active come before an empty state, and an empty muscle comes last.
    // The name with control bytes is shown escaped and sorts as a muscle of its own after plain
    // FDI.
    EXPECT_EQ(labels, (std::vector<std::string>{"APB, tonic", "FDI, rest", "FDI, active",
                                                "FDI, state not given", "FDI\\x1b[2J\\n, rest",
                                                "muscle not given, state not given"}));
    // Series 1 collects points 3 and 6, both FDI at rest, and leaves out point 5, whose name
    // differs by its control bytes.
    EXPECT_EQ(thresholdSeries(points)[1].points, (std::vector<std::size_t>{3, 6}));
    EXPECT_TRUE(thresholdSeries({}).empty());
}

TEST(TimeAxis, RunsOfOneMorningGetTimesOfDayWithTheDateUnderTheFirst) {
    // Runs from 09:10 to 09:55 get ticks every 15 minutes from 08:45 to 10:15, so the axis reaches
    // past both ends.
    const TimeAxis axis =
        timeAxis(dayNumber({2027, 3, 4, 9, 10, 0}), dayNumber({2027, 3, 4, 9, 55, 0}));
    std::vector<std::string> times;
    std::vector<std::string> dates;
    for (const TimeTick& tick : axis.ticks) {
        times.push_back(tick.time);
        dates.push_back(tick.date);
    }
    EXPECT_EQ(times, (std::vector<std::string>{"08:45", "09:00", "09:15", "09:30", "09:45", "10:00",
                                               "10:15"}));
    EXPECT_EQ(dates, (std::vector<std::string>{"2027-03-04", "", "", "", "", "", ""}));
    EXPECT_DOUBLE_EQ(axis.first, dayNumber({2027, 3, 4, 8, 45, 0}));
    EXPECT_DOUBLE_EQ(axis.last, dayNumber({2027, 3, 4, 10, 15, 0}));
    EXPECT_DOUBLE_EQ(axis.ticks[3].day, dayNumber({2027, 3, 4, 9, 30, 0}));
}

TEST(TimeAxis, ANightBetweenRunsShowsTheNewDateAndOneRunGetsAnHourAround) {
    // Twelve hours overnight give 3-hour ticks, and the date reappears on the midnight tick of the
    // new day.
    const TimeAxis night =
        timeAxis(dayNumber({2027, 3, 4, 20, 0, 0}), dayNumber({2027, 3, 5, 8, 0, 0}));
    std::vector<std::string> labels;
    for (const TimeTick& tick : night.ticks)
        labels.push_back(tick.time + "|" + tick.date);
    EXPECT_EQ(labels, (std::vector<std::string>{"18:00|2027-03-04", "21:00|", "00:00|2027-03-05",
                                                "03:00|", "06:00|", "09:00|"}));
    const TimeAxis one =
        timeAxis(dayNumber({2027, 3, 4, 9, 10, 0}), dayNumber({2027, 3, 4, 9, 10, 0}));
    EXPECT_LT(one.first, dayNumber({2027, 3, 4, 9, 10, 0}));
    EXPECT_GT(one.last, dayNumber({2027, 3, 4, 9, 10, 0}));
    EXPECT_LE(one.last - one.first, 1.0 / 24);
    EXPECT_GE(one.ticks.size(), 2u);
}

TEST(TimeAxis, WeeksGetWholeDaysLabelledByTheirDates) {
    // Four weeks give ticks on whole days, with dates and no times; the first, 2026-10-24, lies
    // before the first run.
    const TimeAxis axis =
        timeAxis(dayNumber({2026, 11, 2, 9, 15, 0}), dayNumber({2026, 11, 30, 9, 30, 0}));
    ASSERT_FALSE(axis.ticks.empty());
    for (const TimeTick& tick : axis.ticks) {
        EXPECT_EQ(tick.time, "");
        EXPECT_EQ(tick.day, std::floor(tick.day));
        EXPECT_EQ(tick.date.size(), 10u) << tick.date;
    }
    EXPECT_LE(axis.first, dayNumber({2026, 11, 2, 9, 15, 0}));
    EXPECT_GE(axis.last, dayNumber({2026, 11, 30, 9, 30, 0}));
    EXPECT_EQ(axis.ticks.front().date, "2026-10-24");
    // A span of ten million days stays within kMaxTicks, and a NaN start gives no ticks at all.
    EXPECT_LE(timeAxis(0, 1e7).ticks.size(), static_cast<std::size_t>(kMaxTicks));
    EXPECT_TRUE(timeAxis(std::nan(""), 3).ticks.empty());
}

struct SpreadCase {
    std::string name;
    std::vector<double> positions;
    std::vector<double> spread;
    friend void PrintTo(const SpreadCase& c, std::ostream* out) { *out << c.name; }
};

class SpreadApart : public testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadApart, SetsCloseNeighboursSideBySideAroundTheirMean) {
    // 10 is the least distance between neighbours. {100, 100} are centred on their mean as 95 and
    // 105. In {100, 100, 112} that pair would end at 105, within 10 of 112, so all three join
    // around their mean 104 as 94, 104 and 114. Positions exactly 10 apart stay where they are.
    const std::vector<double> spread = spreadApart(GetParam().positions, 10);
    ASSERT_EQ(spread.size(), GetParam().spread.size());
    for (std::size_t i = 0; i < spread.size(); ++i)
        EXPECT_DOUBLE_EQ(spread[i], GetParam().spread[i]) << i;
}

// clang-format off
const SpreadCase kSpreads[] = {
    {.name = "far_apart_stay",               .positions = {0, 10, 50},     .spread = {0, 10, 50}},
    {.name = "two_on_one_spot",              .positions = {100, 100},      .spread = {95, 105}},
    {.name = "three_close",                  .positions = {100, 101, 102}, .spread = {91, 101, 111}},
    {.name = "a_group_pushes_into_the_next", .positions = {100, 100, 112}, .spread = {94, 104, 114}},
    {.name = "none",                         .positions = {},              .spread = {}},
    {.name = "one",                          .positions = {7},             .spread = {7}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SpreadApart, testing::ValuesIn(kSpreads),
                         testing_support::CaseName());

}  // namespace
}  // namespace korvanel

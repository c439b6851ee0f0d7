/*
 * Prepares a subject's threshold-over-time plot. thresholdHistory picks the valid runs that have
 * an estimate and orders them by start. thresholdSeries groups those runs by muscle and state as
 * indexes into that list. dayNumber gives the shared time scale. timeAxis chooses ticks by hours
 * or by days, tickValues caps any axis at kMaxTicks, and spreadApart moves pixel positions that
 * would overlap.
 */
#include "records/threshold_history.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "journal/run_details.h"
#include "numeric/elementary.h"
#include "records/terminal_text.h"

namespace korvanel {

namespace {

constexpr int kMinutesOfADay = 24 * 60;

// Where a state stands among the series of one muscle: rest, active, others, not given.
int stateRank(const std::string& state) {
    if (state == kMuscleStateChoices[0]) return 0;
    if (state == kMuscleStateChoices[1]) return 1;
    // Every state outside the first two choices shares rank 2, so seriesKey then orders those
    // states by their text.
    return state.empty() ? 3 : 2;
}

// Because the first element is muscle.empty(), named muscles sort before the empty one. Then come
// the name, the state's rank, and finally the state text to break ties within rank 2.
auto seriesKey(const ThresholdPoint& point) {
    return std::make_tuple(point.muscle.empty(), point.muscle, stateRank(point.muscleState),
                           point.muscleState);
}

std::string seriesLabel(const std::string& muscle, const std::string& state) {
    // Only journal text is escaped; the fixed "not given" words need no escaping.
    return (muscle.empty() ? std::string("muscle not given") : terminalText(muscle)) + ", " +
           (state.empty() ? std::string("state not given") : terminalText(state));
}

// The moment `minutes` after 1970-01-01 00:00 as the journals write it, "2027-03-04 09:15:00".
std::string momentText(long long minutes) {
    using namespace std::chrono;
    // Floor division, so times before 1970 land on the right day: minute -1 gives day -1 and
    // minuteOfDay 1439, which is 23:59 on 1969-12-31.
    const long long day = minutes >= 0 ? minutes / kMinutesOfADay
                                       : -((-minutes + kMinutesOfADay - 1) / kMinutesOfADay);
    const long long minuteOfDay = minutes - day * kMinutesOfADay;
    const year_month_day date{sys_days{days{day}}};
    return journalTimeText({static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                            static_cast<int>(unsigned(date.day())),
                            static_cast<int>(minuteOfDay / 60), static_cast<int>(minuteOfDay % 60),
                            0});
}

std::string dateOf(const std::string& moment) {
    // Everything before the first space; a moment with no space comes back whole.
    return moment.substr(0, moment.find(' '));
}

// Ticks every few minutes or hours, at round times of day.
TimeAxis hourAxis(double earliest, double latest) {
    constexpr double kLeastPadMinutes = 20;
    constexpr int kMostTicks = 7;
    constexpr int kStepsMinutes[] = {5, 10, 15, 30, 60, 120, 180, 360, 720, kMinutesOfADay};
    // Pads by 8% of the span but by at least 20 minutes. For runs from 09:00 to 11:00, 8% of 120
    // is 9.6, so the pad is 20 and the axis covers 08:40 to 11:20 (minutes 520 to 680).
    const double pad = std::max((latest - earliest) * 0.08 * kMinutesOfADay, kLeastPadMinutes);
    // To the second, so that a run at a round time is not taken for one a hair after it.
    const auto toTheSecond = [](double minutes) { return std::round(minutes * 60) / 60; };
    const double low = toTheSecond(earliest * kMinutesOfADay - pad);
    const double high = toTheSecond(latest * kMinutesOfADay + pad);
    long long step = kMinutesOfADay;
    for (const int candidate : kStepsMinutes) {
        // Takes the smallest step giving fewer than seven step widths. In the example, step 15
        // spans 46 - 34 = 12 widths and step 30 spans 23 - 17 = 6, so 30 is chosen. Its ticks run
        // from 08:30 to 11:30. If no candidate fits, the step stays a whole day.
        if (std::ceil(high / candidate) - std::floor(low / candidate) < kMostTicks) {
            step = candidate;
            break;
        }
    }
    // Each candidate step divides 1440, so multiples of it counted from 1970-01-01 00:00 fall at
    // round times of every day.
    const auto first = static_cast<long long>(std::floor(low / static_cast<double>(step))) * step;
    const auto last = static_cast<long long>(std::ceil(high / static_cast<double>(step))) * step;
    TimeAxis axis{static_cast<double>(first) / kMinutesOfADay,
                  static_cast<double>(last) / kMinutesOfADay,
                  {}};
    std::string previousDate;
    for (long long at = first; at <= last && axis.ticks.size() < kMaxTicks; at += step) {
        const std::string moment = momentText(at);
        const std::string date = dateOf(moment);
        // momentText gives "YYYY-MM-DD HH:MM:SS", so substr(11, 5) is "HH:MM". The first tick
        // always gets its date, because previousDate starts empty.
        axis.ticks.push_back({static_cast<double>(at) / kMinutesOfADay, moment.substr(11, 5),
                              date == previousDate ? std::string() : date});
        previousDate = date;
    }
    return axis;
}

// Ticks at whole days, a little beyond the runs either way.
TimeAxis dayAxis(double earliest, double latest) {
    constexpr int kRoughDayTicks = 5;
    const double margin = (latest - earliest) * 0.05;
    AxisTicks ticks = axisTicks(earliest - margin, latest + margin, kRoughDayTicks);
    // A step below one day would place ticks inside a day, which this axis cannot label. In that
    // case it falls back to whole days from floor to ceil.
    if (ticks.step < 1) ticks = {std::floor(earliest - margin), std::ceil(latest + margin), 1};
    TimeAxis axis{ticks.first, ticks.last, {}};
    for (const double day : tickValues(ticks)) {
        const std::string moment =
            momentText(static_cast<long long>(std::floor(day)) * kMinutesOfADay);
        axis.ticks.push_back({day, std::string(), dateOf(moment)});
    }
    return axis;
}

}  // namespace

std::vector<ThresholdPoint> thresholdHistory(const std::vector<RunEntry>& entries,
                                             std::string_view subject) {
    std::vector<ThresholdPoint> points;
    for (const RunEntry& run : runsOfSubject(entries, subject)) {
        // Runs lacking an estimate or an interval, or marked not valid, are left off the plot.
        if (!run.estimate || !run.interval || !run.isValid()) continue;
        const RunDetails& details = run.header.details;
        points.push_back({run.header.startedAt, *run.estimate, *run.interval, details.session,
                          run.file, run.marks.sessionThreshold, details.muscle,
                          details.muscleState});
    }
    // Stable, so runs that started at the same moment keep their order in the list.
    std::stable_sort(points.begin(), points.end(),
                     [](const ThresholdPoint& a, const ThresholdPoint& b) {
                         return dayNumber(a.started) < dayNumber(b.started);
                     });
    return points;
}

std::vector<ThresholdSeries> thresholdSeries(const std::vector<ThresholdPoint>& points) {
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes rather than points, so each series refers into the caller's list. The sort is
    // stable, so each series keeps the oldest-first order.
    std::stable_sort(order.begin(), order.end(), [&points](std::size_t a, std::size_t b) {
        return seriesKey(points[a]) < seriesKey(points[b]);
    });
    std::vector<ThresholdSeries> series;
    for (const std::size_t i : order) {
        const ThresholdPoint& point = points[i];
        // After sorting, equal muscle and state pairs sit together, so each pair opens exactly one
        // series.
        if (series.empty() || series.back().muscle != point.muscle ||
            series.back().muscleState != point.muscleState)
            series.push_back({point.muscle,
                              point.muscleState,
                              seriesLabel(point.muscle, point.muscleState),
                              {}});
        series.back().points.push_back(i);
    }
    return series;
}

std::string plotFileName(std::string_view subject) {
    const std::string safe = fileSafeSubject(subject);
    // When nothing of the identifier is kept, both the prefix and its hyphen are dropped.
    return (safe.empty() ? std::string() : safe + "-") + "threshold-over-time.png";
}

double dayNumber(const LocalDateTime& time) {
    using namespace std::chrono;
    // The calendar date gives whole days since 1970-01-01 (negative before that day), and the time
    // of day adds a fraction: 1970-01-02 12:00 gives 1.5.
    const sys_days day = year_month_day{year{time.year}, month{static_cast<unsigned>(time.month)},
                                        std::chrono::day{static_cast<unsigned>(time.day)}};
    const double seconds = time.hour * 3600.0 + time.minute * 60.0 + time.second;
    return static_cast<double>(day.time_since_epoch().count()) + seconds / 86400.0;
}

AxisTicks axisTicks(double low, double high, int roughCount) {
    // An empty or reversed span, or one with NaN ends (the negated comparison catches those), is
    // widened by one each way: 5..5 becomes 4..6.
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    // A spread beyond these bounds has no sensible ticks; the bounds keep the decade exact.
    const double rough = std::clamp((high - low) / std::max(1, roughCount), 1e-20, 1e20);
    const double power = numeric::powerOfTenAtMost(rough);
    double step = power;
    // Takes the first of 1, 2, 5 and 10 times the power that reaches `rough`. With power 0.1 and
    // rough 0.3, 0.1 and 0.2 fall short and the step is 0.5.
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Both ends are rounded outward to multiples of the step, so low and high stay inside the
    // axis.
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

std::vector<double> tickValues(const AxisTicks& ticks) {
    const double steps = (ticks.last - ticks.first) / ticks.step;
    // Non-finite values, a last below the first, or a step too small to change `first` all yield
    // the single value `first`.
    if (!std::isfinite(ticks.first) || !std::isfinite(steps) || steps < 0 ||
        ticks.first + ticks.step == ticks.first)
        return {ticks.first};
    // Rounding the step count absorbs floating error: 2.9999999 steps give 4 values, not 3.
    const int count = static_cast<int>(std::min<double>(std::floor(steps + 0.5), kMaxTicks - 1));
    std::vector<double> values;
    for (int i = 0; i <= count; ++i)
        values.push_back(ticks.first + i * ticks.step);
    return values;
}

TimeAxis timeAxis(double earliest, double latest) {
    // Non-finite ends give a plain 0..1 axis with no ticks.
    if (!std::isfinite(earliest) || !std::isfinite(latest)) return {0, 1, {}};
    if (latest < earliest) std::swap(earliest, latest);
    if (latest - earliest < kDaysOfAnHourAxis) return hourAxis(earliest, latest);
    return dayAxis(earliest, latest);
}

std::vector<double> spreadApart(const std::vector<double>& positions, double gap) {
    // Groups of neighbours `gap` apart, each centred on its positions' mean; a group that
    // reaches into the one before it joins it.
    struct Group {
        double sum = 0;
        std::size_t count = 0;
    };
    // A group's first position is its mean less half its width, so its positions sit centred on
    // the mean.
    const auto start = [gap](const Group& group) {
        return group.sum / static_cast<double>(group.count) -
               gap * static_cast<double>(group.count - 1) / 2;
    };
    const auto end = [&start, gap](const Group& group) {
        return start(group) + gap * static_cast<double>(group.count - 1);
    };
    std::vector<Group> groups;
    for (const double position : positions) {
        groups.push_back({position, 1});
        // A new position starts its own group. When it comes within `gap` of the previous group's
        // end, the two merge. The merged group recentres, and may then reach into the group before
        // it, which is why the merge repeats. With gap 10, positions 0 and 4 merge with mean 2 and
        // become -3 and 7.
        while (groups.size() >= 2 && end(groups[groups.size() - 2]) + gap > start(groups.back())) {
            const Group last = groups.back();
            groups.pop_back();
            groups.back().sum += last.sum;
            groups.back().count += last.count;
        }
    }
    std::vector<double> spread;
    spread.reserve(positions.size());
    // The output has one position per input, in the same order.
    for (const Group& group : groups) {
        for (std::size_t i = 0; i < group.count; ++i)
            spread.push_back(start(group) + gap * static_cast<double>(i));
    }
    return spread;
}

}  // namespace korvanel

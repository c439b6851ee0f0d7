#include "records/threshold_history.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "run/run_details.h"

namespace korvanel {

std::vector<ThresholdPoint> thresholdHistory(const std::vector<RunEntry>& entries,
                                             std::string_view subject) {
    std::vector<ThresholdPoint> points;
    for (const RunEntry& run : runsOfSubject(entries, subject)) {
        if (!run.estimate || !run.interval || !run.isValid()) continue;
        points.push_back({run.header.startedAt, *run.estimate, *run.interval,
                          run.header.details.session, run.file, run.marks.sessionThreshold});
    }
    std::sort(points.begin(), points.end(), [](const ThresholdPoint& a, const ThresholdPoint& b) {
        return dayNumber(a.started) < dayNumber(b.started);
    });
    return points;
}

std::string plotFileName(std::string_view subject) {
    const std::string safe = fileSafeSubject(subject);
    return (safe.empty() ? std::string() : safe + "-") + "threshold-over-time.png";
}

double dayNumber(const LocalDateTime& time) {
    using namespace std::chrono;
    const sys_days day = year_month_day{year{time.year}, month{static_cast<unsigned>(time.month)},
                                        std::chrono::day{static_cast<unsigned>(time.day)}};
    const double seconds = time.hour * 3600.0 + time.minute * 60.0 + time.second;
    return static_cast<double>(day.time_since_epoch().count()) + seconds / 86400.0;
}

AxisTicks axisTicks(double low, double high, int roughCount) {
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    const double rough = (high - low) / std::max(1, roughCount);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

std::vector<double> tickValues(const AxisTicks& ticks) {
    const double steps = (ticks.last - ticks.first) / ticks.step;
    if (!std::isfinite(ticks.first) || !std::isfinite(steps) || steps < 0 ||
        ticks.first + ticks.step == ticks.first)
        return {ticks.first};
    const int count = static_cast<int>(std::min<double>(std::floor(steps + 0.5), kMaxTicks - 1));
    std::vector<double> values;
    for (int i = 0; i <= count; ++i)
        values.push_back(ticks.first + i * ticks.step);
    return values;
}

}  // namespace korvanel

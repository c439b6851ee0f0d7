#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/guide_tables.h"
#include "records/run_listing.h"
#include "run/run_journal.h"

namespace korvanel {

// One run of a subject on the plot of the threshold over time: when it started, its final
// estimate and that estimate's interval.
struct ThresholdPoint {
    LocalDateTime started;
    double estimate = 0;
    Interval interval;
    std::string session;
    std::filesystem::path file;
    bool sessionThreshold = false;  // marked as its session's threshold
};

// The runs of `subject` (exactly that identifier) that have an estimate and are not marked not
// valid, oldest first.
std::vector<ThresholdPoint> thresholdHistory(const std::vector<RunEntry>& entries,
                                             std::string_view subject);

// The moment as days since 1970-01-01 on the calendar, the time of day as the fraction: the
// plot's time axis (local time as the journals give it, so no day is cut by a time zone).
// The file name proposed for a subject's plot: one safe name component, never a path, whatever
// the identifier holds ("S014-threshold-over-time.png"; "threshold-over-time.png" when nothing
// of it is safe).
std::string plotFileName(std::string_view subject);

double dayNumber(const LocalDateTime& time);

// Tick marks for an axis that covers low..high: from `first` to `last` in steps of `step`
// (1, 2 or 5 times a power of ten), at least one step wide.
struct AxisTicks {
    double first = 0;
    double last = 1;
    double step = 1;
};
AxisTicks axisTicks(double low, double high, int roughCount);

// The ticks' values, first to last, each computed from `first` (never by adding steps up, which
// stops moving once a step is too small for the value). At most kMaxTicks whatever the values:
// an axis whose steps cannot be told apart, or whose numbers are not finite, gets `first` alone.
inline constexpr int kMaxTicks = 100;
std::vector<double> tickValues(const AxisTicks& ticks);

}  // namespace korvanel

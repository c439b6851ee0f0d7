#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/guide_tables.h"
#include "journal/run_journal.h"
#include "records/run_listing.h"

namespace korvanel {

// One run of a subject on the plot of the threshold over time: when it started, its final
// estimate and that estimate's interval, and what was measured (the muscle and its state).
struct ThresholdPoint {
    LocalDateTime started;
    double estimate = 0;
    Interval interval;
    std::string session;
    std::filesystem::path file;
    bool sessionThreshold = false;  // marked as its session's threshold
    std::string muscle;             // as the details give them; empty when not given
    std::string muscleState;
};

// The runs of `subject` (exactly that identifier) that have an estimate and are not marked not
// valid, oldest first (by the moment they started).
std::vector<ThresholdPoint> thresholdHistory(const std::vector<RunEntry>& entries,
                                             std::string_view subject);

// The runs of one muscle in one state: a series of its own on the plot, joined only among
// themselves, so that a threshold found at rest is never read as the continuation of one
// found with the muscle active, nor one muscle's as another's.
struct ThresholdSeries {
    std::string muscle;
    std::string muscleState;
    // What the legend says: "FDI, rest"; "muscle not given" or "state not given" for what the
    // details leave out; text from the journals with control characters escaped.
    std::string label;
    std::vector<std::size_t> points;  // indexes into the points, oldest first
};

// The series of `points` (oldest first): by muscle in the order of their names, the muscle not
// given last; of one muscle, rest first, then active, then states typed otherwise, the state
// not given last.
std::vector<ThresholdSeries> thresholdSeries(const std::vector<ThresholdPoint>& points);

// The file name proposed for a subject's plot: one safe name component, never a path, whatever
// the identifier holds ("S014-threshold-over-time.png"; "threshold-over-time.png" when nothing
// of it is safe).
std::string plotFileName(std::string_view subject);

// The moment as days since 1970-01-01 on the calendar, the time of day as the fraction: the
// plot's time axis (local time as the journals give it, so no day is cut by a time zone).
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

// The plot's time axis for runs from `earliest` to `latest` (day numbers). Runs within a few
// days of each other (one visit, a session of several runs) get an axis of hours with ticks at
// round times of day ("09:15", the date under the first tick and under each tick of a new
// day), so the runs of one day stand apart by their time; longer spans get ticks at whole days
// (the date alone). The axis reaches a little beyond the runs either way.
struct TimeTick {
    double day = 0;
    std::string time;  // "09:15"; empty on an axis of days
    std::string date;  // "2027-03-04"; on an axis of hours only where the day is new
};
struct TimeAxis {
    double first = 0;  // day numbers at the ends
    double last = 1;
    std::vector<TimeTick> ticks;  // at most kMaxTicks
};
inline constexpr double kDaysOfAnHourAxis = 3;  // spans shorter than this get hours
TimeAxis timeAxis(double earliest, double latest);

// Positions (pixels, in time order) moved apart where they are closer than `gap`: each group
// of positions that would touch is set side by side, `gap` apart and in the same order,
// centred where the group's positions are on average. So runs close in time, which would draw
// over each other, stay apart and in order near their moments; positions far enough apart stay
// where they are.
std::vector<double> spreadApart(const std::vector<double>& positions, double gap);

}  // namespace korvanel

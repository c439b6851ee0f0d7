#pragma once

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "records/threshold_history.h"

class QPainter;

namespace korvanel {

// A subject's threshold over time: every run's final estimate as a mark at its start, with its
// interval as a vertical bar. Each muscle in each state (rest, active) is a series of its own,
// in a colour of its own and marked by its state (rest a dot, active a square, any other state
// a diamond), its marks joined in time order and named in a legend under the axis; a drift
// between sessions shows at a glance, and a resting threshold is never joined to an active
// one. Time runs left to right by date and time of day: runs within a few days get an axis of
// hours, so the runs of one day stand apart; marks that would still draw over each other are
// set side by side in the order of the runs. The threshold in % of stimulator output runs
// upwards.

inline constexpr int kPlotWidth = 640;
inline constexpr int kPlotHeight = 320;

// How a series marks its runs: by the muscle's state.
enum class PlotMarker { dot, square, diamond };
PlotMarker plotMarker(const std::string& muscleState);

// The colour of the series with this index (the first is kPlotPointColour); colours repeat
// after kSeriesColours.size() series, whose marks then still differ by state.
inline constexpr QRgb kPlotPointColour = 0xff1f4e9c;
inline constexpr std::array<QRgb, 8> kSeriesColours{0xff1f4e9c, 0xffd97f00, 0xff00876a, 0xff8e44ad,
                                                    0xff4d4d4d, 0xff3a9bd9, 0xff9c7a00, 0xff7f3c00};
QRgb seriesColour(std::size_t series);

// A line of the legend: its series' mark and what it says.
struct PlotLegendEntry {
    QPointF marker;
    QRectF text;
    QString label;  // elided to fit
    std::size_t series = 0;
};

// Where the parts of the plot go in a picture of `size`.
struct ThresholdPlotLayout {
    QRectF area;  // inside the axes
    std::vector<QPointF> dots;                       // one per point, in the points' order
    std::vector<QLineF> bars;                        // one per dot, lower bound at the bottom
    std::vector<std::size_t> seriesOfDot;            // the series of each dot
    std::vector<ThresholdSeries> series;             // thresholdSeries of the points
    std::vector<std::pair<double, QString>> xTicks;  // x, "09:15\n2027-03-04" or a date
    std::vector<std::pair<double, QString>> yTicks;  // y, value
    std::vector<PlotLegendEntry> legend;             // the series that have room
    QString legendRest;  // "and 3 more series" when not every series has room, else empty
    QRectF legendRestText;
};
ThresholdPlotLayout thresholdPlotLayout(const std::vector<ThresholdPoint>& points, QSize size);

// The ring around the mark of a run marked as its session's threshold.
inline constexpr QRgb kSessionThresholdColour = 0xffc0392b;
inline constexpr double kSessionRingDiameter = 16;

// Paints the plot of `subject` into `painter` over a picture of `size`.
void paintThresholdPlot(QPainter& painter, QSize size, const std::vector<ThresholdPoint>& points,
                        const QString& subject);

// The plot as a picture, as PNG bytes and as an SVG document.
QImage thresholdPlotImage(const std::vector<ThresholdPoint>& points, const QString& subject);
QByteArray thresholdPlotPng(const std::vector<ThresholdPoint>& points, const QString& subject);
QByteArray thresholdPlotSvg(const std::vector<ThresholdPoint>& points, const QString& subject);

}  // namespace korvanel

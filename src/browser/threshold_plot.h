#pragma once

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

#include "records/threshold_history.h"

class QPainter;

namespace korvanel {

// A subject's threshold over time: every run's final estimate as a dot at its start, with its
// interval as a vertical bar, the dots joined in time order, so that a drift between sessions
// shows at a glance. Time runs left to right with the dates at day ticks; the threshold in %
// of stimulator output runs upwards.

inline constexpr int kPlotWidth = 640;
inline constexpr int kPlotHeight = 320;

// Where the parts of the plot go in a picture of `size`.
struct ThresholdPlotLayout {
    QRectF area;  // inside the axes
    std::vector<QPointF> dots;
    std::vector<QLineF> bars;                        // one per dot, lower bound at the bottom
    std::vector<std::pair<double, QString>> xTicks;  // x, date
    std::vector<std::pair<double, QString>> yTicks;  // y, value
};
ThresholdPlotLayout thresholdPlotLayout(const std::vector<ThresholdPoint>& points, QSize size);

// The colour of the dots and bars.
inline constexpr QRgb kPlotPointColour = 0xff1f4e9c;
// The ring around the dot of a run marked as its session's threshold.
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

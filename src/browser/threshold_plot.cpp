/*
 * Lays out and paints a subject's threshold plot into any QPainter. thresholdPlotLayout turns the
 * points into pixel geometry. It flows the legend first, because its row count sets how tall the
 * axes area can be. It then maps run start days onto x and threshold values onto y, and places one
 * dot and one interval bar per point. paintThresholdPlot only reads that layout and draws grid,
 * labels, frame, joins, bars, marks, session rings and legend in that order, so later parts sit on
 * top. The image, PNG and SVG functions each run the same painting on a different device of
 * kPlotWidth by kPlotHeight pixels.
 */
#include "browser/threshold_plot.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <optional>

#include "format/number_text.h"
#include "journal/run_details.h"

namespace korvanel {
namespace {

constexpr double kLeft = 64;  // room for the values and the axis title
constexpr double kRight = 24;
constexpr double kTop = 36;         // room for the title
constexpr double kTimeLabels = 34;  // room for the times and dates under the axis
// Height of one legend row; the axes area loses this much for each row the legend takes.
constexpr double kLegendRow = 16;
constexpr double kBottomPad = 6;
constexpr int kMaxLegendRows = 2;
constexpr double kLegendMarkerWidth = 10;
constexpr double kLegendSpacing = 16;
constexpr double kLongestLegendLabel = 200;  // wider labels are elided
constexpr double kDotDiameter = 7;
constexpr double kDotGap = 10;  // marks closer than this are set side by side
constexpr double kTickHalfWidth = 4;
constexpr int kRoughTicks = 5;
constexpr qreal kTimeLabelWidth = 72;
constexpr QRgb kGridColour = 0xffdddddd;

// Every text of the plot uses this 12-pixel font, and flowLegend measures its labels with the same
// font, so measured widths match what is drawn.
QFont plotFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

// A linear map of a value range onto a pixel range.
struct AxisMap {
    double value0, value1, pixel0, pixel1;
    // Maps value0 to pixel0 and value1 to pixel1. For y the pixels run from bottom to top, so
    // mapping 0..100 onto 300..36 puts 50 at 300 + 50 × (36 − 300) / 100 = 168, and higher values
    // go up.
    double operator()(double v) const {
        return pixel0 + (v - value0) * (pixel1 - pixel0) / (value1 - value0);
    }
};

// A series' joins: its colour, halfway to white.
QColor joinColour(std::size_t series) {
    // Each channel is averaged with 255: a red of 31 gives (31 + 255) / 2 = 143, so the joins come
    // out lighter than the marks drawn over them.
    const QColor colour = QColor::fromRgb(seriesColour(series));
    return QColor((colour.red() + 255) / 2, (colour.green() + 255) / 2, (colour.blue() + 255) / 2);
}

// Items of these widths flowed left to right into rows of `width`: the left end and row of
// each, or nothing when they take more than kMaxLegendRows rows.
std::optional<std::vector<std::pair<double, int>>> flowRows(const std::vector<double>& widths,
                                                            double width) {
    std::vector<std::pair<double, int>> places;
    double x = 0;
    int row = 0;
    for (const double itemWidth : widths) {
        // An item moves to a new row only when its row already holds something, so an item wider
        // than `width` still gets a row to itself. With width 300 and three items of 120, the
        // places are (0, 0), (136, 0) and (0, 1).
        if (x > 0 && x + itemWidth > width) {
            ++row;
            x = 0;
        }
        // Stopping as soon as a row past the last is reached lets the caller retry with fewer
        // items.
        if (row >= kMaxLegendRows) return std::nullopt;
        places.emplace_back(x, row);
        x += itemWidth + kLegendSpacing;
    }
    return places;
}

// The legend flowed into at most kMaxLegendRows rows from the left of the axes (rows counted
// from 0, y from the legend's top): every series that has room, and when not all have, as
// many as leave room for saying how many more there are.
struct LegendFlow {
    std::vector<PlotLegendEntry> entries;
    QString rest;
    QRectF restText;
    int rowCount = 0;
};

LegendFlow flowLegend(const std::vector<ThresholdSeries>& series, double width) {
    const QFontMetricsF metrics(plotFont());
    std::vector<QString> labels;
    std::vector<double> widths;
    for (const ThresholdSeries& one : series) {
        labels.push_back(metrics.elidedText(QString::fromStdString(one.label), Qt::ElideRight,
                                            kLongestLegendLabel));
        // An entry's width is the marker, a 4-pixel gap, then the label's width rounded up to a
        // whole pixel.
        widths.push_back(kLegendMarkerWidth + 4 +
                         std::ceil(metrics.horizontalAdvance(labels.back())));
    }
    LegendFlow flow;
    auto places = flowRows(widths, width);
    std::size_t shown = series.size();
    // Each pass drops one more entry and retries with the count text as the last item. The loop
    // ends at the latest when no entry is left, because a lone first item always fits on row 0.
    while (!places) {
        // Fewer entries, then a line that says how many more series there are.
        --shown;
        flow.rest = QStringLiteral("and %1 more series").arg(series.size() - shown);
        std::vector<double> some(widths.begin(), widths.begin() + static_cast<long>(shown));
        some.push_back(std::ceil(metrics.horizontalAdvance(flow.rest)));
        places = flowRows(some, width);
        if (places) {
            // The count text's place is kept as its rectangle and then popped, so `places` lines
            // up index by index with the shown entries.
            const auto [x, row] = places->back();
            flow.restText = QRectF(x, row * kLegendRow, some.back(), kLegendRow);
            places->pop_back();
        }
    }
    for (std::size_t i = 0; i < shown; ++i) {
        const auto [x, row] = (*places)[i];
        const double top = row * kLegendRow;
        // The marker is centred in its 10-pixel slot, and the text starts 4 pixels after the slot,
        // both in the row's vertical middle.
        flow.entries.push_back({QPointF(x + kLegendMarkerWidth / 2, top + kLegendRow / 2),
                                QRectF(x + kLegendMarkerWidth + 4, top,
                                       widths[i] - kLegendMarkerWidth - 4, kLegendRow),
                                labels[i], i});
        flow.rowCount = std::max(flow.rowCount, row + 1);
    }
    // The count text can sit on a row below every shown entry, so it may raise the row count too.
    if (!flow.rest.isEmpty())
        flow.rowCount =
            std::max(flow.rowCount, static_cast<int>(flow.restText.top() / kLegendRow) + 1);
    return flow;
}

void drawMarker(QPainter& painter, PlotMarker marker, QPointF at, double diameter) {
    // Every marker fits the same diameter: a circle of radius r, a square of side `diameter`
    // around `at`, or a diamond whose corners lie 1.3 r away, which is 4.55 pixels for a 7-pixel
    // diameter.
    const double r = diameter / 2;
    switch (marker) {
        case PlotMarker::dot: painter.drawEllipse(at, r, r); return;
        case PlotMarker::square:
            painter.drawRect(QRectF(at.x() - r, at.y() - r, diameter, diameter));
            return;
        case PlotMarker::diamond: {
            const double d = r * 1.3;  // as much ink as the others
            const QPointF corners[] = {at + QPointF(0, -d), at + QPointF(d, 0), at + QPointF(0, d),
                                       at + QPointF(-d, 0)};
            painter.drawPolygon(corners, 4);
            return;
        }
    }
}

}  // namespace

PlotMarker plotMarker(const std::string& muscleState) {
    // The first entry of kMuscleStateChoices gets a dot and the second a square; any other text,
    // the empty string included, gets a diamond.
    if (muscleState == kMuscleStateChoices[0]) return PlotMarker::dot;
    if (muscleState == kMuscleStateChoices[1]) return PlotMarker::square;
    return PlotMarker::diamond;
}

QRgb seriesColour(std::size_t series) {
    // Indices wrap around, so series 9 gets the colour of series 1.
    return kSeriesColours[series % kSeriesColours.size()];
}

ThresholdPlotLayout thresholdPlotLayout(const std::vector<ThresholdPoint>& points, QSize size) {
    ThresholdPlotLayout layout;
    // The plot width less both margins: 640 − 64 − 24 = 552 at the standard size.
    const double width = size.width() - kLeft - kRight;
    layout.series = thresholdSeries(points);
    // The legend is flowed before the area is set, since each legend row takes kLegendRow pixels
    // off the area's height. At 320 pixels high with two rows, that leaves 320 − 36 − 34 − 32 − 6
    // = 212.
    LegendFlow legend = flowLegend(layout.series, width);
    layout.area =
        QRectF(kLeft, kTop, width,
               size.height() - kTop - kTimeLabels - legend.rowCount * kLegendRow - kBottomPad);
    // With no points, only the area is set, and paintThresholdPlot writes its message there;
    // ticks, dots and legend stay empty.
    if (points.empty()) return layout;
    const QRectF& a = layout.area;

    // The legend was flowed from an origin at 0, 0; here it is moved to start at the axes' left
    // edge, just under the time labels.
    const QPointF legendTop(kLeft, a.bottom() + kTimeLabels);
    for (PlotLegendEntry entry : legend.entries) {
        entry.marker += legendTop;
        entry.text.translate(legendTop);
        layout.legend.push_back(entry);
    }
    layout.legendRest = legend.rest;
    layout.legendRestText = legend.restText.translated(legendTop);

    // The first and last point give the ends of the time axis, so the points are taken to be in
    // order of start time.
    const TimeAxis time =
        timeAxis(dayNumber(points.front().started), dayNumber(points.back().started));
    // The value range starts from the first interval and widens to every bound and estimate, so no
    // bar or mark falls outside the range that axisTicks rounds.
    double lowest = points.front().interval.lower;
    double highest = points.front().interval.upper;
    for (const ThresholdPoint& p : points) {
        lowest = std::min({lowest, p.interval.lower, p.estimate});
        highest = std::max({highest, p.interval.upper, p.estimate});
    }
    const AxisTicks values = axisTicks(lowest, highest, kRoughTicks);

    const AxisMap x{time.first, time.last, a.left(), a.right()};
    const AxisMap y{values.first, values.last, a.bottom(), a.top()};
    for (const TimeTick& tick : time.ticks) {
        QString label = QString::fromStdString(tick.time);
        if (!tick.date.empty())
            label += (label.isEmpty() ? QString() : QStringLiteral("\n")) +
                     QString::fromStdString(tick.date);
        layout.xTicks.emplace_back(x(tick.day), label);
    }
    for (double v : tickValues(values)) {
        // The sum of steps carries binary noise (47.400000000000006); the label does not.
        const double shown = std::round(v * 1e6) / 1e6;
        layout.yTicks.emplace_back(y(v), QString::fromStdString(numberText(shown)));
    }
    std::vector<double> xs;
    for (const ThresholdPoint& p : points)
        xs.push_back(x(dayNumber(p.started)));
    // spreadApart gets the x positions in the points' order, with kDotGap as the spacing; each dot
    // is looked up by the same index afterwards.
    xs = spreadApart(xs, kDotGap);
    // A point that belongs to no series stays in series 0, so every dot still gets a colour and a
    // marker.
    layout.seriesOfDot.assign(points.size(), 0);
    for (std::size_t s = 0; s < layout.series.size(); ++s) {
        for (const std::size_t i : layout.series[s].points)
            layout.seriesOfDot[i] = s;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ThresholdPoint& p = points[i];
        // The x position is kept kTickHalfWidth inside the axes, so the crossbars at a bar's ends
        // never cross the frame. With the area's left edge at 64, no dot lies left of 68.
        const double px = std::clamp(xs[i], a.left() + kTickHalfWidth, a.right() - kTickHalfWidth);
        layout.dots.emplace_back(px, y(p.estimate));
        // Each bar runs from the lower bound's pixel to the upper bound's pixel; because y grows
        // downward, p1 is the lower end on screen.
        layout.bars.emplace_back(px, y(p.interval.lower), px, y(p.interval.upper));
    }
    return layout;
}

void paintThresholdPlot(QPainter& painter, QSize size, const std::vector<ThresholdPoint>& points,
                        const QString& subject) {
    const ThresholdPlotLayout layout = thresholdPlotLayout(points, size);
    const QRectF& a = layout.area;
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    // Antialiasing is off, so the one-pixel grid lines, bars and crossbars are drawn without
    // smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setFont(plotFont());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, size.width(), kTop), Qt::AlignCenter,
                     QStringLiteral("Subject %1: motor threshold over time").arg(subject));
    if (points.empty()) {
        painter.drawText(a, Qt::AlignCenter,
                         QStringLiteral("No run of this subject has an estimate yet."));
        return;
    }

    // Each value tick gets a grey grid line across the area and its label right-aligned in the
    // left margin, 6 pixels clear of the axis.
    for (const auto& [py, label] : layout.yTicks) {
        painter.setPen(QColor::fromRgb(kGridColour));
        painter.drawLine(QPointF(a.left(), py), QPointF(a.right(), py));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, py - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         label);
    }
    // Labels that would run into each other: only every k-th is written.
    const std::size_t every = std::max<std::size_t>(
        1, static_cast<std::size_t>(
               std::ceil(kTimeLabelWidth * static_cast<double>(layout.xTicks.size()) / a.width())));
    // `every` is ceil(72 × tick count / area width), and at least 1. For 20 ticks over 552 pixels
    // that is ceil(2.61) = 3, so labels go under ticks 0, 3, 6 and so on.
    for (std::size_t i = 0; i < layout.xTicks.size(); ++i) {
        const auto& [px, label] = layout.xTicks[i];
        painter.setPen(QColor::fromRgb(kGridColour));
        painter.drawLine(QPointF(px, a.top()), QPointF(px, a.bottom()));
        // The label test comes after the grid line, so every tick keeps its line even when its
        // label is skipped.
        if (i % every != 0) continue;
        // Centred under its tick, but kept inside the picture.
        const qreal left =
            std::clamp(px - kTimeLabelWidth / 2, 0.0, size.width() - kTimeLabelWidth);
        // A tick at the area's right end, x 616 in a 640-pixel picture, would start its label at
        // 580; the clamp above moves it to 568.
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left, a.bottom() + 4, kTimeLabelWidth, kTimeLabels - 4),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter.setPen(Qt::black);
    // The frame is drawn after the grid lines, so it stays black where they meet it.
    painter.drawRect(a);
    painter.save();
    // The axis title runs up the left margin. The −90° turn makes the text run upwards, and a
    // rectangle centred on the new origin centres the title on the area's height, 14 pixels from
    // the picture's left edge.
    painter.translate(14, a.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-a.height() / 2, -8, a.height(), 16), Qt::AlignCenter,
                     QStringLiteral("MT (% of stimulator output)"));
    painter.restore();

    // Each series joined in time order, never to another series.
    for (std::size_t s = 0; s < layout.series.size(); ++s) {
        // Joins are drawn before any bar or mark and in the lighter join colour, so every mark
        // sits on top of the lines into it; member k − 1 is joined to member k.
        painter.setPen(QPen(joinColour(s), 1));
        const std::vector<std::size_t>& members = layout.series[s].points;
        for (std::size_t k = 1; k < members.size(); ++k)
            painter.drawLine(layout.dots[members[k - 1]], layout.dots[members[k]]);
    }
    // Each point gets its bar, a crossbar 2 × kTickHalfWidth wide at both ends, then its marker;
    // the brush set below fills the marker in the series colour.
    for (std::size_t i = 0; i < layout.dots.size(); ++i) {
        const std::size_t s = layout.seriesOfDot[i];
        const QColor colour = QColor::fromRgb(seriesColour(s));
        const QLineF& bar = layout.bars[i];
        painter.setPen(QPen(colour, 1));
        painter.drawLine(bar);
        painter.drawLine(bar.p1() - QPointF(kTickHalfWidth, 0),
                         bar.p1() + QPointF(kTickHalfWidth, 0));
        painter.drawLine(bar.p2() - QPointF(kTickHalfWidth, 0),
                         bar.p2() + QPointF(kTickHalfWidth, 0));
        painter.setBrush(colour);
        drawMarker(painter, plotMarker(layout.series[s].muscleState), layout.dots[i], kDotDiameter);
    }
    // A session's threshold, where one run of a session was marked as it: a ring around its mark.
    painter.setBrush(Qt::NoBrush);
    // Rings are drawn after every mark, unfilled and two pixels wide, so each one surrounds a mark
    // instead of hiding it.
    painter.setPen(QPen(QColor::fromRgb(kSessionThresholdColour), 2));
    for (std::size_t i = 0; i < layout.dots.size() && i < points.size(); ++i) {
        if (points[i].sessionThreshold)
            painter.drawEllipse(layout.dots[i], kSessionRingDiameter / 2, kSessionRingDiameter / 2);
    }

    // Each legend entry takes the colour and marker shape of the series it indexes, so it matches
    // that series' marks in the plot.
    for (const PlotLegendEntry& entry : layout.legend) {
        const QColor colour = QColor::fromRgb(seriesColour(entry.series));
        painter.setPen(QPen(colour, 1));
        painter.setBrush(colour);
        drawMarker(painter, plotMarker(layout.series[entry.series].muscleState), entry.marker,
                   kDotDiameter);
        painter.setPen(Qt::black);
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter, entry.label);
    }
    if (!layout.legendRest.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(layout.legendRestText, Qt::AlignLeft | Qt::AlignVCenter,
                         layout.legendRest);
    }
}

QImage thresholdPlotImage(const std::vector<ThresholdPoint>& points, const QString& subject) {
    // A 640 by 320 RGB32 picture; paintThresholdPlot fills it white first, so whatever it held
    // before does not show.
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    paintThresholdPlot(painter, image.size(), points, subject);
    return image;
}

QByteArray thresholdPlotPng(const std::vector<ThresholdPoint>& points, const QString& subject) {
    // The PNG is encoded straight into `bytes` through a buffer opened for writing.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thresholdPlotImage(points, subject).save(&buffer, "PNG");
    return bytes;
}

QByteArray thresholdPlotSvg(const std::vector<ThresholdPoint>& points, const QString& subject) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kPlotWidth, kPlotHeight));
    svg.setViewBox(QRect(0, 0, kPlotWidth, kPlotHeight));
    svg.setTitle(QStringLiteral("Subject %1: motor threshold over time").arg(subject));
    svg.setDescription(QStringLiteral("Made by Korvanel"));
    QPainter painter(&svg);
    paintThresholdPlot(painter, QSize(kPlotWidth, kPlotHeight), points, subject);
    // Ending the painter finishes the SVG document in the buffer before its bytes are returned.
    painter.end();
    return bytes;
}

}  // namespace korvanel

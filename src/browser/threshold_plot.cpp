#include "browser/threshold_plot.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "format/number_text.h"

namespace korvanel {
namespace {

constexpr double kLeft = 64;  // room for the values and the axis title
constexpr double kRight = 24;
constexpr double kTop = 36;     // room for the title
constexpr double kBottom = 44;  // room for the dates
constexpr double kDotDiameter = 7;
constexpr double kTickHalfWidth = 4;
constexpr int kRoughTicks = 5;
constexpr QRgb kGridColour = 0xffdddddd;
constexpr QRgb kJoinColour = 0xff9aa9c4;

QString dateText(double day) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{static_cast<int>(std::floor(day))}}};
    return QString::asprintf("%04d-%02u-%02u", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()));
}

// A linear map of a value range onto a pixel range.
struct AxisMap {
    double value0, value1, pixel0, pixel1;
    double operator()(double v) const {
        return pixel0 + (v - value0) * (pixel1 - pixel0) / (value1 - value0);
    }
};

// Day ticks: whole days, never finer.
AxisTicks dayTicks(double first, double last) {
    AxisTicks ticks = axisTicks(first, last, kRoughTicks);
    if (ticks.step < 1) ticks = {std::floor(first), std::ceil(last), 1};
    return ticks;
}

}  // namespace

ThresholdPlotLayout thresholdPlotLayout(const std::vector<ThresholdPoint>& points, QSize size) {
    ThresholdPlotLayout layout;
    layout.area =
        QRectF(kLeft, kTop, size.width() - kLeft - kRight, size.height() - kTop - kBottom);
    if (points.empty()) return layout;

    double firstDay = dayNumber(points.front().started);
    double lastDay = dayNumber(points.back().started);
    // Runs of one day still get a day either side, so they do not sit on the axes.
    if (lastDay - firstDay < 2) {
        firstDay -= 1;
        lastDay += 1;
    }
    const double margin = (lastDay - firstDay) * 0.05;
    const AxisTicks days = dayTicks(firstDay - margin, lastDay + margin);
    double lowest = points.front().interval.lower;
    double highest = points.front().interval.upper;
    for (const ThresholdPoint& p : points) {
        lowest = std::min({lowest, p.interval.lower, p.estimate});
        highest = std::max({highest, p.interval.upper, p.estimate});
    }
    const AxisTicks values = axisTicks(lowest, highest, kRoughTicks);

    const QRectF& a = layout.area;
    const AxisMap x{days.first, days.last, a.left(), a.right()};
    const AxisMap y{values.first, values.last, a.bottom(), a.top()};
    for (double d : tickValues(days))
        layout.xTicks.emplace_back(x(d), dateText(d));
    for (double v : tickValues(values)) {
        // The sum of steps carries binary noise (47.400000000000006); the label does not.
        const double shown = std::round(v * 1e6) / 1e6;
        layout.yTicks.emplace_back(y(v), QString::fromStdString(numberText(shown)));
    }
    for (const ThresholdPoint& p : points) {
        const double px = x(dayNumber(p.started));
        layout.dots.emplace_back(px, y(p.estimate));
        layout.bars.emplace_back(px, y(p.interval.lower), px, y(p.interval.upper));
    }
    return layout;
}

void paintThresholdPlot(QPainter& painter, QSize size, const std::vector<ThresholdPoint>& points,
                        const QString& subject) {
    const ThresholdPlotLayout layout = thresholdPlotLayout(points, size);
    const QRectF& a = layout.area;
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);

    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, size.width(), kTop), Qt::AlignCenter,
                     QStringLiteral("Subject %1: motor threshold over time").arg(subject));
    if (points.empty()) {
        painter.drawText(a, Qt::AlignCenter,
                         QStringLiteral("No run of this subject has an estimate yet."));
        return;
    }

    for (const auto& [py, label] : layout.yTicks) {
        painter.setPen(QColor::fromRgb(kGridColour));
        painter.drawLine(QPointF(a.left(), py), QPointF(a.right(), py));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, py - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         label);
    }
    // Dates that would run into each other: only every k-th is written.
    const qreal dateWidth = 72;
    const std::size_t every = std::max<std::size_t>(
        1, static_cast<std::size_t>(
               std::ceil(dateWidth * static_cast<double>(layout.xTicks.size()) / a.width())));
    for (std::size_t i = 0; i < layout.xTicks.size(); ++i) {
        const auto& [px, label] = layout.xTicks[i];
        painter.setPen(QColor::fromRgb(kGridColour));
        painter.drawLine(QPointF(px, a.top()), QPointF(px, a.bottom()));
        if (i % every != 0) continue;
        // Centred under its tick, but kept inside the picture.
        const qreal left = std::clamp(px - dateWidth / 2, 0.0, size.width() - dateWidth);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left, a.bottom() + 4, dateWidth, 16),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter.setPen(Qt::black);
    painter.drawRect(a);
    painter.save();
    painter.translate(14, a.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-a.height() / 2, -8, a.height(), 16), Qt::AlignCenter,
                     QStringLiteral("MT (% of stimulator output)"));
    painter.restore();

    painter.setPen(QPen(QColor::fromRgb(kJoinColour), 1));
    for (std::size_t i = 1; i < layout.dots.size(); ++i)
        painter.drawLine(layout.dots[i - 1], layout.dots[i]);
    const QColor point = QColor::fromRgb(kPlotPointColour);
    painter.setPen(QPen(point, 1));
    for (const QLineF& bar : layout.bars) {
        painter.drawLine(bar);
        painter.drawLine(bar.p1() - QPointF(kTickHalfWidth, 0),
                         bar.p1() + QPointF(kTickHalfWidth, 0));
        painter.drawLine(bar.p2() - QPointF(kTickHalfWidth, 0),
                         bar.p2() + QPointF(kTickHalfWidth, 0));
    }
    painter.setBrush(point);
    for (const QPointF& dot : layout.dots)
        painter.drawEllipse(dot, kDotDiameter / 2, kDotDiameter / 2);
    // A session's threshold, where one run of a session was marked as it: a ring around its dot.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgb(kSessionThresholdColour), 2));
    for (std::size_t i = 0; i < layout.dots.size() && i < points.size(); ++i) {
        if (points[i].sessionThreshold)
            painter.drawEllipse(layout.dots[i], kSessionRingDiameter / 2, kSessionRingDiameter / 2);
    }
}

QImage thresholdPlotImage(const std::vector<ThresholdPoint>& points, const QString& subject) {
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    paintThresholdPlot(painter, image.size(), points, subject);
    return image;
}

QByteArray thresholdPlotPng(const std::vector<ThresholdPoint>& points, const QString& subject) {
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
    painter.end();
    return bytes;
}

}  // namespace korvanel

#include "graph/run_graph.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/methods.h"
#include "format/number_pattern.h"
#include "format/rounding.h"
#include "run/pest_run.h"
#include "ui/resources/resources.h"

namespace korvanel {
namespace {

constexpr double kCentreLine = 99;     // half the picture's height; not drawn
constexpr double kScaleSpan = 90;      // pixels for step 4's lower half-width
constexpr double kUpperBarStart = 85;  // upper halves start here, above the labels
constexpr double kColumnWidth = 12;    // pixels between steps
constexpr double kDotDiameter = 6;
constexpr double kLabelBaseline = 95;  // just above the dots
constexpr double kLabelIndent = 5;     // labels start this far left of their column
constexpr double kTickHalfWidth = 2;
constexpr double kLabelPoints = 8;
// Pictures are 72-dpi surfaces, so the labels' 8 points are 8 pixels.
constexpr int kDotsPerMetre72Dpi = 2835;
// Coordinates are kept within this distance of the picture: far outside it, so nothing
// visible changes, while the painter never meets a huge number.
constexpr double kFarOutside = 10000;
// Screens are scaled by at most a few times; a larger ratio is taken as this one.
constexpr double kHighestPixelRatio = 8;

double columnOf(int step) {
    return kColumnWidth * (step - 2);
}

double keepNear(double coordinate) {
    return std::clamp(coordinate, -kFarOutside, kFarOutside);
}

// Bottom of the interval's lower half and top of its upper half, at scale f.
struct BarEnds {
    double lower;
    double upper;
};
std::optional<BarEnds> barEnds(double f, double value, double lower, double upper) {
    const double yLower = kCentreLine + f * (value - lower);
    const double yUpper = kCentreLine - f * std::abs(value - upper);
    if (!std::isfinite(yLower) || !std::isfinite(yUpper)) return std::nullopt;
    return BarEnds{keepNear(yLower), keepNear(yUpper)};
}

QImage newPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.setDotsPerMeterX(kDotsPerMetre72Dpi);
    picture.setDotsPerMeterY(kDotsPerMetre72Dpi);
    picture.fill(Qt::white);
    return picture;
}

// A picture of `width` x `height` layout pixels at `pixelRatio` device pixels each. The font
// sizes stay those of a 72-dpi surface in layout pixels; the painter scales them with the rest.
QImage newPicture(int width, int height, double pixelRatio) {
    if (!(pixelRatio > 1)) return newPicture(width, height);  // 1, or no number at all
    pixelRatio = std::min(pixelRatio, kHighestPixelRatio);
    const auto devicePixels = [pixelRatio](int pixels) {
        return static_cast<int>(std::ceil(pixels * pixelRatio));
    };
    QImage picture = newPicture(devicePixels(width), devicePixels(height));
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}

}  // namespace

std::optional<RunGraphLayout> runGraphLayout(const RunGraphData& data, int n, int method) {
    if (n < kFirstGraphStep) return std::nullopt;
    RunGraphLayout layout;
    const std::size_t stored =
        std::min({data.estimate.size(), data.lciarray.size(), data.uciarray.size()});
    const int last = std::min(n, static_cast<int>(stored) - 1);
    if (last < kFirstGraphStep) return layout;
    const auto at = [](int step) { return static_cast<std::size_t>(step); };

    // Step 4 fixes the scale. An estimate of 0 there (so a lower bound equal to it), or a
    // value that is no number, gives none.
    const double estimate4 = data.estimate[at(kFirstGraphStep)];
    const double lower4 = data.lciarray[at(kFirstGraphStep)];
    const double f = kScaleSpan / (estimate4 - lower4);
    if (std::isfinite(estimate4) && std::isfinite(lower4) && std::isfinite(f)) layout.scale = f;

    for (int i = kFirstGraphStep; i <= last; ++i) {
        const double x = columnOf(i);
        const double value = data.estimate[at(i)];
        GraphDot dot;
        dot.centre = QPointF(x, kCentreLine);
        if (std::isfinite(value)) {
            dot.label = QString::fromStdString(formatNumber(roundHalfAwayFromZero(value), "00"));
        }
        dot.labelOrigin = QPointF(x - kLabelIndent, kLabelBaseline);
        layout.dots.push_back(dot);
    }
    if (!layout.scale) return layout;

    for (int j = kFirstGraphStep; j <= last; ++j) {
        const auto ends =
            barEnds(f, data.estimate[at(j)], data.lciarray[at(j)], data.uciarray[at(j)]);
        if (!ends) continue;
        const double x = columnOf(j);
        layout.bars.emplace_back(x, kCentreLine, x, ends->lower);
        layout.bars.emplace_back(x, kUpperBarStart, x, ends->upper);
        layout.bars.emplace_back(x - kTickHalfWidth, ends->lower, x + kTickHalfWidth, ends->lower);
        layout.bars.emplace_back(x - kTickHalfWidth, ends->upper, x + kTickHalfWidth, ends->upper);
    }

    if (method < 1 || method > kMethodCount) return layout;
    const double latest = data.estimate[at(last)];
    const std::array<int, 3> levels = graphGuideSteps(method);
    for (std::size_t s = 0; s < levels.size(); ++s) {
        const Interval bounds = data.tables.interval(method, levels[s], latest);
        const auto ends = barEnds(f, latest, bounds.lower, bounds.upper);
        if (!ends) continue;
        const Rgb colour = stageColour(static_cast<int>(s) + 1);
        layout.guides.push_back({QLineF(0, ends->lower, kGraphWidth, ends->lower), colour});
        layout.guides.push_back({QLineF(0, ends->upper, kGraphWidth, ends->upper), colour});
    }
    return layout;
}

QImage paintRunGraph(const RunGraphLayout& layout, double pixelRatio) {
    QImage picture = newPicture(kGraphWidth, kGraphHeight, pixelRatio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // Lines one layout pixel wide, as a whole number of device pixels so that each line is
    // as thick as the others wherever it falls (1.5 device pixels would come out as 1 or 2).
    const double lineWidth =
        std::max(1.0, std::round(picture.devicePixelRatio())) / picture.devicePixelRatio();
    const QPen black(Qt::black, lineWidth);

    painter.setPen(black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, kGraphWidth - 1, kGraphHeight - 1));  // the full area

    QFont font;
    font.setPointSizeF(kLabelPoints);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    for (const GraphDot& dot : layout.dots) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double r = kDotDiameter / 2;
        painter.drawEllipse(
            QRectF(dot.centre.x() - r, dot.centre.y() - r, kDotDiameter, kDotDiameter));
        painter.setPen(black);
        if (!dot.label.isEmpty()) painter.drawText(dot.labelOrigin, dot.label);
    }

    painter.setPen(black);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : layout.bars)
        painter.drawLine(line);
    for (const GraphGuideLine& guide : layout.guides) {
        painter.setPen(QPen(toQColor(guide.colour), lineWidth));
        painter.drawLine(guide.line);
    }
    painter.end();
    return picture;
}

std::optional<QImage> drawRunGraph(const RunGraphData& data, int n, int method, double pixelRatio) {
    const auto layout = runGraphLayout(data, n, method);
    if (!layout) return std::nullopt;
    return paintRunGraph(*layout, pixelRatio);
}

std::optional<QImage> drawRunGraph(const PestRun& run, int n, int method, double pixelRatio) {
    return drawRunGraph(RunGraphData{run.estimate, run.lciarray, run.uciarray, run.tables}, n,
                        method, pixelRatio);
}

QImage newSplashBuffer(const QImage& splash) {
    QImage buffer = newPicture(kSplashBufferWidth, kSplashBufferHeight);
    if (!splash.isNull()) {
        QPainter painter(&buffer);
        painter.drawImage(0, 0, splash);
    }
    return buffer;
}

QImage newSplashBuffer() {
    return newSplashBuffer(splashPicture());
}

}  // namespace korvanel

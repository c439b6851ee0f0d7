#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "engine/guide_tables.h"
#include "run/progress_cue.h"

namespace korvanel {

class PestRun;

// The run graph: how the run converges, drawn into a picture that the canvas only shows.
//
// From step 4 on every step i has a column x = 12 (i - 2) (step 4 at x = 24) with a dot of
// diameter 6 on the centre line y = 99, the estimate rounded ("00") written above it at 8
// points, and its confidence interval as a vertical bar with end ticks. The scale f (pixels
// per percent of output) is fixed by step 4: its estimate minus its lower bound maps to 90
// pixels. The lower half of a bar runs down from the centre line; the upper half starts at
// y = 85 so the strip of the labels stays free. Last, three pairs of horizontal guide lines in
// red, yellow and green mark, at the same scale, the bounds that the run's method's guide
// tables give for the latest estimate at three fixed steps (engine/methods.h, graphGuideSteps).
// Steps from the 34th on lie right of the picture and are clipped; the guide lines always span
// the full width.
//
// When step 4 gives no finite scale (its estimate is 0, or any value is not a number) the
// picture shows the frame, the dots and their labels, without bars or guide lines.

inline constexpr int kGraphWidth = 378;
inline constexpr int kGraphHeight = 198;
inline constexpr int kSplashBufferWidth = 550;
inline constexpr int kSplashBufferHeight = 387;
// The first step the graph shows; before it the canvas keeps the splash.
inline constexpr int kFirstGraphStep = 4;

// The graph's inputs: the per-step arrays (position n holds step n) and the guide tables.
struct RunGraphData {
    std::span<const double> estimate;
    std::span<const double> lciarray;
    std::span<const double> uciarray;
    const GuideTables& tables;
};

// What a drawing pass draws, in picture coordinates, in drawing order: dots with their labels,
// then the bars (four lines per step: lower half, upper half, lower tick, upper tick), then
// the guide lines (lower then upper line of each level, red, yellow, green).
struct GraphDot {
    QPointF centre;
    QString label;        // empty when the estimate is not a number
    QPointF labelOrigin;  // start of the label's baseline
};
struct GraphGuideLine {
    QLineF line;
    Rgb colour;
};
struct RunGraphLayout {
    std::optional<double> scale;  // f; none when step 4 gives no finite scale
    std::vector<GraphDot> dots;
    std::vector<QLineF> bars;
    std::vector<GraphGuideLine> guides;
};

// The layout of the graph after step n of a run in `method` (1..4; 0 for none selected, which
// draws no guide lines). None for n < 4: the canvas keeps what it shows. Steps beyond the
// arrays are not drawn.
std::optional<RunGraphLayout> runGraphLayout(const RunGraphData& data, int n, int method);

// A new 378 x 198 picture with a white background, the black frame and the layout.
//
// `pixelRatio` is the screen's device pixel ratio (1.5 or 2 on a scaled desktop): the picture
// then has that many device pixels per pixel of the layout (378 x 198 stays its size in
// layout pixels) and everything, the labels' text above all, is drawn at the screen's own
// resolution rather than enlarged from 378 x 198 pixels. At 1 the picture is the same pixel
// for pixel as without the argument.
QImage paintRunGraph(const RunGraphLayout& layout, double pixelRatio = 1);

// The new graph picture after step n, or none for n < 4 (keep the splash), at `pixelRatio`.
std::optional<QImage> drawRunGraph(const RunGraphData& data, int n, int method,
                                   double pixelRatio = 1);
std::optional<QImage> drawRunGraph(const PestRun& run, int n, int method, double pixelRatio = 1);

// A new 550 x 387 picture buffer, white, with `splash` drawn at (0, 0) at its own size. The
// overload without argument uses the program's splash picture.
QImage newSplashBuffer(const QImage& splash);
QImage newSplashBuffer();

// The colour of an RGB triple, for pictures and labels.
inline QColor toQColor(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace korvanel

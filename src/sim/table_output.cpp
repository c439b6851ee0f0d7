/*
 * Turns a finished SimulationTable into four outputs: terminal text (printTable, which ends with
 * printSummary), a CSV of per-step rows plus one baseline row, a CSV of per-subject thresholds,
 * and an SVG plot. All four read the same table: the options for the heading, the method series
 * with their per-step rows, and the baseline. A series with a method number above 0 is one of ours
 * and gets coverage and stage columns; any other series is the literature's. The SVG scales its
 * error axis from step 4 on and cuts curves at the plot's top edge itself, through errorAxis and
 * visibleParts.
 */
#include "sim/table_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

#include "engine/methods.h"
#include "format/number_pattern.h"
#include "format/number_text.h"
#include "numeric/elementary.h"

namespace korvanel::sim {
namespace {

// Right-aligns text in a column of `width` characters. Longer text comes back unchanged, so an
// overlong value widens its row instead of being cut.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A stage step of 0 or less means the stage was never reached and prints as "-". For example, {3,
// 0, 0} gives "3, -, -".
std::string stageStepsText(const std::array<int, 3>& steps) {
    std::string text;
    for (int step : steps) {
        if (!text.empty()) text += ", ";
        text += step > 0 ? std::to_string(step) : "-";
    }
    return text;
}

// Reached only for populations that are not the model (see printHeading). Every shape other than
// Uniform is written as a normal distribution clipped to the range.
std::string populationText(const Population& p) {
    const std::string range = numberText(p.lowest) + "-" + numberText(p.highest);
    if (p.shape == Population::Shape::Uniform) return "uniform in " + range;
    return "normal, mean " + numberText(p.mean) + ", SD " + numberText(p.sd) + ", clipped to " +
           range;
}

// When low equals high the spread is fixed and prints as one number; otherwise it prints as a
// uniform range.
std::string spreadText(const SimulateOptions& o) {
    if (o.spreadLow == o.spreadHigh) return numberText(o.spreadLow);
    return "uniform in " + numberText(o.spreadLow) + "-" + numberText(o.spreadHigh);
}

// The canvas size in pixels. The plot area spans kLeft..kRight and kTop..kBottom, and SVG y grows
// downward, so a larger error sits higher and a y below kTop lies above the plot.
constexpr int kWidth = 900;
constexpr int kHeight = 540;
constexpr double kLeft = 70;
constexpr double kRight = 690;  // the legend lies to the right
constexpr double kTop = 50;
constexpr double kBottom = 480;
constexpr const char* kBaselineColour = "#555555";
constexpr const char* kLiteratureColour = "#ff7f0e";
// The error axis ends here at most; larger errors leave the plot at its top.
constexpr double kLargestErrorAxis = 1e20;

bool isModel(const SimulateOptions& o) {
    return o.population.shape == Population::Shape::MepModel;
}

// A method number above 0 names one of our methods. Anything else is the literature series.
std::string seriesName(const MethodTable& method) {
    return method.method > 0 ? std::to_string(method.method) : kLiteratureName;
}

// The colour comes from the method's row. A number with no row, such as the literature series,
// gets the fixed literature colour.
const char* seriesColour(const MethodTable& method) {
    const Method* row = methodRow(method.method);
    return row ? row->plotColour : kLiteratureColour;
}

// On the model population the heading reports the acceptance rate and five threshold percentiles
// from table.population. Otherwise it describes the population and the spread from the options
// alone.
void printHeading(const SimulationTable& table, std::ostream& out) {
    const SimulateOptions& o = table.options;
    out << "korvanel-sim simulate: " << o.subjects << " subjects, " << o.steps << " steps, seed "
        << o.seed << "\n";
    if (isModel(o)) {
        const PopulationRow& p = table.population;
        out << "Subjects: the statistical model of motor-evoked potentials (2019), its population "
               "as in the 2023 comparison; an MEP is 50 uV or more\n";
        out << "Accepted " << o.subjects << " of " << p.candidates << " candidates ("
            << formatNumber(p.acceptance, "0.000") << ")\n";
        out << "True thresholds (% of output): 5th percentile "
            << formatNumber(p.thresholdPercentiles[0], "0.00") << ", 25th "
            << formatNumber(p.thresholdPercentiles[1], "0.00") << ", median "
            << formatNumber(p.thresholdPercentiles[2], "0.00") << ", 75th "
            << formatNumber(p.thresholdPercentiles[3], "0.00") << ", 95th "
            << formatNumber(p.thresholdPercentiles[4], "0.00") << "\n";
        out << "Our methods assume a spread of " << numberText(kRunSpread)
            << " % of the threshold\n";
    } else {
        out << "True thresholds (% of output): " << populationText(o.population) << "\n";
        out << "True spread (% of the threshold): " << spreadText(o) << "; the model assumes "
            << numberText(kRunSpread) << "\n";
    }
    out << "Operator: miss rate " << numberText(o.missRate) << ", false-MEP rate "
        << numberText(o.falseMepRate) << "\n";
    out << "Raw estimate of methods 3 and 4: SD " << numberText(o.rawErrorPercent)
        << " % of the true threshold, rounded to a whole percent\n";
}

// Every SVG coordinate is written with one decimal.
std::string coordinate(double v) {
    return formatNumber(v, "0.0");
}

// A round upper end for the error axis and its tick spacing.
std::pair<double, double> errorAxis(double highest) {
    // The negated test also catches NaN and gives a default axis of 0..1 with ticks of 0.2.
    if (!(highest > 0)) return {1, 0.2};
    // Picks the first tick size that fits the highest error in at most 10 ticks. For example,
    // highest 7.3: 7.3/0.2 = 36.5 and 7.3/0.5 = 14.6 are too many, 7.3/1 = 7.3 fits, so the axis
    // ends at 8 with ticks of 1.
    for (double tick : {0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0}) {
        if (highest / tick <= 10) return {std::ceil(highest / tick) * tick, tick};
    }
    // Errors above the cap are not fitted. Their curves leave the plot at its top and are cut
    // there by visibleParts.
    if (highest > kLargestErrorAxis) return {kLargestErrorAxis, kLargestErrorAxis / 10};
    // Past 500 per tick, the tick comes from numeric::powerOfTenAtLeast of a tenth of the highest
    // error, and the upper end is rounded up to a whole number of ticks.
    const double tick = numeric::powerOfTenAtLeast(highest / 10);
    return {std::ceil(highest / tick) * tick, tick};
}

struct Point {
    double x = 0;
    double y = 0;
};

// The parts of a curve that lie below the top of the plot, cut exactly at the top edge, so
// early steps far off the scale leave the plot at its top (drawn without relying on the
// viewer's clipping).
std::vector<std::vector<Point>> visibleParts(const std::vector<Point>& points) {
    std::vector<std::vector<Point>> parts;
    std::vector<Point> part;
    // Interpolates the point where a segment crosses y = kTop. It is called only when exactly one
    // end is inside, so a.y never equals b.y and the division is defined.
    auto edge = [](const Point& a, const Point& b) {
        const double t = (kTop - a.y) / (b.y - a.y);
        return Point{a.x + t * (b.x - a.x), kTop};
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // Inside means at or below the top edge in screen terms, because y grows downward.
        const bool inside = p.y >= kTop;
        // The first point opens a part only if it is inside. With no previous point there is
        // nothing to interpolate.
        if (i == 0) {
            if (inside) part.push_back(p);
            continue;
        }
        const Point& q = points[i - 1];
        const bool wasInside = q.y >= kTop;
        if (inside && wasInside) {
            part.push_back(p);
        } else if (wasInside) {
            part.push_back(edge(q, p));
            parts.push_back(part);
            part.clear();
        } else if (inside) {
            // Re-entering starts a fresh part at the crossing point. Segments with both ends
            // outside are dropped. For example, with kTop 50, y values 30, 60, 80 give one part:
            // the crossing at 50, then 60, then 80.
            part = {edge(q, p), p};
        }
    }
    // Only the last, still open part is checked. A part of one point (only the first point inside)
    // draws no line, so it is dropped.
    if (part.size() >= 2) parts.push_back(part);
    return parts;
}

}  // namespace

// Writes the heading, then one block per series in table order, then the baseline, then the
// summary.
void printTable(const SimulationTable& table, std::ostream& out) {
    printHeading(table, out);
    for (const MethodTable& method : table.methods) {
        const bool ours = method.method > 0;
        if (ours) {
            out << "\nMethod " << method.method << ": " << methodCaption(method.method) << "\n";
            out << "Stages 1, 2, 3 reached at steps " << stageStepsText(method.stageSteps) << "\n";
            out << "step  median|err|%  p90|err|%  within5%  coverage  stage  bias%\n";
        } else {
            out << "\nLiterature (" << kLiteratureName
                << "): one-parameter maximum likelihood, spread 7 %, candidates 0.2 to 130 in "
                   "steps of 0.2, two pseudo-answers, continuous outputs\n";
            // The literature block has no coverage or stage columns; the row loop below leaves
            // them out to match.
            out << "step  median|err|%  p90|err|%  within5%  bias%\n";
        }
        for (const StepRow& row : method.rows) {
            out << padded(std::to_string(row.step), 4) << "  "
                << padded(formatNumber(row.medianError, "0.00"), 12) << "  "
                << padded(formatNumber(row.p90Error, "0.00"), 9) << "  "
                << padded(formatNumber(row.within5, "0.000"), 8) << "  ";
            if (ours) {
                out << padded(formatNumber(row.coverage, "0.000"), 8) << "  "
                    << padded(std::to_string(row.stage), 5) << "  ";
            }
            out << padded(formatNumber(row.medianSignedError, "0.00"), 5) << "\n";
        }
    }
    const BaselineRow& b = table.baseline;
    out << "\nBaseline (rf): relative frequency (5 MEPs in at most 10 pulses, 1 % steps down from "
        << numberText(table.options.rfStartPercent) << " % above the true threshold)\n";
    out << "pulses: mean " << formatNumber(b.meanPulses, "0.00") << ", median "
        << numberText(b.medianPulses) << ", p90 " << formatNumber(b.p90Pulses, "0") << "\n";
    out << "|error| %: median " << formatNumber(b.medianError, "0.00") << ", p90 "
        << formatNumber(b.p90Error, "0.00") << "; within 5 %: " << formatNumber(b.within5, "0.000")
        << "; bias % " << formatNumber(b.medianSignedError, "0.00") << "\n";
    printSummary(table, out);
}

// Writes one line per series, with the error figures at each count in kSummaryPulses, then one
// line for the baseline.
void printSummary(const SimulationTable& table, std::ostream& out) {
    out << "\nSummary: |error| in % of the true threshold after n pulses: median / 90th "
           "percentile / share within 5 %\n";
    out << padded("method", 13);
    for (int pulses : kSummaryPulses)
        out << padded(std::to_string(pulses) + " pulses", 21);
    out << "\n";
    for (const MethodTable& method : table.methods) {
        out << padded(seriesName(method), 13);
        for (int pulses : kSummaryPulses) {
            // Takes the row at index pulses − 1, treating row i as step i + 1. A series with fewer
            // rows, such as one with 30 rows asked for 50 pulses, prints "-".
            const auto at = static_cast<std::size_t>(pulses) - 1;
            if (at >= method.rows.size()) {
                out << padded("-", 21);
                continue;
            }
            const StepRow& row = method.rows[at];
            out << padded(formatNumber(row.medianError, "0.00") + " / " +
                              formatNumber(row.p90Error, "0.00") + " / " +
                              formatNumber(row.within5, "0.000"),
                          21);
        }
        out << "\n";
    }
    const BaselineRow& b = table.baseline;
    // The baseline stops after its own number of pulses, so it gets one cell followed by its pulse
    // counts instead of the per-count columns.
    out << padded("rf", 13) << "  " << formatNumber(b.medianError, "0.00") << " / "
        << formatNumber(b.p90Error, "0.00") << " / " << formatNumber(b.within5, "0.000")
        << " after a median of " << numberText(b.medianPulses) << " pulses (90th percentile "
        << formatNumber(b.p90Pulses, "0") << ")\n";
}

std::string csvText(const SimulationTable& table) {
    const bool model = isModel(table.options);
    std::ostringstream out;
    // The classic locale keeps numbers written directly with << (step numbers, stages) free of
    // digit grouping and local decimal marks.
    out.imbue(std::locale::classic());
    out << "method,step,median_abs_error_pct,p90_abs_error_pct,within_5pct,coverage,stage,"
           "median_pulses,p90_pulses,mean_pulses"
        << (model ? ",median_error_pct" : "") << "\n";
    for (const MethodTable& method : table.methods) {
        const bool ours = method.method > 0;
        for (const StepRow& row : method.rows) {
            out << seriesName(method) << ',' << row.step << ','
                << formatNumber(row.medianError, "0.0000") << ','
                << formatNumber(row.p90Error, "0.0000") << ','
                << formatNumber(row.within5, "0.0000") << ','
                << (ours ? formatNumber(row.coverage, "0.0000") : "") << ','
                << (ours ? std::to_string(row.stage) : "") << ',' << row.step << ',' << row.step
                << ',' << row.step;
            if (model) out << ',' << formatNumber(row.medianSignedError, "0.0000");
            out << '\n';
        }
    }
    const BaselineRow& b = table.baseline;
    // The baseline row leaves the step, coverage and stage columns empty and fills the pulse
    // columns with its own pulse statistics.
    out << "rf,," << formatNumber(b.medianError, "0.0000") << ','
        << formatNumber(b.p90Error, "0.0000") << ',' << formatNumber(b.within5, "0.0000") << ",,,"
        << formatNumber(b.medianPulses, "0.0000") << ',' << formatNumber(b.p90Pulses, "0.0000")
        << ',' << formatNumber(b.meanPulses, "0.0000");
    if (model) out << ',' << formatNumber(b.medianSignedError, "0.0000");
    out << '\n';
    return out.str();
}

std::string subjectsCsvText(const SimulationTable& table) {
    const bool model = isModel(table.options);
    std::string text = "subject,threshold_pct,start_output_pct\n";
    // Subjects are numbered from 0. On the model population startOutputs is indexed alongside
    // thresholds, so it needs at least as many entries.
    for (std::size_t i = 0; i < table.thresholds.size(); ++i) {
        text += std::to_string(i);
        text += ',';
        text += numberText(table.thresholds[i]);
        text += ',';
        if (model) text += numberText(table.startOutputs[i]);
        text += '\n';
    }
    return text;
}

std::string svgText(const SimulationTable& table) {
    // The longest series sets the step axis. The minimum of 1 covers a table with no rows.
    int steps = 1;
    for (const MethodTable& method : table.methods)
        steps = std::max(steps, static_cast<int>(method.rows.size()));
    // Steps before min(4, steps) are left out of the axis scale, so huge early errors do not
    // flatten the later curves. The baseline's 90th percentile always counts.
    const int firstScaledStep = std::min(4, steps);  // earlier steps may run off the top
    double highest = table.baseline.p90Error;
    for (const MethodTable& method : table.methods) {
        for (const StepRow& row : method.rows) {
            if (row.step >= firstScaledStep) highest = std::max(highest, row.p90Error);
        }
    }
    const auto [top, tick] = errorAxis(highest);
    // lastStep is at least 2, so xOf never divides by zero. For example, with 51 steps, step 26
    // maps to 70 + 25/50 × 620 = 380.
    const double lastStep = std::max(steps, 2);
    auto xOf = [&](double step) { return kLeft + (step - 1) / (lastStep - 1) * (kRight - kLeft); };
    // Maps an error of 0 to kBottom and an error of `top` to kTop. Larger errors land above kTop,
    // which visibleParts cuts away.
    auto yOf = [&](double error) { return kBottom - error / top * (kBottom - kTop); };

    std::ostringstream svg;
    svg.imbue(std::locale::classic());
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kLeft << "\" y=\"28\" font-size=\"15\">Absolute error of the estimate, "
        << table.options.subjects << " virtual subjects (seed " << table.options.seed
        << ")</text>\n";

    // Grid and axes.
    for (double y = 0; y <= top + tick / 2; y += tick) {
        // The loop's bound of top + tick/2 keeps the top grid line despite rounding in the
        // repeated additions. Labels are rounded to one decimal for the same reason.
        svg << "<line x1=\"" << kLeft << "\" y1=\"" << coordinate(yOf(y)) << "\" x2=\"" << kRight
            << "\" y2=\"" << coordinate(yOf(y)) << "\" stroke=\"#dddddd\"/>\n"
            << "<text x=\"" << kLeft - 8 << "\" y=\"" << coordinate(yOf(y) + 4)
            << "\" text-anchor=\"end\">" << numberText(std::round(y * 10) / 10) << "</text>\n";
    }
    // Chooses the spacing of labelled steps from the step count. Step 1 is always labelled.
    const int stepTick = steps <= 10 ? 1 : steps <= 60 ? 5 : 20;
    for (int step = 1; step <= steps; ++step) {
        if (step != 1 && step % stepTick != 0) continue;
        svg << "<line x1=\"" << coordinate(xOf(step)) << "\" y1=\"" << kBottom << "\" x2=\""
            << coordinate(xOf(step)) << "\" y2=\"" << kBottom + 5 << "\" stroke=\"black\"/>\n"
            << "<text x=\"" << coordinate(xOf(step)) << "\" y=\"" << kBottom + 20
            << "\" text-anchor=\"middle\">" << step << "</text>\n";
    }
    svg << "<polyline points=\"" << kLeft << ',' << kTop << ' ' << kLeft << ',' << kBottom << ' '
        << kRight << ',' << kBottom << "\" fill=\"none\" stroke=\"black\"/>\n"
        << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << kBottom + 45
        << "\" text-anchor=\"middle\">step (responses)</text>\n"
        << "<text transform=\"translate(20," << (kTop + kBottom) / 2
        << ") rotate(-90)\" text-anchor=\"middle\">|error| in % of the true threshold</text>\n";

    // The curves.
    svg << "<g fill=\"none\" stroke-width=\"2\">\n";
    const BaselineRow& b = table.baseline;
    // The baseline has no steps, so its median (solid) and 90th percentile (dashed) are drawn as
    // horizontal lines. `*dash` tests for the empty dash pattern.
    for (const auto& [value, dash] : {std::pair{b.medianError, ""}, std::pair{b.p90Error, "6,4"}}) {
        svg << "<line x1=\"" << kLeft << "\" y1=\"" << coordinate(yOf(value)) << "\" x2=\""
            << kRight << "\" y2=\"" << coordinate(yOf(value)) << "\" stroke=\"" << kBaselineColour
            << "\"" << (*dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") << "/>\n";
    }
    for (const MethodTable& method : table.methods) {
        const char* colour = seriesColour(method);
        // Each series gets a solid median curve and a dashed 90th-percentile curve. Each curve may
        // come out as several polylines when it leaves and re-enters the plot.
        for (bool median : {true, false}) {
            std::vector<Point> points;
            for (const StepRow& row : method.rows) {
                points.push_back({xOf(row.step), yOf(median ? row.medianError : row.p90Error)});
            }
            for (const std::vector<Point>& part : visibleParts(points)) {
                svg << "<polyline stroke=\"" << colour << "\""
                    << (median ? "" : " stroke-dasharray=\"6,4\"") << " points=\"";
                for (const Point& p : part)
                    svg << coordinate(p.x) << ',' << coordinate(p.y) << ' ';
                svg << "\"/>\n";
            }
        }
    }
    svg << "</g>\n";

    // Legend.
    double y = kTop + 10;
    // Each legend entry draws a sample line and its text at the current y, then moves y down 20
    // pixels.
    auto legendLine = [&](const char* colour, bool dashed, const std::string& text) {
        svg << "<line x1=\"" << kRight + 20 << "\" y1=\"" << y << "\" x2=\"" << kRight + 50
            << "\" y2=\"" << y << "\" stroke=\"" << colour << "\" stroke-width=\"2\""
            << (dashed ? " stroke-dasharray=\"6,4\"" : "") << "/>\n"
            << "<text x=\"" << kRight + 58 << "\" y=\"" << y + 4 << "\">" << text << "</text>\n";
        y += 20;
    };
    for (const MethodTable& method : table.methods) {
        legendLine(seriesColour(method), false,
                   method.method > 0 ? "method " + std::to_string(method.method)
                                     : std::string("literature ML"));
    }
    legendLine(kBaselineColour, false, "relative frequency");
    // The extra 10 pixels separate the series entries from the line-style key and, further down,
    // the baseline's pulse text.
    y += 10;
    legendLine("black", false, "median");
    legendLine("black", true, "90th percentile");
    y += 10;
    svg << "<text x=\"" << kRight + 20 << "\" y=\"" << y << "\">relative frequency: median</text>\n"
        << "<text x=\"" << kRight + 20 << "\" y=\"" << y + 16 << "\">" << numberText(b.medianPulses)
        << " pulses, p90 " << formatNumber(b.p90Pulses, "0") << "</text>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace korvanel::sim

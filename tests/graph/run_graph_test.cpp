/*
 * Tests the run graph. runGraphLayout turns a run's per-step estimate and interval arrays, the
 * step reached and the method into dots, bars and coloured guide lines. paintRunGraph renders such
 * a layout into a 378 by 198 image, and drawRunGraph does both, giving no picture before step 4.
 * Inputs are built by hand in Arrays from the method's GuideTables, and one worked example (method
 * 2, estimate 50) is traced to exact coordinates and pixels. The scale is set at step 4 as 90 /
 * (estimate - lower) and used for every later step. Further tests cover each method's guide
 * levels, clipping past the frame, unusable values and the splash buffer.
 */
#include <QtTest>

#include <array>
#include <cmath>
#include <limits>

#include "engine/guide_tables.h"
#include "engine/methods.h"
#include "graph/run_graph.h"
#include "run/pest_run.h"
#include "support/process_locale.h"

namespace korvanel {
namespace {

using Steps = std::array<double, PestRun::kMaxSteps + 1>;

// Per-step arrays filled by hand: estimate e at every step, each step's interval from the
// method's guide tables, as a run would store them.
struct Arrays {
    // Indexed by step number; fillRun writes from step 1 on, so slot 0 stays zero.
    Steps estimate{};
    Steps lciarray{};
    Steps uciarray{};
    void set(int step, double e, double lower, double upper) {
        const auto at = static_cast<std::size_t>(step);
        estimate[at] = e;
        lciarray[at] = lower;
        uciarray[at] = upper;
    }
    // Gives steps 1 to lastStep the same estimate e, each with the interval the tables give for
    // that method, step and estimate.
    void fillRun(const GuideTables& tables, int method, int lastStep, double e) {
        for (int n = 1; n <= lastStep; ++n) {
            const Interval iv = tables.interval(method, n, e);
            set(n, e, iv.lower, iv.upper);
        }
    }
    RunGraphData data(const GuideTables& tables) const {
        return {estimate, lciarray, uciarray, tables};
    }
};

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 220, 56);
const QColor kGreen(0, 255, 0);

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// QRect's right() and bottom() are the last pixels inside the area, hence the inclusive loops.
bool anyPixel(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) return true;
        }
    }
    return false;
}

// The row a horizontal line at y lands on, one pixel wide and not antialiased.
int rowOf(double y) {
    // Floor, so a line at y = 25.52 is checked on row 25.
    return static_cast<int>(std::floor(y));
}

}  // namespace

// Each private slot is a test function, run in declaration order. A slot with a matching _data
// slot runs once per row, and initTestCase runs before all of them.
class RunGraphTest : public QObject {
    Q_OBJECT

private:
    // One set of tables shared by every test, passed both to Arrays and to the layout calls.
    GuideTables tables;

    // The worked example: method 2, estimate 50 after step 4.
    Arrays workedExample() const {
        Arrays a;
        a.fillRun(tables, 2, 4, 50);
        return a;
    }

private slots:
    void initTestCase() { KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE(); }

    void workedExampleUsesTheTablesStoredBounds() {
        const Arrays a = workedExample();
        // Step 4's bounds for estimate 50 under method 2. The layout numbers below follow from
        // them.
        QVERIFY(qAbs(a.lciarray[4] - 43.40565) < 1e-9);
        QVERIFY(qAbs(a.uciarray[4] - 55.3837) < 1e-9);
    }

    void noNewPictureBeforeStepFour_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("before the first answer") << 0;
        QTest::newRow("step 1") << 1;
        QTest::newRow("step 2") << 2;
        QTest::newRow("step 3") << 3;
    }
    void noNewPictureBeforeStepFour() {
        QFETCH(int, n);
        const Arrays a = workedExample();
        // Steps 0 to 3 give neither a layout nor a picture.
        QVERIFY(!runGraphLayout(a.data(tables), n, 2));
        QVERIFY(!drawRunGraph(a.data(tables), n, 2));
    }

    void workedExampleLayout() {
        const Arrays a = workedExample();
        const auto layout = runGraphLayout(a.data(tables), 4, 2);
        QVERIFY(layout);
        QVERIFY(layout->scale);
        // 90 / (50 - 43.40565) = 90 / 6.59435, about 13.648 pixels per unit.
        QVERIFY(qAbs(*layout->scale - 13.648) < 0.001);

        QCOMPARE(layout->dots.size(), std::size_t{1});
        // Step i's column is at x = 12 * (i - 2), so step 4 sits at 24 on the centre line y = 99.
        QCOMPARE(layout->dots[0].centre, QPointF(24, 99));
        QCOMPARE(layout->dots[0].label, QString("50"));
        QCOMPARE(layout->dots[0].labelOrigin, QPointF(19, 95));

        // Four lines per step, in the order lower half, upper half, lower tick, upper tick.
        QCOMPARE(layout->bars.size(), std::size_t{4});
        const QLineF lowerHalf = layout->bars[0];
        const QLineF upperHalf = layout->bars[1];
        QCOMPARE(lowerHalf.p1(), QPointF(24, 99));
        QCOMPARE(lowerHalf.x2(), 24.0);
        // 99 + 13.648 * 6.59435 = 189. The scale is chosen so that step 4's lower half is exactly
        // 90 pixels long.
        QVERIFY(qAbs(lowerHalf.y2() - 189) < 1e-9);  // exactly 90 pixels long
        // The upper half starts at 85, above the label, not at the dot. Its end is 99 - 13.648 *
        // 5.3837, about 99 - 73.48 = 25.52.
        QCOMPARE(upperHalf.p1(), QPointF(24, 85));
        QVERIFY(qAbs(upperHalf.y2() - 25.52) < 0.005);
        // Each tick runs 4 pixels across, from x 22 to 26, at the end of its half.
        QCOMPARE(layout->bars[2].p1().x(), 22.0);  // lower tick
        QCOMPARE(layout->bars[2].p2().x(), 26.0);
        QCOMPARE(layout->bars[2].y1(), lowerHalf.y2());
        QCOMPARE(layout->bars[3].y1(), upperHalf.y2());  // upper tick

        // Guides come in pairs, lower then upper, for red, yellow and green, and span x from 0 to
        // 378.
        const std::array<double, 6> expectedY = {140.09, 59.71, 133.04, 65.94, 122.49, 76.25};
        const std::array<Rgb, 6> expectedColour = {Rgb{255, 0, 0},    Rgb{255, 0, 0},
                                                   Rgb{255, 220, 56}, Rgb{255, 220, 56},
                                                   Rgb{0, 255, 0},    Rgb{0, 255, 0}};
        QCOMPARE(layout->guides.size(), expectedY.size());
        for (std::size_t k = 0; k < expectedY.size(); ++k) {
            const QLineF line = layout->guides[k].line;
            QVERIFY2(qAbs(line.y1() - expectedY[k]) < 0.005, qPrintable(QString::number(k)));
            QCOMPARE(line.y2(), line.y1());
            QCOMPARE(line.x1(), 0.0);
            QCOMPARE(line.x2(), 378.0);
            QVERIFY(layout->guides[k].colour == expectedColour[k]);
        }
    }

    void workedExamplePixels() {
        const Arrays a = workedExample();
        const auto picture = drawRunGraph(a.data(tables), 4, 2);
        QVERIFY(picture);
        const QImage& p = *picture;
        QCOMPARE(p.size(), QSize(378, 198));
        QCOMPARE(p.depth(), 32);

        // The frame covers the full area.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(377, 0), QPoint(0, 197), QPoint(377, 197), QPoint(200, 0),
              QPoint(200, 197), QPoint(0, 30), QPoint(377, 30)}) {
            QCOMPARE(at(p, corner.x(), corner.y()), kBlack);
        }
        // White background; the centre line itself is not drawn.
        QCOMPARE(at(p, 200, 30), kWhite);
        QCOMPARE(at(p, 200, 99), kWhite);
        QCOMPARE(at(p, 1, 99), kWhite);

        // The dot: diameter 6 around x = 24 on the centre line.
        for (int x = 22; x <= 26; ++x)
            QCOMPARE(at(p, x, 99), kBlack);
        QCOMPARE(at(p, 19, 99), kWhite);
        QCOMPARE(at(p, 29, 99), kWhite);
        QCOMPARE(at(p, 24, 104), kBlack);  // the bar below the dot

        // The label "50" just above the dot, starting at x = 19.
        QVERIFY(anyPixel(p, QRect(19, 86, 12, 10), kBlack));
        QVERIFY(!anyPixel(p, QRect(32, 86, 40, 10), kBlack));

        // The guide lines cross the bar; everywhere else it is black.
        const QList<int> guideRows = {rowOf(140.09), rowOf(59.71),  rowOf(133.04),
                                      rowOf(65.94),  rowOf(122.49), rowOf(76.25)};

        // The lower half of the bar runs from 99 to 189, with its tick.
        for (int y = 100; y <= 189; ++y) {
            // Guide rows are skipped, because the guides are painted over the bar.
            if (guideRows.contains(y)) continue;
            QVERIFY2(at(p, 24, y) == kBlack, qPrintable(QString::number(y)));
        }
        // Row 191 lies below the bar's end at 189.
        QCOMPARE(at(p, 24, 191), kWhite);
        QCOMPARE(at(p, 22, 189), kBlack);
        QCOMPARE(at(p, 26, 189), kBlack);
        // The tick covers only x 22 to 26.
        QCOMPARE(at(p, 21, 189), kWhite);
        QCOMPARE(at(p, 27, 189), kWhite);

        // The upper half from 85 up to 25.52, with its tick; the red guide lines lie below
        // and above it at 140 and 59.
        for (int y = 25; y <= 85; ++y) {
            if (guideRows.contains(y)) continue;
            QVERIFY2(at(p, 24, y) == kBlack, qPrintable(QString::number(y)));
        }
        // Row 23 lies above the upper end 25.52, whose row is 25.
        QCOMPARE(at(p, 24, 23), kWhite);
        QCOMPARE(at(p, 22, rowOf(25.52)), kBlack);
        QCOMPARE(at(p, 26, rowOf(25.52)), kBlack);

        // Guide lines, drawn last over everything, the frame included, across the full width.
        const std::array<std::pair<double, QColor>, 6> guides = {{{140.09, kRed},
                                                                  {59.71, kRed},
                                                                  {133.04, kYellow},
                                                                  {65.94, kYellow},
                                                                  {122.49, kGreen},
                                                                  {76.25, kGreen}}};
        for (const auto& [y, colour] : guides) {
            // x 0 and 377 lie on the frame, so the guides must be painted after it.
            for (const int x : {0, 24, 200, 376, 377}) {
                QVERIFY2(at(p, x, rowOf(y)) == colour,
                         qPrintable(QString("guide at %1, x %2").arg(y).arg(x)));
            }
            // Each guide is one pixel high: the rows just above and below it stay white.
            QCOMPARE(at(p, 200, rowOf(y) - 1), kWhite);
            QCOMPARE(at(p, 200, rowOf(y) + 1), kWhite);
        }
    }

    // Each row gives the method and the steps whose table entries place the red, yellow and green
    // guides.
    void guideLevelsFollowTheMethod_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("yellow");
        QTest::addColumn<int>("green");
        QTest::newRow("method 1") << 1 << 11 << 16 << 31;
        QTest::newRow("method 2") << 2 << 12 << 16 << 30;
        QTest::newRow("method 3") << 3 << 10 << 15 << 29;
        QTest::newRow("method 4") << 4 << 9 << 14 << 28;
    }
    void guideLevelsFollowTheMethod() {
        QFETCH(int, method);
        QFETCH(int, red);
        QFETCH(int, yellow);
        QFETCH(int, green);
        Arrays a;
        a.fillRun(tables, method, 7, 40);
        // Step 7 gets a new estimate of 44 with its own interval. The guides follow this latest
        // estimate, while the scale still comes from step 4's estimate of 40.
        a.set(7, 44, tables.interval(method, 7, 44).lower, tables.interval(method, 7, 44).upper);
        const auto layout = runGraphLayout(a.data(tables), 7, method);
        QVERIFY(layout && layout->scale);
        const double f = *layout->scale;
        QCOMPARE(f, 90 / (40 - tables.interval(method, 4, 40).lower));
        const std::array<int, 3> levels = {red, yellow, green};
        QCOMPARE(layout->guides.size(), std::size_t{6});
        for (std::size_t s = 0; s < 3; ++s) {
            // The latest estimate, 44, with the table entries of the level's step.
            const double e = 44;
            const int k = levels[s];
            // The lower guide lies e * lre(k) * 0.0007 below the estimate, drawn f pixels per unit
            // below 99. The upper guide is placed the same way above, using hre(k).
            const double lowerY = 99 + f * (e - (1 - tables.lre(method, k) * 0.0007) * e);
            const double upperY = 99 - f * std::abs(e - (1 + tables.hre(method, k) * 0.0007) * e);
            QVERIFY(qAbs(layout->guides[2 * s].line.y1() - lowerY) < 1e-9);
            QVERIFY(qAbs(layout->guides[2 * s + 1].line.y1() - upperY) < 1e-9);
            // Stage s + 1 gives red, yellow and green in that order.
            QVERIFY(layout->guides[2 * s].colour == stageColour(static_cast<int>(s) + 1));
        }
        // The picture shows them in their colours.
        const QImage p = paintRunGraph(*layout);
        // x = 300 lies past every step's column (step 7 is at 60), so only guide colours show
        // there.
        QCOMPARE(at(p, 300, rowOf(layout->guides[0].line.y1())), kRed);
        QCOMPARE(at(p, 300, rowOf(layout->guides[3].line.y1())), kYellow);
        QCOMPARE(at(p, 300, rowOf(layout->guides[5].line.y1())), kGreen);
    }

    void noMethodDrawsNoGuideLines() {
        const Arrays a = workedExample();
        const auto layout = runGraphLayout(a.data(tables), 4, kNoMethod);
        QVERIFY(layout);
        QCOMPARE(layout->bars.size(), std::size_t{4});
        QVERIFY(layout->guides.empty());
    }

    void everyStepFromFourOnIsDrawnInItsColumn() {
        Arrays a;
        a.fillRun(tables, 2, 9, 50);
        // Step 6 gets estimate 47.5 with bounds 45 and 52.
        a.set(6, 47.5, 45, 52);
        const auto layout = runGraphLayout(a.data(tables), 9, 2);
        QVERIFY(layout);
        QCOMPARE(layout->dots.size(), std::size_t{6});
        // Six steps from 4 to 9, at four lines each.
        QCOMPARE(layout->bars.size(), std::size_t{24});
        for (int i = 4; i <= 9; ++i) {
            QCOMPARE(layout->dots[static_cast<std::size_t>(i - 4)].centre.x(), 12.0 * (i - 2));
        }
        QCOMPARE(layout->dots[2].label, QString("48"));  // 47.5 rounds half up
        // Step 6's bar at the scale of step 4: 2.5 percent below, 4.5 above.
        const double f = *layout->scale;
        // bars[8] is step 6's lower half, (6 - 4) * 4 = 8, drawn at step 4's scale f.
        QVERIFY(qAbs(layout->bars[8].y2() - (99 + 2.5 * f)) < 1e-9);
        QVERIFY(qAbs(layout->bars[9].y2() - (99 - 4.5 * f)) < 1e-9);
    }

    void shortUpperHalfRunsDownFromTheLabels() {
        Arrays a = workedExample();
        a.set(5, 50, 49, 50.5);  // 0.5 * 13.648 = 6.8 pixels: yU = 92.2
        const auto layout = runGraphLayout(a.data(tables), 5, 2);
        QVERIFY(layout);
        // Step 5's upper half: (5 - 4) * 4 + 1 = 5, at x = 12 * 3 = 36.
        const QLineF upper = layout->bars[5];
        QCOMPARE(upper.p1(), QPointF(36, 85));
        // Its end at 92.2 lies below its start at 85, so the half runs down from the label strip
        // instead of up.
        QVERIFY(upper.y2() > 85 && upper.y2() < 99);
    }

    void stepsPastTheThirtyThirdAreClipped() {
        Arrays a;
        a.fillRun(tables, 1, 40, 60);
        const auto layout = runGraphLayout(a.data(tables), 40, 1);
        QVERIFY(layout);
        // Steps 4 to 40 give 37 dots. dots[30] is step 34, at 12 * 32 = 384, past the right frame
        // at 377.
        QCOMPARE(layout->dots.size(), std::size_t{37});
        QCOMPARE(layout->dots[30].centre.x(), 384.0);  // step 34
        const QImage p = paintRunGraph(*layout);
        QCOMPARE(at(p, 372, 99), kBlack);  // step 33's dot, the last one inside
        QList<int> guideRows;
        for (const GraphGuideLine& g : layout->guides)
            guideRows << rowOf(g.line.y1());
        // Nothing of steps 34 on shows between step 33's dot and the frame, except the labels'
        // strip, where step 33's own label may reach; the guide lines do span the full width.
        for (int y = 1; y <= 196; ++y) {
            if (y >= 85 && y <= 96) continue;
            if (guideRows.contains(y)) {
                // On guide rows, x 376 shows a guide colour and x 0 is not the frame's black,
                // because the guides are painted over the frame.
                QVERIFY(at(p, 376, y) != kWhite && at(p, 376, y) != kBlack);
                QVERIFY(at(p, 0, y) != kBlack);
            } else {
                QVERIFY2(at(p, 376, y) == kWhite, qPrintable(QString::number(y)));
            }
        }
    }

    void stepsBeyondTheArraysAreNotRead() {
        Arrays a;
        a.fillRun(tables, 2, PestRun::kMaxSteps, 50);
        const auto layout = runGraphLayout(a.data(tables), 60, 2);
        QVERIFY(layout);
        // The step beyond the arrays is cut to kMaxSteps, so the dots cover steps 4 to kMaxSteps.
        QCOMPARE(layout->dots.size(), std::size_t{PestRun::kMaxSteps - 3});
    }

    // Each row makes 90 / (estimate - lower) unusable. Equal values, 0 and 0 or 37 and 37, divide
    // by zero, a NaN on either side gives NaN, and an infinite estimate gives a scale of 0.
    void withoutFiniteScaleOnlyFrameAndDots_data() {
        QTest::addColumn<double>("estimate4");
        QTest::addColumn<double>("lower4");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("estimate 0 at step 4") << 0.0 << 0.0;
        QTest::newRow("lower bound equals the estimate") << 37.0 << 37.0;
        QTest::newRow("estimate not a number") << nan << 40.0;
        QTest::newRow("lower bound not a number") << 50.0 << nan;
        QTest::newRow("infinite estimate") << inf << 40.0;
    }
    void withoutFiniteScaleOnlyFrameAndDots() {
        QFETCH(double, estimate4);
        QFETCH(double, lower4);
        Arrays a;
        a.fillRun(tables, 2, 6, 0);
        // All steps have estimate 0, and only step 4 takes the row's values. Its upper bound of 0
        // plays no part in the scale.
        a.set(4, estimate4, lower4, 0);
        const auto layout = runGraphLayout(a.data(tables), 6, 2);
        QVERIFY(layout);
        QVERIFY(!layout->scale);
        // Dots for steps 4, 5 and 6 are still laid out, but without a scale there are no bars and
        // no guides.
        QCOMPARE(layout->dots.size(), std::size_t{3});
        QVERIFY(layout->bars.empty());
        QVERIFY(layout->guides.empty());
        const QImage p = paintRunGraph(*layout);
        QCOMPARE(at(p, 0, 0), kBlack);
        QCOMPARE(at(p, 377, 197), kBlack);
        QCOMPARE(at(p, 24, 99), kBlack);
        // Step 6's dot, at 12 * 4 = 48.
        QCOMPARE(at(p, 48, 99), kBlack);
        QCOMPARE(at(p, 24, 150), kWhite);
        QVERIFY(!anyPixel(p, p.rect(), kRed));
        QVERIFY(!anyPixel(p, p.rect(), kGreen));
    }

    void unusableLaterValuesAreSkipped() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Arrays a;
        a.fillRun(tables, 2, 5, 50);
        // A NaN estimate at step 5 gives a dot with no label and no bars for that step.
        a.set(5, nan, 45, 55);
        const auto layout = runGraphLayout(a.data(tables), 5, 2);
        QVERIFY(layout && layout->scale);
        QCOMPARE(layout->dots.size(), std::size_t{2});
        QVERIFY(layout->dots[1].label.isEmpty());
        QCOMPARE(layout->bars.size(), std::size_t{4});  // step 4's bar only
        QVERIFY(layout->guides.empty());                // the latest estimate is unusable
        QCOMPARE(paintRunGraph(*layout).size(), QSize(378, 198));
    }

    void hugeScaleStaysPaintable() {
        Arrays a;
        a.fillRun(tables, 2, 5, 50);
        // A lower bound one double below 50 leaves a gap of about 7e-15, for a scale of about
        // 1.3e16 pixels per unit. The test requires every bar end to stay within 10000 pixels so
        // that painting still works.
        a.set(4, 50, std::nextafter(50.0, 0.0), 60);
        const auto layout = runGraphLayout(a.data(tables), 5, 2);
        QVERIFY(layout && layout->scale);
        for (const QLineF& line : layout->bars) {
            QVERIFY(std::abs(line.y2()) <= 10000 && std::abs(line.y1()) <= 10000);
        }
        const QImage p = paintRunGraph(*layout);
        // Step 4's lower half fills its column down past the bottom edge.
        QCOMPARE(at(p, 24, 150), kBlack);  // the bar of step 4 runs off the bottom
    }

    void drawsARealRun() {
        PestRun run;
        run.start(20, 80, kRunSpread);
        for (const int response : {0, 1, 0, 1, 1})
            QVERIFY(run.record(response, 2));
        const auto layout = runGraphLayout(
            RunGraphData{run.estimate, run.lciarray, run.uciarray, run.tables}, 5, 2);
        QVERIFY(layout && layout->scale);
        // The scale is again taken from the run's own step 4.
        QCOMPARE(*layout->scale, 90 / (run.estimate[4] - run.lciarray[4]));
        QCOMPARE(layout->dots[0].label, QString("55"));  // 54.64 after the fourth answer
        const auto picture = drawRunGraph(run, 5, 2);
        QVERIFY(picture);
        // Drawing straight from the run must give the very image painted from the layout.
        QCOMPARE(*picture, paintRunGraph(*layout));
        // Step 3 is before the first picture.
        QVERIFY(!drawRunGraph(run, 3, 2));
    }

    void splashBuffer() {
        const QImage buffer = newSplashBuffer();
        // The buffer is 550 by 387, larger than the 378 by 198 part the canvas shows.
        QCOMPARE(buffer.size(), QSize(550, 387));
        QCOMPARE(buffer.depth(), 32);
        // The part the canvas shows is the splash picture, not a blank.
        const QImage shown = buffer.copy(0, 0, 378, 198);
        QSet<QRgb> colours;
        int nonWhite = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                colours.insert(shown.pixel(x, y));
                if (shown.pixelColor(x, y) != kWhite) ++nonWhite;
            }
        }
        // More than half of the shown part is non-white and it has over 20 distinct colours, so a
        // blank or a flat fill would fail.
        QVERIFY(nonWhite > shown.width() * shown.height() / 2);
        QVERIFY(colours.size() > 20);
        QCOMPARE(at(buffer, 500, 300), kWhite);  // beyond the splash picture
    }

    void splashBufferDrawsTheGivenPictureAtTheOrigin() {
        // A flat 10 by 5 picture makes its edges easy to check: (9, 4) is its last pixel, while
        // (10, 4) and (9, 5) lie just outside.
        QImage splash(10, 5, QImage::Format_RGB32);
        splash.fill(QColor(10, 20, 30));
        const QImage buffer = newSplashBuffer(splash);
        QCOMPARE(at(buffer, 0, 0), QColor(10, 20, 30));
        QCOMPARE(at(buffer, 9, 4), QColor(10, 20, 30));
        QCOMPARE(at(buffer, 10, 4), kWhite);
        QCOMPARE(at(buffer, 9, 5), kWhite);
        // A null picture still gives a buffer, one with no black in it.
        const QImage blank = newSplashBuffer(QImage());
        QVERIFY(!anyPixel(blank, blank.rect(), kBlack));
    }
};

}  // namespace korvanel

// The .moc include below supplies the meta-object code for the Q_OBJECT class defined in this
// .cpp, which QtTest needs in order to find the private slots as test functions.
QTEST_MAIN(korvanel::RunGraphTest)
#include "run_graph_test.moc"

// The main window on a scaled desktop (QT_SCALE_FACTOR 1.5 and 2, set by CTest): the run graph
// is drawn at the screen's resolution, its labels rendered at that size rather than enlarged
// from a picture of 378 x 198 pixels, and the canvas shows it pixel for pixel.

#include <QtTest>

#include <cmath>

#include "display/window1.h"
#include "graph/run_graph.h"
#include "window1_driver.h"

namespace korvanel {
namespace {

// The scale the test runs at, as CTest sets it.
double scaleFromEnvironment() {
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1;
}

// Device pixels of `layoutPixels` at `ratio`.
int devicePixels(int layoutPixels, double ratio) {
    return static_cast<int>(std::ceil(layoutPixels * ratio));
}

// The strip of the labels of steps 4 and 5 (their baseline at y = 95, 8 pixels high), in
// device pixels.
QRect labelStrip(double ratio) {
    return QRect(devicePixels(15, ratio), devicePixels(85, ratio), devicePixels(30, ratio),
                 devicePixels(11, ratio));
}

int blackPixels(const QImage& image) {
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) ++black;
        }
    }
    return black;
}

// Whether every 2 x 2 block of the picture, from its top-left corner, is of one colour: what a
// picture enlarged twice from a bitmap looks like.
bool madeOfTwoByTwoBlocks(const QImage& image) {
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                image.pixel(x + 1, y + 1) != corner) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

class Window1ScaleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void graphIsDrawnAtTheScreensResolution() {
        const double ratio = scaleFromEnvironment();
        QVERIFY2(ratio > 1, "the test runs on a scaled desktop (QT_SCALE_FACTOR)");
        Window1& w = fixture_.window();
        QCOMPARE(w.devicePixelRatioF(), ratio);
        testing_support::startRun(w, 2);
        testing_support::answer(w, "nynyy");

        const QImage p = w.pictureBuffer().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(w.pictureBuffer().devicePixelRatio(), ratio);
        QCOMPARE(p.size(),
                 QSize(devicePixels(kGraphWidth, ratio), devicePixels(kGraphHeight, ratio)));
        QCOMPARE(w.pictureBuffer().deviceIndependentSize(), QSizeF(kGraphWidth, kGraphHeight));
        // The dot of step 4 sits at (24, 99) of the layout, in device pixels.
        QCOMPARE(qGray(p.pixel(devicePixels(24, ratio), devicePixels(99, ratio))), 0);

        // The canvas shows the picture pixel for pixel, at the size of its 378 x 198 area.
        const QImage shown = w.Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.devicePixelRatio(), ratio);
        QCOMPARE(shown.copy(QRect(QPoint(0, 0), p.size())), p);

        // The labels are rendered at this size: not the 1x picture enlarged.
        const QImage one =
            drawRunGraph(w.runSession().run(), 5, 2)->convertToFormat(QImage::Format_RGB32);
        QCOMPARE(one.devicePixelRatio(), 1.0);
        const QImage enlarged = one.scaled(p.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QRect strip = labelStrip(ratio);
        QVERIFY(blackPixels(p.copy(strip)) > 0);
        QVERIFY(p.copy(strip) != enlarged.copy(strip));
        if (ratio == 2) {
            QVERIFY(madeOfTwoByTwoBlocks(enlarged.copy(strip)));
            QVERIFY(!madeOfTwoByTwoBlocks(p.copy(strip)));
        }
    }

private:
    testing_support::MainWindowFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1ScaleTest)
#include "window1_scale_test.moc"

/*
 * Checks the program's built-in resources. Every named resource resolves to a ":/" path and a
 * "qrc:/" URL and opens non-empty. The icon renders with detail at three sizes. The two clips are
 * mono 16-bit PCM WAV files of plausible length and loudness, with header fields read by le at the
 * fixed offsets of a 44-byte header. The splash picture, rendered ahead on another thread, matches
 * one rendered on the GUI thread, has a fixed size and opaque corners, and is the same on every
 * call.
 */
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include <cstdint>

#include "ui/resources/resources.h"

namespace korvanel {
namespace {

// Reads `size` bytes starting at `at` as a little-endian number, folding from the last (most
// significant) byte down. For example, bytes 0x44 0xAC give 0xAC44 = 44100. The caller keeps at +
// size within the array.
std::uint32_t le(const QByteArray& bytes, int at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

}  // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    // The old splash name is a row of its own, so it must resolve and open as well.
    void namesResolve_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("click") << QString(kClickClip);
        QTest::newRow("bell") << QString(kBellClip);
        QTest::newRow("splash") << QString(kSplashPicture);
        QTest::newRow("splash, old name") << QString(kSplashPictureOldName);
        QTest::newRow("icon") << QString(kProgramIcon);
    }
    void namesResolve() {
        QFETCH(QString, name);
        QCOMPARE(resourcePath(name.toUtf8().constData()), ":/" + name);
        QCOMPARE(resourceUrl(name.toUtf8().constData()), "qrc:/" + name);
        QFile file(resourcePath(name.toUtf8().constData()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY(file.size() > 0);
    }

    void iconRendersAtEverySize() {
        const QIcon icon = programIcon();
        QVERIFY(!icon.isNull());
        for (const int side : {16, 48, 128}) {
            const QImage image = icon.pixmap(side, side).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            // Neither blank nor a single colour: the coil and the curve are drawn.
            QSet<QRgb> colours;
            // Samples every second pixel in both directions, 64 samples at 16 pixels; more than
            // three distinct colours are required.
            for (int y = 0; y < side; y += 2) {
                for (int x = 0; x < side; x += 2)
                    colours.insert(image.pixel(x, y));
            }
            QVERIFY2(colours.size() > 3, qPrintable(QString::number(side)));
        }
    }

    // Bounds on each clip's playing time, in seconds.
    void clipsArePlayableWaves_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("shortest");  // seconds
        QTest::addColumn<double>("longest");
        QTest::newRow("click: a short tick") << QString(kClickClip) << 0.005 << 0.1;
        QTest::newRow("bell: rings for a while") << QString(kBellClip) << 0.5 << 3.0;
    }
    void clipsArePlayableWaves() {
        QFETCH(QString, name);
        QFETCH(double, shortest);
        QFETCH(double, longest);
        QFile file(resourcePath(name.toUtf8().constData()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // The header takes the first 44 bytes, so at least one data byte must follow.
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // The RIFF size counts every byte after the first 8.
        QCOMPARE(le(wav, 4, 4), static_cast<std::uint32_t>(wav.size() - 8));
        QCOMPARE(le(wav, 20, 2), 1u);   // PCM
        QCOMPARE(le(wav, 22, 2), 1u);   // mono
        QCOMPARE(le(wav, 34, 2), 16u);  // 16-bit
        const std::uint32_t rate = le(wav, 24, 4);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        const std::uint32_t dataBytes = le(wav, 40, 4);
        QCOMPARE(dataBytes, static_cast<std::uint32_t>(wav.size() - 44));
        // Data bytes / 2 bytes per mono 16-bit sample / sample rate: for example, 8820 bytes at
        // 44100 Hz give 0.1 s, the click's upper bound.
        const double seconds = dataBytes / 2.0 / rate;
        QVERIFY2(seconds >= shortest && seconds <= longest, qPrintable(QString::number(seconds)));
        // Not silence, not clipped all the way.
        int loudest = 0;
        // Steps two bytes at a time from the data start; the at + 1 test leaves out a trailing odd
        // byte.
        for (int at = 44; at + 1 < wav.size(); at += 2) {
            // The cast turns values above 32767 negative, for example 0xFFFF into -1, before
            // taking the magnitude.
            const auto sample = static_cast<std::int16_t>(le(wav, at, 2));
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        // Above 8000 rules out silence; below 32767 rules out a sample at full scale (and -32768,
        // whose magnitude is 32768).
        QVERIFY(loudest > 8000);
        QVERIFY(loudest < 32767);
    }

    // Rendered on a thread of its own while the window is built, the picture has the same
    // pixels as one rendered here, on the GUI thread, from the same source.
    void splashPictureRenderedAheadIsTheSame() {
        // The first test to ask for the picture: it is rendered on the thread.
        startRenderingPictures();
        // A second call is made as well; the comparison below must still hold.
        startRenderingPictures();  // once only
        const QImage ahead = splashPicture();
        // The reference is rendered with the same choices: default size, premultiplied ARGB, a
        // transparent start and antialiasing. Any difference in these would change pixels.
        QSvgRenderer renderer(resourcePath(kSplashPicture));
        QVERIFY(renderer.isValid());
        QImage here(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        here.fill(Qt::transparent);
        QPainter painter(&here);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // QImage equality compares format and every pixel.
        QCOMPARE(ahead, here);
    }

    void splashPictureIsRenderedAtTheGraphSize() {
        const QImage splash = splashPicture();
        QCOMPARE(splash.size(), QSize(378, 198));
        // A picture, not an empty canvas: opaque, with many colours.
        QSet<QRgb> colours;
        // Samples every third pixel; more than 20 distinct colours are required.
        for (int y = 0; y < splash.height(); y += 3) {
            for (int x = 0; x < splash.width(); x += 3)
                colours.insert(splash.pixel(x, y));
        }
        QVERIFY(colours.size() > 20);
        QCOMPARE(qAlpha(splash.pixel(0, 0)), 255);
        // (377, 197) is the last pixel of the 378 × 198 picture, so both opposite corners must be
        // fully opaque.
        QCOMPARE(qAlpha(splash.pixel(377, 197)), 255);
        // A later call must give the same image.
        QCOMPARE(splashPicture(), splash);  // kept, the same every time
    }
};

}  // namespace korvanel

QTEST_MAIN(korvanel::ResourcesTest)
#include "resources_test.moc"

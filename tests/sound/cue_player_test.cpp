#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QtTest>

#include <vector>

#include "run/progress_cue.h"
#include "sound/cue_player.h"
#include "sound/sound_output.h"
#include "support/recording_clips.h"
#include "support/warnings.h"
#include "ui/resources/resources.h"

namespace korvanel {

using testing_support::Recorder;
using testing_support::recordingLoader;

class CuePlayerTest : public QObject {
    Q_OBJECT

private slots:
    void clickPlaysAtTheVolumeOfEachCall() {
        Recorder recorder;
        CuePlayer cues(recordingLoader(recorder));
        QVERIFY(recorder.loads.empty());  // nothing is loaded before it is needed
        cues.playClick(85);
        cues.playClick(0);
        cues.playClick(40);
        QCOMPARE(recorder.volumes[kClickClip], (std::vector<int>{85, 0, 40}));
        QCOMPARE(recorder.loads, std::vector<QString>{kClickClip});  // loaded once, kept
        QVERIFY(recorder.volumes[kBellClip].empty());
    }

    void bellPlaysAtTheBellVolumeOfEachCall() {
        Recorder recorder;
        CuePlayer cues(recordingLoader(recorder));
        cues.playBell(85);
        cues.playClick(30);
        cues.playBell(20);
        QCOMPARE(recorder.volumes[kBellClip], (std::vector<int>{85, 20}));
        QCOMPARE(recorder.volumes[kClickClip], std::vector<int>{30});
        QCOMPARE(recorder.loads, (std::vector<QString>{kBellClip, kClickClip}));
    }

    // Prepared once the window shows: both clips are loaded then, once, and the first click
    // and bell play without loading anything; a clip that cannot be loaded is not tried again.
    void prepareLoadsBothClipsOnce() {
        Recorder recorder;
        recorder.unloadable << QString::fromUtf8(kBellClip);
        CuePlayer cues(recordingLoader(recorder));
        cues.prepare();
        QCOMPARE(recorder.loads, (std::vector<QString>{kClickClip, kBellClip}));
        cues.prepare();
        cues.playClick(70);
        cues.playBell(60);
        QCOMPARE(recorder.loads, (std::vector<QString>{kClickClip, kBellClip}));
        QCOMPARE(recorder.volumes[kClickClip], std::vector<int>{70});
        QVERIFY(recorder.volumes[kBellClip].empty());
    }

    void ringBellsRingsOncePerStageFirstReached_data() {
        QTest::addColumn<bool>("stage1");
        QTest::addColumn<bool>("stage2");
        QTest::addColumn<bool>("stage3");
        QTest::addColumn<int>("bells");
        QTest::newRow("no stage") << false << false << false << 0;
        QTest::newRow("stage 2") << false << true << false << 1;
        QTest::newRow("all three at once") << true << true << true << 3;
    }
    void ringBellsRingsOncePerStageFirstReached() {
        QFETCH(bool, stage1);
        QFETCH(bool, stage2);
        QFETCH(bool, stage3);
        QFETCH(int, bells);
        Recorder recorder;
        CuePlayer cues(recordingLoader(recorder));
        ProgressCue cue;
        cue.bellsToRing = {stage1, stage2, stage3};
        cues.ringBells(cue, 66);
        QCOMPARE(recorder.bellsSoFar(), bells);
        if (bells > 0) QCOMPARE(recorder.volumes[kBellClip].back(), 66);
    }

    // A whole run: bells at the steps that first reach a stage, none after that, and again in
    // the next run after Reset.
    void bellsOfARun_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<std::vector<int>>("bellSteps");
        QTest::newRow("method 1") << 1 << std::vector<int>{12, 17, 31};
        QTest::newRow("method 2") << 2 << std::vector<int>{12, 16, 30};
        QTest::newRow("method 3") << 3 << std::vector<int>{10, 15, 29};
        QTest::newRow("method 4") << 4 << std::vector<int>{9, 14, 28};
    }
    void bellsOfARun() {
        QFETCH(int, method);
        QFETCH(std::vector<int>, bellSteps);
        Recorder recorder;
        CuePlayer cues(recordingLoader(recorder));
        std::array<bool, 3> rung{};
        for (int run = 0; run < 2; ++run) {
            rung = {};  // Reset
            std::vector<int> rangAt;
            for (int step = 1; step <= 45; ++step) {
                const int before = recorder.bellsSoFar();
                cues.ringBells(progressCue(method, step, rung), 70);
                if (recorder.bellsSoFar() > before) rangAt.push_back(step);
                QVERIFY(recorder.bellsSoFar() - before <= 1);
            }
            QCOMPARE(rangAt, bellSteps);
        }
        QCOMPARE(recorder.loads, std::vector<QString>{kBellClip});
    }

    void aClipThatCannotLoadStaysSilent() {
        Recorder recorder;
        recorder.unloadable << kBellClip;
        CuePlayer cues(recordingLoader(recorder));
        cues.playBell(85);
        cues.playBell(85);
        cues.playClick(50);
        QVERIFY(recorder.volumes[kBellClip].empty());
        QCOMPARE(recorder.volumes[kClickClip], std::vector<int>{50});  // the other still plays
        // The failed clip is tried once, not at every bell.
        QCOMPARE(recorder.loads, (std::vector<QString>{kBellClip, kClickClip}));
    }

    // An empty loader is never called (calling it would throw).
    void withoutALoaderEverythingIsSilent() {
        CuePlayer cues(SoundClipLoader{});
        QVERIFY_THROWS_NO_EXCEPTION(cues.playClick(85));
        QVERIFY_THROWS_NO_EXCEPTION(cues.playBell(85));
        QVERIFY_THROWS_NO_EXCEPTION(cues.ringBells(ProgressCue{{true, true, true}, 3}, 85));
    }

    void amplitudeFollowsTheSlider() {
        QCOMPARE(clipAmplitude(0), 0.0f);
        QCOMPARE(clipAmplitude(100), 1.0f);
        QCOMPARE(clipAmplitude(-5), 0.0f);
        QCOMPARE(clipAmplitude(150), 1.0f);
        float previous = 0;
        for (int volume = 1; volume <= 100; ++volume) {
            QVERIFY(clipAmplitude(volume) > previous);
            previous = clipAmplitude(volume);
        }
    }

    // The loader plays each cue's clip from the bundled wave of that name, with or without a
    // sound card; it gives a clip only where there is an audio output to play it on.
    void programLoaderFindsTheBundledClips() {
        SoundOutput output(QStringList{QStringLiteral(KORVANEL_TEST_MODULES_DIR)});
        QVERIFY(!bundledClipUrl("no-such-clip.wav"));
        QVERIFY(!output.loadClip("no-such-clip.wav"));
        QVERIFY(output.tried());
        QVERIFY2(!output.problem(), qPrintable(output.problem().value_or(QString())));
        const bool hasOutput = !QMediaDevices::audioOutputs().isEmpty();
        for (const char* name : {kClickClip, kBellClip}) {
            const std::optional<QUrl> url = bundledClipUrl(name);
            QVERIFY2(url, name);
            QCOMPARE(url->scheme(), QStringLiteral("qrc"));
            QFile wave(QLatin1Char(':') + url->path());
            QVERIFY2(wave.open(QIODevice::ReadOnly), qPrintable(url->toString()));
            QCOMPARE(wave.read(4), QByteArray("RIFF"));
            auto clip = output.loadClip(name);
            QCOMPARE(static_cast<bool>(clip), hasOutput);
        }
    }

    // With or without a sound card: playing starts the clips and returns, and neither the
    // playing nor the decoding behind it has anything to complain about.
    void programPlayerNeverBlocksOrFails() {
        testing_support::failOnAnyWarning();
        SoundOutput output(QStringList{QStringLiteral(KORVANEL_TEST_MODULES_DIR)});
        CuePlayer cues([&output](const QString& name) { return output.loadClip(name); });
        for (int i = 0; i < 5; ++i) {
            QVERIFY_THROWS_NO_EXCEPTION(cues.playClick(85));
            QVERIFY_THROWS_NO_EXCEPTION(cues.playBell(85));
        }
        QTest::qWait(200);  // decoding and playing go on in the background meanwhile
    }
};

}  // namespace korvanel

QTEST_MAIN(korvanel::CuePlayerTest)
#include "cue_player_test.moc"

// The sound output module: Korvanel's clips played through Qt Multimedia. Everything that
// needs the audio libraries lives here, loaded by the program after its window is shown.

#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>

#include "sound/sound_output_module.h"

namespace korvanel {
namespace {

class SoundEffectClip : public SoundClip {
public:
    explicit SoundEffectClip(const QUrl& source) { effect_.setSource(source); }
    void play(int volume) override {
        effect_.setVolume(clipAmplitude(volume));
        effect_.play();
    }

private:
    QSoundEffect effect_;
};

}  // namespace

class QtSoundOutput : public QObject, public SoundOutputModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KORVANEL_SOUND_OUTPUT_IID)
    Q_INTERFACES(korvanel::SoundOutputModule)
public:
    bool hasAudioOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }
    std::unique_ptr<SoundClip> loadClip(const QUrl& source) override {
        return std::make_unique<SoundEffectClip>(source);
    }
};

}  // namespace korvanel

#include "sound_output_module.moc"

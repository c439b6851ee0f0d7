/*
 * Plays the click and bell cues through clips obtained from a replaceable loader. Each Slot is
 * loaded at most once, by prepare() or by its first play; a load that yields no clip leaves that
 * cue silent from then on. loadResourceClip builds a QSoundEffect clip only when the bundled
 * resource exists and an audio output is present, and every volume from 0 to 100 is scaled to an
 * amplitude between 0 and 1.
 */
#include "run/cue_player.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "ui/resources/resources.h"

namespace korvanel {
namespace {

constexpr int kFullVolume = 100;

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

float clipAmplitude(int volume) {
    // Out-of-range volumes are clamped first: 150 gives 1.0, -5 gives 0.0, 40 gives 0.4.
    return static_cast<float>(std::clamp(volume, 0, kFullVolume)) / kFullVolume;
}

std::optional<QUrl> bundledClipUrl(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    if (!QFile::exists(resourcePath(utf8.constData()))) return std::nullopt;
    return QUrl(resourceUrl(utf8.constData()));
}

std::unique_ptr<SoundClip> loadResourceClip(const QString& name) {
    const std::optional<QUrl> source = bundledClipUrl(name);
    if (!source) return nullptr;
    // Checked only at load time; a slot already tried without an output stays silent even if one
    // appears later.
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return std::make_unique<SoundEffectClip>(*source);
}

CuePlayer::CuePlayer(SoundClipLoader loader)
    : loader_(std::move(loader)),
      click_{kClickClip, false, nullptr},
      bell_{kBellClip, false, nullptr} {}

void CuePlayer::playClick(int volume) {
    play(click_, volume);
}

void CuePlayer::playBell(int volume) {
    play(bell_, volume);
}

void CuePlayer::ringBells(const ProgressCue& cue, int volume) {
    // One bell per true entry, all at the same volume.
    for (bool ring : cue.bellsToRing) {
        if (ring) playBell(volume);
    }
}

void CuePlayer::prepare() {
    load(click_);
    load(bell_);
}

void CuePlayer::load(Slot& slot) {
    if (slot.tried) return;
    // Marked before loading, so a loader that returns no clip is not called again for this slot.
    slot.tried = true;
    // Without a loader the slot stays empty and its cue is never played.
    if (loader_) slot.clip = loader_(QString::fromUtf8(slot.name));
}

void CuePlayer::play(Slot& slot, int volume) {
    load(slot);
    if (slot.clip) slot.clip->play(volume);
}

}  // namespace korvanel

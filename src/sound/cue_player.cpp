/*
 * Plays the click and bell cues through two slots, each loaded at most once through the injected
 * loader, either ahead of time by prepare or on the first play. The default loader goes through
 * SoundOutput::program(). bundledClipUrl yields a resource URL only when that resource exists.
 */
#include "sound/cue_player.h"

#include <QFile>
#include <QUrl>

#include <utility>

#include "sound/sound_output.h"
#include "ui/resources/resources.h"

namespace korvanel {

std::optional<QUrl> bundledClipUrl(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    if (!QFile::exists(resourcePath(utf8.constData()))) return std::nullopt;
    return QUrl(resourceUrl(utf8.constData()));
}

std::unique_ptr<SoundClip> loadResourceClip(const QString& name) {
    return SoundOutput::program().loadClip(name);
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
    for (bool ring : cue.bellsToRing) {
        if (ring) playBell(volume);
    }
}

void CuePlayer::prepare() {
    load(click_);
    load(bell_);
}

void CuePlayer::load(Slot& slot) {
    // tried is set before calling the loader, so a loader that returns nullptr is never asked
    // again and the cue stays silent.
    if (slot.tried) return;
    slot.tried = true;
    if (loader_) slot.clip = loader_(QString::fromUtf8(slot.name));
}

void CuePlayer::play(Slot& slot, int volume) {
    load(slot);
    if (slot.clip) slot.clip->play(volume);
}

}  // namespace korvanel

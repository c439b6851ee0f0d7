#pragma once

#include <QString>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "run/progress_cue.h"

namespace korvanel {

// One loaded sound clip. Playing starts it and returns at once; volume is 0..100.
class SoundClip {
public:
    virtual ~SoundClip() = default;
    virtual void play(int volume) = 0;
};

// Loads a clip by its resource name ("click.wav"), or gives nullptr when it cannot.
using SoundClipLoader = std::function<std::unique_ptr<SoundClip>(const QString& name)>;

// The program's loader: a bundled resource played through the program's sound output
// (sound/sound_output.h), whose module is loaded the first time a clip is. Nullptr when the
// resource is missing, the sound output cannot be loaded or the machine has no audio output,
// so the cues stay silent. A clip that fails to decode later plays nothing either. Needs a
// Q(Gui)Application.
std::unique_ptr<SoundClip> loadResourceClip(const QString& name);
// Where that loader plays a clip from: the URL of the bundled resource of that name, or
// nothing when the program bundles no such clip.
std::optional<QUrl> bundledClipUrl(const QString& name);

// The volume a clip gets for a slider value: 0..100 becomes the audio output's 0..1, in
// proportion. Out-of-range values are clamped.
inline float clipAmplitude(int volume) {
    constexpr int kFullVolume = 100;
    return static_cast<float>(std::clamp(volume, 0, kFullVolume)) / kFullVolume;
}

// The sounds of a run: the click of every accepted answer and the bell of each progress stage.
// Each clip is loaded when prepared or the first time it is played, and then kept for the life
// of the player;
// a clip that cannot be loaded is tried once and stays silent. Nothing here blocks or reports
// an error.
class CuePlayer {
public:
    explicit CuePlayer(SoundClipLoader loader = loadResourceClip);
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Loads the click and the bell now, if not yet tried, so that the first of each plays
    // without the wait for the sound output: done once the window has been shown.
    void prepare();
    // The click, at `volume` (Slider3, "Click Volume").
    void playClick(int volume);
    // The bell, at `volume` (Slider2, "Bell Volume").
    void playBell(int volume);
    // One bell for each stage that `cue` reaches for the first time.
    void ringBells(const ProgressCue& cue, int volume);

private:
    struct Slot {
        const char* name;
        bool tried = false;
        std::unique_ptr<SoundClip> clip;
    };
    void load(Slot& slot);
    void play(Slot& slot, int volume);

    SoundClipLoader loader_;
    Slot click_;
    Slot bell_;
};

}  // namespace korvanel

#pragma once

// What the sound output module offers the program: clips played through the machine's audio
// output. The module (sound-output.so, built from sound_output_module.cpp) holds the audio
// libraries and their backend, which the program loads only after its window is shown.

#include <QUrl>
#include <QtPlugin>

#include <memory>

#include "sound/cue_player.h"

namespace korvanel {

class SoundOutputModule {
public:
    virtual ~SoundOutputModule() = default;
    // Whether the machine has an audio output to play on.
    virtual bool hasAudioOutput() const = 0;
    // A clip that plays `source` (a WAV file or resource) on the default audio output.
    virtual std::unique_ptr<SoundClip> loadClip(const QUrl& source) = 0;
};

}  // namespace korvanel

#define KORVANEL_SOUND_OUTPUT_IID "org.korvanel.SoundOutputModule/1"
Q_DECLARE_INTERFACE(korvanel::SoundOutputModule, KORVANEL_SOUND_OUTPUT_IID)

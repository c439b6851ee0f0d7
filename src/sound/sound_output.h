#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "sound/cue_player.h"

namespace korvanel {

class SoundOutputModule;

// The program's way to the audio output: the sound output module, loaded from `folders`
// (modules/program_modules.h) the first time a clip is asked for, never before. When it is
// missing or cannot be loaded, every clip is silent and problem() tells why, for the operator.
class SoundOutput {
public:
    explicit SoundOutput(QStringList folders);
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // The program's own, from the folders that belong to the executable.
    static SoundOutput& program();

    // The bundled clip `name` ("click.wav") on the audio output; nullptr when the program has
    // no such clip, the module cannot be loaded or the machine has no audio output.
    std::unique_ptr<SoundClip> loadClip(const QString& name);

    // Whether loading the module has been tried (by the first loadClip).
    bool tried() const { return tried_; }
    // Why there is no sound output, once loading it has been tried and failed: the module's
    // path and the reason. A machine without an audio output is no problem to report.
    const std::optional<QString>& problem() const { return problem_; }

private:
    SoundOutputModule* module();

    QStringList folders_;
    bool tried_ = false;
    SoundOutputModule* module_ = nullptr;
    std::optional<QString> problem_;
};

// The text the operator reads once when the program's sound output could not be loaded;
// nothing when it could be or has not been tried yet.
std::optional<QString> programSoundProblem();

}  // namespace korvanel

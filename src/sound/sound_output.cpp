#include "sound/sound_output.h"

#include <utility>

#include "modules/program_modules.h"
#include "sound/sound_output_module.h"

namespace korvanel {
namespace {

constexpr const char* kModuleName = "sound-output";

}  // namespace

SoundOutput::SoundOutput(QStringList folders) : folders_(std::move(folders)) {}

SoundOutput& SoundOutput::program() {
    static SoundOutput output(moduleFolders());
    return output;
}

SoundOutputModule* SoundOutput::module() {
    if (tried_) return module_;
    tried_ = true;
    const LoadedModule loaded = loadModule(QString::fromLatin1(kModuleName), folders_);
    if (!loaded.instance) {
        problem_ = loaded.problem;
        return nullptr;
    }
    module_ = qobject_cast<SoundOutputModule*>(loaded.instance);
    if (!module_) problem_ = QStringLiteral("the module found is not Korvanel's sound output");
    return module_;
}

std::unique_ptr<SoundClip> SoundOutput::loadClip(const QString& name) {
    // The module is loaded even for a clip the program lacks, so that a missing module is
    // found and told about at the first use, whichever clip that is.
    SoundOutputModule* output = module();
    const std::optional<QUrl> source = bundledClipUrl(name);
    if (!output || !source || !output->hasAudioOutput()) return nullptr;
    return output->loadClip(*source);
}

std::optional<QString> programSoundProblem() {
    const std::optional<QString>& problem = SoundOutput::program().problem();
    if (!problem) return std::nullopt;
    return QStringLiteral(
               "The sound output could not be loaded, so the clicks and bells "
               "stay silent.\n\n") +
           *problem;
}

}  // namespace korvanel

#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sound/cue_player.h"
#include "ui/resources/resources.h"

namespace korvanel::testing_support {

// Records what a cue player asks of its clips, instead of a sound card.
struct Recorder {
    std::vector<QString> loads;
    std::map<QString, std::vector<int>> volumes;  // by clip name, in playing order
    QStringList unloadable;
    int playedSoFar(const char* clip) const {
        const auto it = volumes.find(QString::fromUtf8(clip));
        return it == volumes.end() ? 0 : static_cast<int>(it->second.size());
    }
    int bellsSoFar() const { return playedSoFar(kBellClip); }
    int clicksSoFar() const { return playedSoFar(kClickClip); }
};

class RecordingClip : public SoundClip {
public:
    RecordingClip(Recorder& recorder, QString name) : recorder_(recorder), name_(std::move(name)) {}
    void play(int volume) override { recorder_.volumes[name_].push_back(volume); }

private:
    Recorder& recorder_;
    QString name_;
};

// A clip loader that records into `recorder`, which must outlive the player that uses it.
inline SoundClipLoader recordingLoader(Recorder& recorder) {
    return [&recorder](const QString& name) -> std::unique_ptr<SoundClip> {
        recorder.loads.push_back(name);
        if (recorder.unloadable.contains(name)) return nullptr;
        return std::make_unique<RecordingClip>(recorder, name);
    };
}

}  // namespace korvanel::testing_support

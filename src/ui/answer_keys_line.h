#pragma once

#include <QString>

namespace korvanel {

// The line a window beside the main window shows while a run is under way: the run's answer
// keys (named by its key line, "Success = y     Failure = n") pressed in that window are
// answers of the run, and `otherKeys` says what every other key does there.
inline QString answerKeysHereText(const QString& keyLine, const QString& otherKeys) {
    return QStringLiteral(
               "A run is under way: its answer keys (%1) pressed in this window are "
               "answers of the run; %2")
        .arg(keyLine.simplified(), otherKeys);
}

}  // namespace korvanel

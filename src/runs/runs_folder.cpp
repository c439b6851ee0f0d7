/*
 * Joins Qt's per-user generic data location with the application name and "runs" to give the runs
 * folder.
 */
#include "runs/runs_folder.h"

#include <QStandardPaths>
#include <QString>

namespace korvanel {

std::filesystem::path runsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(data.toStdString()) / kApplicationName / "runs";
}

}  // namespace korvanel

#pragma once

// A working folder in which no new file (no PREFS) can be made, for the widget tests, in one of
// two ways (a test row each):
//   "removed":   the folder has gone, which stops root as well;
//   "full disk": the working folder is a small disk with no room left.

#include <QDir>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "support/file_faults.h"

namespace korvanel::testing_support {

class UnwritableWorkingFolder {
public:
    // Makes the current working folder such a folder, the way `how` names.
    explicit UnwritableWorkingFolder(const QString& how) {
        if (how == QStringLiteral("removed")) {
            QDir::current().removeRecursively();
            reason_ = QStringLiteral("No such file or directory");
            return;
        }
        const QString folder = QDir::current().filePath(QStringLiteral("disk"));
        QDir().mkpath(folder);
        disk_ = std::make_unique<SmallDisk>(folder.toStdString(), 64 * 1024);
        if (disk_->whyNot()) {
            skipReason_ = *disk_->whyNot();
            return;
        }
        QDir::setCurrent(folder);
        if (!fillDisk(QDir(folder).filePath(QStringLiteral("filler")).toStdString(), 0))
            skipReason_ = "the small disk did not fill up";
        reason_ = QStringLiteral("No space left on device");
    }

    // Why such a folder cannot be had here, or nothing.
    const std::optional<std::string>& skipReason() const { return skipReason_; }
    // The reason a save there fails with.
    const QString& reason() const { return reason_; }

private:
    std::unique_ptr<SmallDisk> disk_;
    std::optional<std::string> skipReason_;
    QString reason_;
};

}  // namespace korvanel::testing_support

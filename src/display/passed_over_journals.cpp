#include "display/passed_over_journals.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace korvanel {
namespace {

const QString kListKey = QStringLiteral("continuation/passed over");

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

std::vector<std::filesystem::path> passedOverJournals(const std::filesystem::path& settingsFile) {
    const QSettings settings(qtPath(settingsFile), QSettings::IniFormat);
    std::vector<std::filesystem::path> journals;
    for (const QString& journal : settings.value(kListKey).toStringList()) {
        journals.emplace_back(journal.toStdString());
    }
    return journals;
}

void passOverJournal(const std::filesystem::path& settingsFile,
                     const std::filesystem::path& journal) {
    QSettings settings(qtPath(settingsFile), QSettings::IniFormat);
    QStringList journals = settings.value(kListKey).toStringList();
    if (!journals.contains(qtPath(journal))) journals.append(qtPath(journal));
    settings.setValue(kListKey, journals);
    settings.sync();
}

}  // namespace korvanel

/*
 * Keeps the passed-over journals as a string list of paths under one key of the INI settings file.
 */
#include "display/passed_over_journals.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include "ui/qt_text.h"

namespace korvanel {
namespace {

const QString kListKey = QStringLiteral("continuation/passed over");

}  // namespace

std::vector<std::filesystem::path> passedOverJournals(const std::filesystem::path& settingsFile) {
    // A missing file or key gives an empty list.
    const QSettings settings(qPath(settingsFile), QSettings::IniFormat);
    std::vector<std::filesystem::path> journals;
    for (const QString& journal : settings.value(kListKey).toStringList()) {
        journals.emplace_back(journal.toStdString());
    }
    return journals;
}

void passOverJournal(const std::filesystem::path& settingsFile,
                     const std::filesystem::path& journal) {
    QSettings settings(qPath(settingsFile), QSettings::IniFormat);
    QStringList journals = settings.value(kListKey).toStringList();
    // A journal already listed is not added again, so each path appears once.
    if (!journals.contains(qPath(journal))) journals.append(qPath(journal));
    settings.setValue(kListKey, journals);
    // The status after sync is not checked, so a failed save leaves no trace.
    settings.sync();
}

}  // namespace korvanel

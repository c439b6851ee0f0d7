/*
 * Keeps the passed-over journals as a string list under one key of an INI file, read and written
 * through QSettings. Both functions ask settingsFileRefusal first, so a refused file gives an
 * empty list or a message without ever reaching QSettings. Adding reads the whole list, appends
 * the journal's path and writes the list back.
 */
#include "settings/passed_over_journals.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include "platform/path_text.h"
#include "settings/settings_file.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

const QString kListKey = QStringLiteral("continuation/passed over");

}  // namespace

std::vector<std::filesystem::path> passedOverJournals(const std::filesystem::path& settingsFile) {
    // A refused file counts as listing no journal.
    if (settingsFileRefusal(settingsFile)) return {};
    const QSettings settings(qPath(settingsFile), QSettings::IniFormat);
    std::vector<std::filesystem::path> journals;
    for (const QString& journal : settings.value(kListKey).toStringList()) {
        journals.push_back(pathOf(journal));
    }
    return journals;
}

std::optional<std::string> passOverJournal(const std::filesystem::path& settingsFile,
                                           const std::filesystem::path& journal) {
    std::string message = "Korvanel's settings file \"";
    message += utf8Of(settingsFile);
    message += "\" could not be written";
    const std::string consequence =
        ".\n\nThe interrupted run is not continued, but it will be offered again at the next "
        "start.";
    if (const std::optional<std::string> refusal = settingsFileRefusal(settingsFile)) {
        return message + ": " + *refusal + consequence;
    }
    QSettings settings(qPath(settingsFile), QSettings::IniFormat);
    QStringList journals = settings.value(kListKey).toStringList();
    // A journal already listed is not added again, so passing it over twice leaves one entry.
    if (!journals.contains(qPath(journal))) journals.append(qPath(journal));
    settings.setValue(kListKey, journals);
    settings.sync();
    // sync writes at once, so the status says whether the list reached the file.
    if (settings.status() == QSettings::NoError) return std::nullopt;
    return message + consequence;
}

}  // namespace korvanel

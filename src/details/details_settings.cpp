#include "details/details_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "ui/qt_text.h"

namespace korvanel {
namespace {

constexpr const char* kSettingsFileName = "korvanel.conf";
constexpr const char* kDetailsGroup = "details";

}  // namespace

std::filesystem::path defaultSettingsFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return std::filesystem::path(folder.toStdString()) / kSettingsFileName;
}

RunDetails readRunDetails(const std::filesystem::path& file) {
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kDetailsGroup));
    RunDetails details;
    for (const DetailField& field : kDetailFields) {
        details.*field.member =
            settings.value(QString::fromLatin1(field.key)).toString().toStdString();
    }
    return details;
}

std::optional<std::string> writeRunDetails(const std::filesystem::path& file,
                                           const RunDetails& details) {
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kDetailsGroup));
    for (const DetailField& field : kDetailFields) {
        settings.setValue(QString::fromLatin1(field.key),
                          QString::fromStdString(details.*field.member));
    }
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError) return std::nullopt;
    return "The subject and session details could not be saved in the settings file \"" +
           file.string() +
           "\".\n\nThey apply to the runs started until Korvanel quits, and are written into "
           "each run's journal and report as usual.";
}

}  // namespace korvanel

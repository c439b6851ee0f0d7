#include "details/details_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "ui/qt_text.h"

namespace korvanel {
namespace {

constexpr const char* kSettingsFileName = "korvanel.conf";
constexpr const char* kDetailsGroup = "details";
constexpr const char* kConfirmedKey = "confirmed";
// A day is ten characters; anything much longer is not one and is not read further.
constexpr qsizetype kMaxDayText = 32;

std::string notSavedMessage(const std::filesystem::path& file) {
    return "The subject and session details could not be saved in the settings file \"" +
           file.string() +
           "\".\n\nThey apply to the runs started until Korvanel quits, and are written into "
           "each run's journal and report as usual.";
}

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
    return notSavedMessage(file);
}

std::optional<CalendarDay> readDetailsConfirmed(const std::filesystem::path& file) {
    QSettings settings(qPath(file), QSettings::IniFormat);
    const QString text = settings
                             .value(QString::fromLatin1(kDetailsGroup) + QLatin1Char('/') +
                                    QString::fromLatin1(kConfirmedKey))
                             .toString();
    if (text.size() > kMaxDayText) return std::nullopt;
    return parseCalendarDay(text.toStdString());
}

std::optional<std::string> writeDetailsConfirmed(const std::filesystem::path& file,
                                                 const CalendarDay& day) {
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.setValue(
        QString::fromLatin1(kDetailsGroup) + QLatin1Char('/') + QString::fromLatin1(kConfirmedKey),
        QString::fromStdString(calendarDayText(day)));
    settings.sync();
    if (settings.status() == QSettings::NoError) return std::nullopt;
    return notSavedMessage(file);
}

}  // namespace korvanel

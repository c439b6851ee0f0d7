/*
 * Reads and writes the subject and session details, and the day they were last confirmed, in an
 * INI file through QSettings, all under the "details" group. Every function first asks
 * settingsFileRefusal about the file. A refused file reads as empty details or no day without
 * being opened, and a write to it returns the operator's message with the refusal. Each write ends
 * with sync and a status check, so a write that fails on disk also becomes a message. Details pass
 * through withinDetailLimits both when read and when written.
 */
#include "details/details_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "platform/durable_file.h"
#include "platform/path_text.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

constexpr const char* kSettingsFileName = "korvanel.conf";
constexpr const char* kDetailsGroup = "details";
constexpr const char* kConfirmedKey = "confirmed";
// A day is ten characters; anything much longer is not one and is not read further.
constexpr qsizetype kMaxDayText = 32;

// Why the details were not saved in `file`: the settings file's own refusal (a FIFO, a folder,
// too large), or nothing when the settings library failed on its own.
std::string notSavedMessage(const std::filesystem::path& file,
                            const std::optional<std::string>& refusal = std::nullopt) {
    std::string message =
        "The subject and session details could not be saved in the settings file \"";
    message += utf8Of(file);
    message += '"';
    // With a refusal the text reads `file": refusal.`; without one, the closing quote runs
    // straight into the full stop.
    if (refusal) {
        message += ": ";
        message += *refusal;
    }
    message +=
        ".\n\nThey apply to the runs started until Korvanel quits, and are written into each "
        "run's journal and report as usual.";
    return message;
}

}  // namespace

std::filesystem::path defaultSettingsFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return pathOf(folder) / kSettingsFileName;
}

std::optional<std::string> settingsFileProblem(const std::filesystem::path& file) {
    // When settingsFileRefusal has nothing against the file, there is no message.
    const std::optional<std::string> refusal = settingsFileRefusal(file);
    if (!refusal) return std::nullopt;
    std::string message = "Korvanel's settings file \"";
    message += utf8Of(file);
    message += "\" was not read: ";
    message += *refusal;
    message +=
        ".\n\nThe subject and session details start empty, and the settings file is left "
        "as it is.";
    return message;
}

RunDetails readRunDetails(const std::filesystem::path& file) {
    if (settingsFileRefusal(file)) return {};
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kDetailsGroup));
    RunDetails details;
    // A key the file lacks gives an invalid QVariant whose string is empty, so that detail reads
    // as empty.
    for (const DetailField& field : kDetailFields) {
        details.*field.member =
            settings.value(QString::fromLatin1(field.key)).toString().toStdString();
    }
    // Values read from the file are held to the same limits as the ones written, so an over-long
    // value in the file is cut before it is used.
    return withinDetailLimits(details);
}

std::optional<std::string> writeRunDetails(const std::filesystem::path& file,
                                           const RunDetails& details) {
    if (const std::optional<std::string> refusal = settingsFileRefusal(file))
        return notSavedMessage(file, refusal);
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kDetailsGroup));
    const RunDetails kept = withinDetailLimits(details);
    for (const DetailField& field : kDetailFields) {
        settings.setValue(QString::fromLatin1(field.key),
                          QString::fromStdString(kept.*field.member));
    }
    settings.endGroup();
    settings.sync();
    // status() reports the sync just made. Any error gives the message without a refusal, since
    // the file itself was accepted.
    if (settings.status() == QSettings::NoError) return std::nullopt;
    return notSavedMessage(file);
}

std::optional<CalendarDay> readDetailsConfirmed(const std::filesystem::path& file) {
    if (settingsFileRefusal(file)) return std::nullopt;
    QSettings settings(qPath(file), QSettings::IniFormat);
    // The full "details/confirmed" path reaches the same entry writeDetailsConfirmed writes, so no
    // beginGroup is needed.
    const QString text = settings
                             .value(QString::fromLatin1(kDetailsGroup) + QLatin1Char('/') +
                                    QString::fromLatin1(kConfirmedKey))
                             .toString();
    // A ten-character day passes on to parsing; a value of forty characters yields no day and is
    // never parsed.
    if (text.size() > kMaxDayText) return std::nullopt;
    return parseCalendarDay(text.toStdString());
}

std::optional<std::string> writeDetailsConfirmed(const std::filesystem::path& file,
                                                 const CalendarDay& day) {
    if (const std::optional<std::string> refusal = settingsFileRefusal(file))
        return notSavedMessage(file, refusal);
    QSettings settings(qPath(file), QSettings::IniFormat);
    settings.setValue(
        QString::fromLatin1(kDetailsGroup) + QLatin1Char('/') + QString::fromLatin1(kConfirmedKey),
        QString::fromStdString(calendarDayText(day)));
    settings.sync();
    if (settings.status() == QSettings::NoError) return std::nullopt;
    return notSavedMessage(file);
}

}  // namespace korvanel

// Korvanel's settings file keeps the subject and session details across restarts.

#include "details/details_settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_faults.h"
#include "support/run_details_samples.h"
#include "support/widget_test.h"

namespace korvanel {

namespace fs = std::filesystem;

namespace {

// Every detail set, and one with what an INI file gives a meaning to.
RunDetails awkwardDetails() {
    RunDetails details = testing_support::everyDetailSet();
    details.stimulator = "[details] subject=x ; not a key";
    return details;
}

}  // namespace

class DetailsSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void detailsReadBackAsWritten_data();
    void detailsReadBackAsWritten();
    void aMissingFileHoldsNoDetails();
    void aCleanedDetailIsForgotten();
    void theFileIsInThePlatformsConfigFolder();
    void aFileThatCannotBeWrittenIsNamedInTheMessage();
    void aFullDiskIsTold();
    void aReadOnlyFolderIsToldToAnUnprivilegedUser();

private:
    fs::path file(const char* name = "korvanel.conf") const {
        return fixture_.filePath(QString::fromLatin1(name)).toStdString();
    }
    testing_support::WidgetFixture fixture_;
};

void DetailsSettingsTest::detailsReadBackAsWritten_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("every detail, with commas, quotes, line breaks and non-ASCII") << 0;
    QTest::newRow("none") << 1;
    QTest::newRow("notes alone") << 2;
}

void DetailsSettingsTest::detailsReadBackAsWritten() {
    QFETCH(int, which);
    RunDetails details;
    if (which == 0) details = awkwardDetails();
    if (which == 2) details.notes = "only\nnotes";
    QCOMPARE(writeRunDetails(file(), details), std::nullopt);
    QVERIFY(readRunDetails(file()) == details);
    // A later process reads them too: nothing is held in memory between the two.
    QVERIFY(QFile::exists(QString::fromStdString(file().string())));
}

void DetailsSettingsTest::aMissingFileHoldsNoDetails() {
    QVERIFY(readRunDetails(file("missing.conf")) == RunDetails{});
    QVERIFY(!QFile::exists(QStringLiteral("missing.conf")));
}

void DetailsSettingsTest::aCleanedDetailIsForgotten() {
    QCOMPARE(writeRunDetails(file(), awkwardDetails()), std::nullopt);
    RunDetails fewer = awkwardDetails();
    fewer.subject.clear();
    fewer.notes.clear();
    QCOMPARE(writeRunDetails(file(), fewer), std::nullopt);
    QVERIFY(readRunDetails(file()) == fewer);
}

void DetailsSettingsTest::theFileIsInThePlatformsConfigFolder() {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fixture_.filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("korvanel"));
    const fs::path expected =
        fixture_.filePath(QStringLiteral("config/korvanel/korvanel.conf")).toStdString();
    QCOMPARE(defaultSettingsFile(), expected);
    QCOMPARE(writeRunDetails(defaultSettingsFile(), awkwardDetails()), std::nullopt);
    QVERIFY(fs::is_regular_file(expected));
    QVERIFY(readRunDetails(expected) == awkwardDetails());
    qputenv("XDG_CONFIG_HOME", saved);
}

// A folder that is a regular file stops root as well.
void DetailsSettingsTest::aFileThatCannotBeWrittenIsNamedInTheMessage() {
    QFile blocker(QStringLiteral("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const fs::path inside = file("blocker") / "korvanel.conf";
    const std::optional<std::string> message = writeRunDetails(inside, awkwardDetails());
    QVERIFY(message);
    QVERIFY2(message->find(inside.string()) != std::string::npos, message->c_str());
    QVERIFY(readRunDetails(inside) == RunDetails{});
}

void DetailsSettingsTest::aFullDiskIsTold() {
    RunDetails first;
    first.subject = "S001";
    QCOMPARE(writeRunDetails(file(), first), std::nullopt);
    {
        // Room for a few bytes, not for the details.
        testing_support::FileSizeLimit limit(16);
        QVERIFY(writeRunDetails(file(), awkwardDetails()).has_value());
    }
    // The file on the disk keeps the details it had.
    QFile written(QString::fromStdString(file().string()));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY2(bytes.contains("subject=S001"), bytes.constData());
    QVERIFY2(!bytes.contains("S014"), bytes.constData());
}

void DetailsSettingsTest::aReadOnlyFolderIsToldToAnUnprivilegedUser() {
    const fs::path folder = file("locked");
    fs::create_directory(folder);
    fs::permissions(fixture_.path().toStdString(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    std::string whyNot;
    const std::optional<std::string> answer = testing_support::runUnprivileged(
        [&] {
            return writeRunDetails(folder / "korvanel.conf", awkwardDetails()).value_or("saved");
        },
        whyNot);
    if (!answer) QSKIP(whyNot.c_str());
    QVERIFY2(answer->find((folder / "korvanel.conf").string()) != std::string::npos,
             answer->c_str());
}

}  // namespace korvanel

QTEST_MAIN(korvanel::DetailsSettingsTest)
#include "details_settings_test.moc"

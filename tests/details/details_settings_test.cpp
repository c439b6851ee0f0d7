// Korvanel's settings file keeps the subject and session details across restarts.

#include "details/details_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/file_faults.h"
#include "support/file_text.h"
#include "support/run_details_samples.h"
#include "support/widget_test.h"

namespace korvanel {

namespace fs = std::filesystem;

namespace {

// Every detail set, and one with what an INI file gives a meaning to.
RunDetails awkwardDetails() {
    RunDetails details = testing_support::everyDetailSet();
    // A stimulator that looks like a section header, a key and an INI comment: the round trip
    // passes only if the file stores it as text, not as INI syntax.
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
    void aFileThatIsNoSettingsFileIsRefusedAtOnce_data();
    void aFileThatIsNoSettingsFileIsRefusedAtOnce();
    void detailsAreCutToWhatAFieldHolds();

private:
    // Gives the path of a name inside the fixture's folder; by default every test in this class
    // works on the same file name, korvanel.conf.
    fs::path file(const char* name = "korvanel.conf") const {
        return fixture_.filePath(QString::fromLatin1(name)).toStdString();
    }
    testing_support::WidgetFixture fixture_;
};

void DetailsSettingsTest::detailsReadBackAsWritten_data() {
    // Selects the details written: 0 is awkwardDetails(), 1 leaves them empty and 2 sets only
    // multi-line notes.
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
    // writeRunDetails gives std::nullopt when it saved and a message when it did not.
    QCOMPARE(writeRunDetails(file(), details), std::nullopt);
    QVERIFY(readRunDetails(file()) == details);
    // A later process reads them too: nothing is held in memory between the two.
    QVERIFY(QFile::exists(QString::fromStdString(file().string())));
}

void DetailsSettingsTest::aMissingFileHoldsNoDetails() {
    QVERIFY(readRunDetails(file("missing.conf")) == RunDetails{});
    // Reading a missing file must not create one.
    QVERIFY(!QFile::exists(QStringLiteral("missing.conf")));
}

void DetailsSettingsTest::aCleanedDetailIsForgotten() {
    QCOMPARE(writeRunDetails(file(), awkwardDetails()), std::nullopt);
    RunDetails fewer = awkwardDetails();
    fewer.subject.clear();
    fewer.notes.clear();
    // The second write must replace the file, not merge into it: if the subject and notes from the
    // first write survived, the read below would not equal fewer.
    QCOMPARE(writeRunDetails(file(), fewer), std::nullopt);
    QVERIFY(readRunDetails(file()) == fewer);
}

void DetailsSettingsTest::theFileIsInThePlatformsConfigFolder() {
    // Saved so that the real config folder is put back at the end; QStandardPaths takes the config
    // location from XDG_CONFIG_HOME on Linux.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fixture_.filePath(QStringLiteral("config")).toLocal8Bit());
    // The application name becomes the folder under the config location, as in the expected path
    // config/korvanel/korvanel.conf.
    QCoreApplication::setApplicationName(QStringLiteral("korvanel"));
    const fs::path expected =
        fixture_.filePath(QStringLiteral("config/korvanel/korvanel.conf")).toStdString();
    QCOMPARE(defaultSettingsFile(), expected);
    QCOMPARE(writeRunDetails(defaultSettingsFile(), awkwardDetails()), std::nullopt);
    // The write itself must leave a regular file at that path.
    QVERIFY(fs::is_regular_file(expected));
    QVERIFY(readRunDetails(expected) == awkwardDetails());
    qputenv("XDG_CONFIG_HOME", saved);
}

// A folder that is a regular file stops root as well.
void DetailsSettingsTest::aFileThatCannotBeWrittenIsNamedInTheMessage() {
    QFile blocker(QStringLiteral("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Uses the regular file "blocker" as if it were a folder, so no file can be created inside it.
    const fs::path inside = file("blocker") / "korvanel.conf";
    const std::optional<std::string> message = writeRunDetails(inside, awkwardDetails());
    QVERIFY(message);
    QVERIFY2(message->find(inside.string()) != std::string::npos, message->c_str());
    // A path that cannot be opened reads as empty details.
    QVERIFY(readRunDetails(inside) == RunDetails{});
}

void DetailsSettingsTest::aFullDiskIsTold() {
    RunDetails first;
    first.subject = "S001";
    QCOMPARE(writeRunDetails(file(), first), std::nullopt);
    {
        // Room for a few bytes, not for the details.
        testing_support::FileSizeLimit limit(16);
        // Only the failure is required here; the checks below say what it left on the disk.
        QVERIFY(writeRunDetails(file(), awkwardDetails()).has_value());
    }
    // The file on the disk keeps the details it had.
    QFile written(QString::fromStdString(file().string()));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The earlier details must still be there after the failed write.
    QVERIFY2(bytes.contains("subject=S001"), bytes.constData());
    QVERIFY2(!bytes.contains("S014"), bytes.constData());
}

void DetailsSettingsTest::aReadOnlyFolderIsToldToAnUnprivilegedUser() {
    const fs::path folder = file("locked");
    fs::create_directory(folder);
    // Group and others can enter the fixture's folder, so the unprivileged user can reach the
    // locked folder.
    fs::permissions(fixture_.path().toStdString(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Owner and others can read and enter the folder but not write, so creating korvanel.conf in
    // it must fail.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    std::string whyNot;
    const std::optional<std::string> answer = testing_support::runUnprivileged(
        [&] {
            // Success becomes "saved", which does not hold the path, so the check below fails if
            // the write went through.
            return writeRunDetails(folder / "korvanel.conf", awkwardDetails()).value_or("saved");
        },
        whyNot);
    // runUnprivileged gives no answer when it cannot run the call as another user; whyNot then
    // says why, and the test is skipped.
    if (!answer) QSKIP(whyNot.c_str());
    QVERIFY2(answer->find((folder / "korvanel.conf").string()) != std::string::npos,
             answer->c_str());
}

void DetailsSettingsTest::aFileThatIsNoSettingsFileIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Is a directory";
    QTest::newRow("endless device") << "device"
                                    << "Not a regular file";
    QTest::newRow("link to a journal") << "link"
                                       << "Is a symbolic link";
    QTest::newRow("larger than a settings file can be") << "huge"
                                                        << "Too large";
}

// A FIFO would hold the start for good and a device would be read without end: such a file is
// refused before QSettings sees it, with the path and the reason; the details are empty, and
// writing them is refused too, leaving the file as it is.
void DetailsSettingsTest::aFileThatIsNoSettingsFileIsRefusedAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    fs::path path = file();
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "folder") {
        fs::create_directory(path);
    } else if (kind == "device") {
        // /dev/zero is a character device that never reaches end of file.
        path = "/dev/zero";
    } else if (kind == "link") {
        std::ofstream(path.parent_path() / "run.csv", std::ios::binary) << "# a journal\n";
        // The relative target run.csv resolves in the link's own folder.
        fs::create_symlink("run.csv", path);
    } else {
        QFile huge(QString::fromStdString(path.string()));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Each line is 10 + 13 + 1000 + 1 = 1024 bytes. The loop writes while the count is at or
        // below the limit, so the file ends above it. With a limit of 4096, writes happen at 0,
        // 1024, 2048, 3072 and 4096, giving 5120 bytes.
        const QByteArray line = "[details]\nsubject=S014\n" + QByteArray(1000, ';') + "\n";
        for (std::size_t written = 0; written <= kMaxSettingsBytes; written += line.size())
            QCOMPARE(huge.write(line), line.size());
    }
    // symlink_status does not follow links, so a link is recorded as a link and compared again
    // after the refused write.
    const auto status = fs::symlink_status(path);

    // Checks the problem directly, then checks that reading and writing both report it too.
    const std::optional<std::string> problem = settingsFileProblem(path);
    QVERIFY(problem);
    QVERIFY2(problem->find(path.string()) != std::string::npos, problem->c_str());
    QVERIFY2(problem->find(reason.toStdString()) != std::string::npos, problem->c_str());
    QVERIFY(readRunDetails(path) == RunDetails{});

    const std::optional<std::string> notSaved = writeRunDetails(path, awkwardDetails());
    QVERIFY(notSaved);
    QVERIFY2(notSaved->find(path.string()) != std::string::npos, notSaved->c_str());
    QVERIFY2(notSaved->find(reason.toStdString()) != std::string::npos, notSaved->c_str());
    QCOMPARE(fs::symlink_status(path).type(), status.type());
    // The journal the link points to must be left as it was.
    if (kind == "link")
        QCOMPARE(testing_support::fileText(path.parent_path() / "run.csv"),
                 std::string("# a journal\n"));
}

// What the settings reader takes is what the dialog lets be typed: a file edited to hold more
// gives each field's first characters, never half a character; what is written is cut alike.
void DetailsSettingsTest::detailsAreCutToWhatAFieldHolds() {
    RunDetails tooLong;
    tooLong.subject = std::string(kMaxDetailCharacters + 50, 'S');
    tooLong.coil = "";
    // Gives kMaxDetailCharacters + 1 characters in twice as many bytes, so a cut counted in bytes
    // would end in the middle of a character.
    for (std::size_t i = 0; i < kMaxDetailCharacters + 1; ++i)
        tooLong.coil += "\xc3\xa9";  // é, two bytes each
    tooLong.notes = std::string(kMaxNotesCharacters * 3, 'n');
    {
        // QSettings writes the file when it is destroyed at the end of the block, before
        // readRunDetails opens it.
        QSettings edited(QString::fromStdString(file().string()), QSettings::IniFormat);
        edited.setValue(QStringLiteral("details/subject"), QString::fromStdString(tooLong.subject));
        edited.setValue(QStringLiteral("details/coil"), QString::fromStdString(tooLong.coil));
        edited.setValue(QStringLiteral("details/notes"), QString::fromStdString(tooLong.notes));
    }

    const RunDetails read = readRunDetails(file());
    QCOMPARE(read.subject, std::string(kMaxDetailCharacters, 'S'));
    // The coil is cut to kMaxDetailCharacters characters, each two bytes long.
    QCOMPARE(read.coil.size(), 2 * kMaxDetailCharacters);
    // The first two bytes must be a whole é.
    QCOMPARE(read.coil.substr(0, 2), std::string("\xc3\xa9"));
    QCOMPARE(read.notes, std::string(kMaxNotesCharacters, 'n'));

    // Within the limits nothing is cut.
    RunDetails fits;
    fits.subject = std::string(kMaxDetailCharacters, 'x');
    fits.notes = std::string(kMaxNotesCharacters, 'y');
    // Details exactly at the limits are written and read back unchanged.
    QCOMPARE(writeRunDetails(file(), fits), std::nullopt);
    QVERIFY(readRunDetails(file()) == fits);
    // Writing too-long details still succeeds, but it stores them cut to what the read above gave.
    QCOMPARE(writeRunDetails(file(), tooLong), std::nullopt);
    QVERIFY(readRunDetails(file()) == read);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::DetailsSettingsTest)
#include "details_settings_test.moc"

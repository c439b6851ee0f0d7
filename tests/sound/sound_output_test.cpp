// The sound output module is loaded only from the program's own folders, the first time a clip
// is asked for; when it is missing or broken the clips are silent and the reason is kept for
// the operator, with the module's path.

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "modules/program_modules.h"
#include "sound/sound_output.h"
#include "ui/resources/resources.h"

namespace korvanel {

class SoundOutputTest : public QObject {
    Q_OBJECT
private slots:
    // A fresh folder for every test and every row.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }

    // Nothing is loaded before the first clip is asked for.
    void nothingIsLoadedBeforeTheFirstClip() {
        SoundOutput output(QStringList{folder_->path()});
        QVERIFY(!output.tried());
        QVERIFY(!output.problem());
    }

    // The module beside the program: the bundled clips play where there is an audio output.
    void theBuiltModuleLoads() {
        SoundOutput output(QStringList{folder_->path(), QStringLiteral(KORVANEL_TEST_MODULES_DIR)});
        const bool hasOutput = !QMediaDevices::audioOutputs().isEmpty();
        QCOMPARE(static_cast<bool>(output.loadClip(kClickClip)), hasOutput);
        QCOMPARE(static_cast<bool>(output.loadClip(kBellClip)), hasOutput);
        QVERIFY(output.tried());
        QVERIFY2(!output.problem(), qPrintable(output.problem().value_or(QString())));
    }

    void aModuleThatCannotBeLoadedIsTold_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << "missing"
                                 << "sound-output.so is not in ";
        QTest::newRow("a text file") << "text"
                                     << "/sound-output.so: ";
        QTest::newRow("an empty file") << "empty"
                                       << "/sound-output.so: ";
        QTest::newRow("a folder") << "folder"
                                  << "/sound-output.so: not a regular file";
    }
    // Missing, not a module, not a file: no clip, no crash, and the reason names the path. The
    // module is tried once, not at every clip; a module elsewhere is not looked for once one
    // has been found broken.
    void aModuleThatCannotBeLoadedIsTold() {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString path = folder_->filePath(moduleFileName(QStringLiteral("sound-output")));
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text")) file.write("not a module\n");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        }
        QStringList folders{folder_->path()};
        if (kind != QLatin1String("missing")) folders << QStringLiteral(KORVANEL_TEST_MODULES_DIR);
        SoundOutput output(folders);
        QVERIFY(!output.loadClip(kClickClip));
        QVERIFY(!output.loadClip(kBellClip));
        QVERIFY(output.tried());
        QVERIFY(output.problem());
        QVERIFY2(output.problem()->contains(told), qPrintable(*output.problem()));
        if (kind == QLatin1String("missing")) {
            QVERIFY2(output.problem()->contains(folder_->path()), qPrintable(*output.problem()));
        } else {
            QVERIFY2(output.problem()->startsWith(path), qPrintable(*output.problem()));
        }
    }

    // The folders belong to the executable: the installed layout's private library folder
    // beside its bin folder, then its own folder; neither the working folder nor the
    // environment changes them.
    void moduleFoldersFollowTheExecutable() {
        const QString own = QCoreApplication::applicationDirPath();
        const QStringList folders = moduleFolders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders.last(), own);
        QVERIFY2(folders.first().endsWith(QStringLiteral("/korvanel")),
                 qPrintable(folders.first()));
        QVERIFY2(folders.first().contains(QStringLiteral("/lib")), qPrintable(folders.first()));
        QCOMPARE(QDir::cleanPath(folders.first()), folders.first());
        QVERIFY(QDir::isAbsolutePath(folders.first()));

        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder_->path()));
        qputenv("LD_LIBRARY_PATH", folder_->path().toLocal8Bit());
        qputenv("QT_PLUGIN_PATH", folder_->path().toLocal8Bit());
        const QStringList elsewhere = moduleFolders();
        qunsetenv("LD_LIBRARY_PATH");
        qunsetenv("QT_PLUGIN_PATH");
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(elsewhere, folders);
    }

    // Without a folder to look in, the reason says so.
    void noFolderToLookIn() {
        SoundOutput output(QStringList{});
        QVERIFY(!output.loadClip(kClickClip));
        QVERIFY(output.problem());
        QVERIFY2(output.problem()->contains(QStringLiteral("cannot be looked for")),
                 qPrintable(*output.problem()));
    }

    // The message the operator reads says what is lost and why.
    void theProgramsProblemIsToldOnlyOnceTried() {
        // This test program has no module beside it, and nothing here has asked for a clip.
        QVERIFY(!SoundOutput::program().tried());
        QVERIFY(!programSoundProblem());
        QVERIFY(!loadResourceClip(kClickClip));
        QVERIFY(SoundOutput::program().tried());
        const std::optional<QString> told = programSoundProblem();
        QVERIFY(told);
        QVERIFY2(told->startsWith(QStringLiteral("The sound output could not be loaded, so the "
                                                 "clicks and bells stay silent.")),
                 qPrintable(*told));
        QVERIFY2(told->contains(QCoreApplication::applicationDirPath()), qPrintable(*told));
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::SoundOutputTest)
#include "sound_output_test.moc"

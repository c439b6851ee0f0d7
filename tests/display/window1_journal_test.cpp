// The run journal of the main window: every answer made through the window is in the run's
// file at once, as the history shows it; a journal that cannot be written is told once per run
// and changes nothing else.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/text_area.h"
#include "display/window1.h"
#include "journal/run_journal.h"
#include "run/readouts.h"
#include "support/csv_records.h"
#include "support/widget_test.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::CsvRecord;
using testing_support::parseCsv;
using testing_support::Readouts;
using testing_support::readouts;
using testing_support::startRun;
using testing_support::testSeams;

namespace {

struct Journal {
    std::vector<CsvRecord> comments;  // the "#" lines
    CsvRecord columns;
    std::vector<CsvRecord> rows;
};

// The journal file as a spreadsheet reads it; nothing when it is missing or not plain CSV.
std::optional<Journal> readJournal(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto records = parseCsv(std::string_view(bytes.constData(), bytes.size()));
    if (!records) return std::nullopt;
    Journal journal;
    for (const CsvRecord& record : *records) {
        if (!record.empty() && record[0].starts_with('#')) {
            journal.comments.push_back(record);
        } else if (journal.columns.empty()) {
            journal.columns = record;
        } else {
            journal.rows.push_back(record);
        }
    }
    return journal;
}

// The history lines, oldest first.
QStringList historyOldestFirst(const Window1& w) {
    QStringList lines = w.EditField2->text().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// The history line that a journal row stands for.
QString historyLineOf(const CsvRecord& row) {
    const Interval interval{std::stod(row[5]), std::stod(row[6])};
    return QString::fromStdString(
               historyLine(std::stoi(row[0]), std::stod(row[1]), std::stoi(row[3]), interval))
        .chopped(1);  // without its carriage return
}

QList<QMessageBox*> journalMessages(const Window1& w) {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : w.findChildren<QMessageBox*>(QStringLiteral("JournalMessage"))) {
        if (box->isVisible()) shown.append(box);
    }
    return shown;
}

}  // namespace

class Window1JournalTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void journalFollowsTheHistoryAfterEveryAnswer_data();
    void journalFollowsTheHistoryAfterEveryAnswer();
    void answersAfterResetGoToTheRunsJournal();
    void journalThatCannotBeWrittenIsToldOncePerRun();
    void journalFolderComesFromTheEnvironment_data();
    void journalFolderComesFromTheEnvironment();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1JournalTest::init() {
    QVERIFY(fixture_.setUp());
}

void Window1JournalTest::cleanup() {
    fixture_.tearDown();
}

void Window1JournalTest::journalFollowsTheHistoryAfterEveryAnswer_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("seeds");  // the comment line of the seed outputs
    QTest::newRow("method 2") << 2 << ""
                              << "20,80";
    QTest::newRow("method 4, Enter 47") << 4 << "47"
                                        << "38,56";
}

// Read back after every answer: one row per answer, in the order made, with the numbers of the
// history line of that step, the estimate behind the next output and the output the log holds.
void Window1JournalTest::journalFollowsTheHistoryAfterEveryAnswer() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(QString, seeds);
    Window1& w = fixture_.window();
    startRun(w, method, typed);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const std::filesystem::path path = w.runSession().journal().path();
    QCOMPARE(QString::fromStdString(path.parent_path().string()),
             QDir::current().filePath(QStringLiteral("runs")));

    std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->comments.size(), std::size_t{5});
    QCOMPARE(journal->comments[1], (CsvRecord{"# format", std::to_string(kJournalFormat)}));
    QCOMPARE(journal->comments[2][1], std::to_string(method));
    QCOMPARE(QString::fromStdString(journal->comments[3][1] + "," + journal->comments[3][2]),
             seeds);
    QCOMPARE(journal->columns.size(), journalColumnCount(kJournalFormat));
    QCOMPARE(journal->columns.back(), std::string("time_ms"));
    QVERIFY(journal->rows.empty());

    const std::string answers = "nynnyyynnyynyny";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        answer(w, answers.substr(i, 1).c_str());
        journal = readJournal(path);
        QVERIFY(journal);
        QCOMPARE(journal->rows.size(), i + 1);
        const QStringList history = historyOldestFirst(w);
        QCOMPARE(history.size(), static_cast<qsizetype>(i + 1));
        for (std::size_t r = 0; r < journal->rows.size(); ++r) {
            QCOMPARE(historyLineOf(journal->rows[r]), history[static_cast<qsizetype>(r)]);
        }
        const CsvRecord& latest = journal->rows.back();
        QCOMPARE(std::stod(latest[2]),
                 w.runSession().run().engine.thevariable2[static_cast<std::size_t>(i + 3)]);
        QCOMPARE(std::stod(latest[4]), w.runSession().run().estimate[i + 1]);
        QCOMPARE(std::stod(latest[4]), w.runSession().run().outputToTry);
    }
}

// Answers after Reset extend the old run's trial log, and so its journal; the next START
// begins a new file and leaves the old one as it was.
void Window1JournalTest::answersAfterResetGoToTheRunsJournal() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nyny");
    const std::filesystem::path first = w.runSession().journal().path();
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    answer(w, "yn");
    std::optional<Journal> journal = readJournal(first);
    QVERIFY(journal);
    QCOMPARE(journal->rows.size(), std::size_t{6});
    QCOMPARE(journal->rows[4][0], std::string("1"));  // counted from 1 again, as on screen
    QCOMPARE(journal->rows[5][0], std::string("2"));
    QCOMPARE(historyLineOf(journal->rows[5]), historyOldestFirst(w).back());

    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    startRun(w, 2);
    answer(w, "y");
    QVERIFY(w.runSession().journal().path() != first);
    QCOMPARE(readJournal(first)->rows.size(), std::size_t{6});
    QCOMPARE(readJournal(w.runSession().journal().path())->rows.size(), std::size_t{1});
}

// A journal folder that cannot be made (its parent is a file): one message, naming the folder
// and the reason, shown without taking the keys; the run goes on and shows what it would have
// shown. The next run is told again, once.
void Window1JournalTest::journalThatCannotBeWrittenIsToldOncePerRun() {
    QFile blocker(QDir::current().filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // First a run whose journal works, for what the screen should show.
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "nynyy");
    const Readouts expected = readouts(fixture_.window());

    Window1Seams seams = testSeams();
    const std::filesystem::path folder =
        std::filesystem::path(blocker.fileName().toStdString()) / "runs";
    seams.journalFolder = folder;
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    startRun(w, 2);
    QList<QMessageBox*> shown = journalMessages(w);
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0]->text().contains(QString::fromStdString(folder.string())));
    QVERIFY2(shown[0]->text().contains(QStringLiteral("Not a directory")),
             qPrintable(shown[0]->text()));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::activeWindow(), &w);  // the keys still belong to the run

    answer(w, "nynyy");
    QCOMPARE(w.runSession().run().stepnum, 5);
    QCOMPARE(journalMessages(w).size(), 1);  // no second message in this run
    QCOMPARE(readouts(w), expected);
    QVERIFY(!std::filesystem::exists(folder));

    QTest::mouseClick(shown[0]->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_COMPARE(journalMessages(w).size(), 0);
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    answer(w, "y");  // still the old run: nothing more to tell
    QCOMPARE(journalMessages(w).size(), 0);
    startRun(w, 2);
    QCOMPARE(journalMessages(w).size(), 1);
    answer(w, "n");
    QCOMPARE(w.runSession().run().stepnum, 1);
    QCOMPARE(journalMessages(w).size(), 1);
}

void Window1JournalTest::journalFolderComesFromTheEnvironment_data() {
    // "-" leaves a variable unset; "~" stands for the test's working folder.
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("folder");  // below the working folder; empty: no journal
    QTest::newRow("data home set") << "~/data"
                                   << "~/home"
                                   << "data/korvanel/runs";
    QTest::newRow("home only") << "-"
                               << "~/home"
                               << "home/.local/share/korvanel/runs";
    QTest::newRow("neither set") << "-"
                                 << "-"
                                 << "";
    QTest::newRow("home is the root folder") << "-"
                                             << "/"
                                             << "";
}

// The program's own window (no journal folder of the test's) takes the journal folder from the
// environment at START. Where the environment names no user folder, the run goes on without a
// journal, is told so once, and nothing is written into the root folder.
void Window1JournalTest::journalFolderComesFromTheEnvironment() {
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, home);
    QFETCH(QString, folder);
    Window1Seams seams = testSeams();
    seams.journalFolder.clear();
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();

    const bool rootDataBefore = std::filesystem::exists("/.local/share/korvanel");
    const auto setOrUnset = [](const char* name, QString value) {
        if (value == QStringLiteral("-")) {
            qunsetenv(name);
        } else {
            qputenv(name, value.replace(QLatin1Char('~'), QDir::currentPath()).toLocal8Bit());
        }
    };
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    setOrUnset("XDG_DATA_HOME", xdgDataHome);
    setOrUnset("HOME", home);
    startRun(w, 2);
    hadXdg ? qputenv("XDG_DATA_HOME", savedXdg) : qunsetenv("XDG_DATA_HOME");
    hadHome ? qputenv("HOME", savedHome) : qunsetenv("HOME");
    answer(w, "nyn");
    QCOMPARE(w.runSession().run().stepnum, 3);

    if (folder.isEmpty()) {
        QVERIFY(w.runSession().journal().path().empty());
        const QList<QMessageBox*> shown = journalMessages(w);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0]->text().contains(QString::fromLatin1(kNoDataFolderReason)),
                 qPrintable(shown[0]->text()));
        QCOMPARE(std::filesystem::exists("/.local/share/korvanel"), rootDataBefore);
        return;
    }
    QCOMPARE(journalMessages(w).size(), 0);
    QCOMPARE(QString::fromStdString(w.runSession().journal().path().parent_path().string()),
             QDir::current().filePath(folder));
    const std::optional<Journal> journal = readJournal(w.runSession().journal().path());
    QVERIFY(journal);
    QCOMPARE(journal->rows.size(), std::size_t{3});
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1JournalTest)
#include "window1_journal_test.moc"

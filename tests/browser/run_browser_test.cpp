// The run browser, driven with real key and mouse events on real widgets: the list of the
// journals folder, the filter, the columns that sort, the list kept current while runs write,
// a run seen again exactly as the main window showed it, the subject's plot and the exports.

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>

#include "browser/run_browser.h"
#include "browser/threshold_plot.h"
#include "display/window1_driver.h"
#include "graph/run_graph.h"
#include "journal/journal_reader.h"
#include "records/summary_csv.h"
#include "run/readouts.h"
#include "support/accessibility_checks.h"
#include "support/file_text.h"
#include "support/widget_test.h"
#include "ui/menu_bar1.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::accessibleDescription;
using testing_support::accessibleName;
using testing_support::fileText;

const fs::path kData = KORVANEL_RUNS_TEST_DATA;

QString cell(const RunBrowser& browser, int row, int column) {
    return browser.RunTable->model()->index(row, column).data().toString();
}

// The files of the rows as shown, top to bottom.
QStringList shownFiles(const RunBrowser& browser) {
    QStringList files;
    for (int row = 0; row < browser.RunTable->model()->rowCount(); ++row)
        files << cell(browser, row, RunListModel::File);
    return files;
}

int shownRowOf(const RunBrowser& browser, const QString& file) {
    return static_cast<int>(shownFiles(browser).indexOf(file));
}

// Clicks the row of `file` as an operator would.
void clickRow(RunBrowser& browser, const QString& file) {
    const int row = shownRowOf(browser, file);
    QVERIFY2(row >= 0, qPrintable(file));
    QTableView* table = browser.RunTable;
    const QRect cellRect = table->visualRect(table->model()->index(row, RunListModel::Subject));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
}

// Every file's bytes, to show that browsing changed none.
std::map<fs::path, QByteArray> fingerprints(const fs::path& folder) {
    std::map<fs::path, QByteArray> prints;
    for (const auto& item : fs::directory_iterator(folder)) {
        QFile file(QString::fromStdString(item.path().string()));
        if (file.open(QIODevice::ReadOnly))
            prints[item.path()] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return prints;
}

void setOld(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 3650));
}

// Copies a fixture folder's journals into `to`, the files that are no journals dated long ago.
void copyJournals(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& item : fs::directory_iterator(from)) {
        fs::copy_file(item.path(), to / item.path().filename());
        setOld(to / item.path().filename());
    }
}

// Opens a guide-row popup of the main window with the mouse and clicks `percent` in its list.
void choosePercentage(QComboBox& popup, int percent) {
    QTest::mouseClick(&popup, Qt::LeftButton);
    QAbstractItemView* list = popup.view();
    QTRY_VERIFY(list->isVisible());
    // A popup takes no click in the first moments after it opened (a slow double click).
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QModelIndex item = list->model()->index(percent, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QTRY_COMPARE(popup.currentIndex(), percent);
}

class RunBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE(); }
    void init();
    void cleanup();
    void listsEveryJournalNewestFirstAndWhyAFileCannotBeRead();
    void aColumnHeaderSortsByItsColumn();
    void typingFiltersBySubject();
    void aSelectedRunShowsItsHistoryReadoutsGraphAndPlotAndNothingIsWritten();
    void theGraphIsTheMainWindowsGraphOfTheSameRun();
    void theListFollowsRunsThatWriteTheirJournals();
    void openedAgainOverItsCacheItReadsOnlyWhatChanged();
    void thePlotIsSavedAsPngAndSvg();
    void thePlotsTitleShowsASubjectsControlCharactersEscaped();
    void theExportsTakeTheSelectedRuns();
    void exportsThatCannotBeWrittenSayWhy();
    void everyControlSaysWhatItIsFor();
    void answerKeysPressedInTheBrowserDuringARunAreAnswers();
    void escapeClosesTheBrowserWhichKeepsItsSizeAndColumns();
    void thePlotFollowsTheList();
    void theExportDialogsMakeANewFolderAndSayWhereTheyWrote();
    void runsAreMarkedFromTheBrowserWithoutTouchingTheirJournals();
    void aNoteIsNeverWrittenThroughALinkOntoTheJournal();
    void savePlotProposesASafeNameInTheLastFolderUsed();
    void restAndActiveAreKeptApartInTheListAndThePlot();
    void theSessionsThresholdIsChosenPerMuscleAndState();
    void anExportDuringARunLeavesTheRunOutAndSaysSo();

private:
    std::unique_ptr<RunBrowser> openBrowser(const fs::path& folder);
    testing_support::WidgetFixture fixture_;
    fs::path work_;
};

void RunBrowserTest::init() {
    QVERIFY(fixture_.setUp());
    work_ = fixture_.path().toStdString();
}

void RunBrowserTest::cleanup() {
    fixture_.tearDown();
}

std::unique_ptr<RunBrowser> RunBrowserTest::openBrowser(const fs::path& folder) {
    auto browser = std::make_unique<RunBrowser>(folder);
    browser->show();
    browser->activateWindow();
    if (!QTest::qWaitForWindowActive(browser.get())) return nullptr;
    return browser;
}

void RunBrowserTest::listsEveryJournalNewestFirstAndWhyAFileCannotBeRead() {
    copyJournals(kData / "journals", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    QCOMPARE(shownFiles(*browser),
             QStringList({"S016_2026-11-10_080000.csv", "S014_2026-11-09_093000.csv",
                          "S015_2026-11-03_101500.csv", "S014_2026-11-02_091500.csv",
                          "2026-10-20_140000.csv", "garbage.csv", "empty.csv"}));
    QCOMPARE(cell(*browser, 0, RunListModel::Started), QStringLiteral("2026-11-10 08:00:00"));
    QCOMPARE(cell(*browser, 0, RunListModel::Subject), QStringLiteral("S016"));
    QCOMPARE(cell(*browser, 0, RunListModel::Answers), QStringLiteral("5"));
    QCOMPARE(cell(*browser, 0, RunListModel::Estimate), QStringLiteral("51.51"));
    QCOMPARE(cell(*browser, 0, RunListModel::Interval), QStringLiteral("47.32 - 55.33"));
    QCOMPARE(cell(*browser, 0, RunListModel::Run), QStringLiteral("interrupted"));
    QCOMPARE(cell(*browser, 3, RunListModel::Run), QStringLiteral("ended"));
    QCOMPARE(cell(*browser, 4, RunListModel::Run), QStringLiteral("not recorded"));
    QVERIFY(cell(*browser, 2, RunListModel::Run).startsWith("ended; damaged at line 16"));
    QCOMPARE(cell(*browser, 6, RunListModel::Run),
             QStringLiteral("cannot be read: the file is empty"));
    QVERIFY(
        cell(*browser, 5, RunListModel::Run).startsWith("cannot be read: line 1: not a Korvanel"));
    QVERIFY(browser->FolderLine->text().startsWith("7 journal files in "));
}

void RunBrowserTest::aColumnHeaderSortsByItsColumn() {
    copyJournals(kData / "journals", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    QHeaderView* header = browser->RunTable->horizontalHeader();
    const auto clickHeader = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader(RunListModel::Answers);
    QCOMPARE(header->sortIndicatorSection(), int(RunListModel::Answers));
    QStringList answers;
    for (int row = 0; row < 5; ++row)
        answers << cell(*browser, row, RunListModel::Answers);
    // As numbers, not as texts ("12" after "8"); files that are no runs have none.
    QCOMPARE(answers, QStringList({"5", "7", "8", "12", "20"}));
    clickHeader(RunListModel::Answers);
    QCOMPARE(cell(*browser, 2, RunListModel::Answers), QStringLiteral("20"));
    QCOMPARE(cell(*browser, 6, RunListModel::Answers), QStringLiteral("5"));
    clickHeader(RunListModel::Subject);
    QCOMPARE(cell(*browser, browser->RunTable->model()->rowCount() - 1, RunListModel::Subject),
             QStringLiteral("S016"));
}

void RunBrowserTest::typingFiltersBySubject() {
    copyJournals(kData / "journals", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    browser->SubjectFilter->setFocus();
    QTest::keyClicks(browser->SubjectFilter, "s014");
    QCOMPARE(shownFiles(*browser),
             QStringList({"S014_2026-11-09_093000.csv", "S014_2026-11-02_091500.csv"}));
    QTest::keyClick(browser->SubjectFilter, Qt::Key_Backspace);
    QCOMPARE(shownFiles(*browser).size(), 4);  // S014 twice, S015, S016; no file without a run
    browser->SubjectFilter->selectAll();
    QTest::keyClick(browser->SubjectFilter, Qt::Key_Delete);
    QCOMPARE(shownFiles(*browser).size(), 7);
}

void RunBrowserTest::aSelectedRunShowsItsHistoryReadoutsGraphAndPlotAndNothingIsWritten() {
    copyJournals(kData / "journals", work_ / "runs");
    const auto before = fingerprints(work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-02_091500.csv");

    const QStringList history = browser->History->toPlainText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(history.size(), 20);
    QCOMPARE(history.front() + '\r',
             QString::fromStdString(historyLine(20, 53.02, 0, {50.973483699999996, 55.5542921})));
    QCOMPARE(browser->MtEstimate->text(), QStringLiteral("MT Estimate: 53.29"));
    QCOMPARE(browser->Confidence->text(), QStringLiteral("CI: 50.97 - 55.55"));
    // Stage 2 at the 20th answer of method 2: the readouts are yellow, as on screen.
    QCOMPARE(browser->MtEstimate->palette().color(QPalette::WindowText), toQColor(stageColour(2)));
    const GuideTables tables;
    const GuideRowText row1 = guideRowText(80, 53.29, 20, tables);
    QCOMPARE(browser->GuideRows[0]->text(),
             QStringLiteral("80%:  %1   %2")
                 .arg(QString::fromStdString(row1.value), QString::fromStdString(row1.interval)));
    QVERIFY(!browser->graphImage().isNull());
    QCOMPARE(browser->Graph->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             browser->graphImage().convertToFormat(QImage::Format_RGB32));
    // The subject's two runs on the plot.
    const auto layout = thresholdPlotLayout(thresholdHistory(browser->model().entries(), "S014"),
                                            QSize(kPlotWidth, kPlotHeight));
    QCOMPARE(layout.dots.size(), std::size_t{2});
    for (const QPointF& dot : layout.dots)
        QCOMPARE(browser->plotImage().pixel(dot.toPoint()), kPlotPointColour);

    // A run without answers past the third shows no estimate; a file that is no run nothing.
    clickRow(*browser, "empty.csv");
    QCOMPARE(browser->History->toPlainText(), QString());
    QCOMPARE(browser->MtEstimate->text(), QString());
    QVERIFY(browser->graphImage().isNull());
    QCOMPARE(fingerprints(work_ / "runs"), before);
}

void RunBrowserTest::theGraphIsTheMainWindowsGraphOfTheSameRun() {
    testing_support::putPrefs(testing_support::kOpeningValuesPrefs);
    auto window = testing_support::openMainWindow();
    QVERIFY(window);
    testing_support::startRun(*window, 2);
    testing_support::answer(*window, "nynyynnyynynyynny");
    choosePercentage(*window->PopupMenu2, 110);

    // File > Runs…, with the mouse.
    QMenuBar* bar = window->menuBar();
    auto* menuBar = qobject_cast<MenuBar1*>(bar);
    QVERIFY(menuBar);
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(menuBar->FileMenu->menuAction()).center());
    QTRY_VERIFY(menuBar->FileMenu->isVisible());
    QTest::mouseClick(menuBar->FileMenu, Qt::LeftButton, {},
                      menuBar->FileMenu->actionGeometry(menuBar->FileRuns).center());
    QTRY_VERIFY(window->runBrowser() && window->runBrowser()->isVisible());
    RunBrowser& browser = *window->runBrowser();
    QCOMPARE(shownFiles(browser).size(), 1);
    clickRow(browser, shownFiles(browser).front());

    QCOMPARE(browser.graphImage().convertToFormat(QImage::Format_RGB32),
             window->pictureBuffer().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(browser.MtEstimate->text(), window->StaticText1->text());
    QCOMPARE(browser.Confidence->text(), window->StaticText2->text());
    QCOMPARE(browser.History->toPlainText(),
             QString(window->EditField2->text()).replace('\r', '\n'));
    const QList<std::pair<QLabel*, QLabel*>> guides = {{window->StaticText7, window->StaticText3},
                                                       {window->StaticText8, window->StaticText23},
                                                       {window->StaticText9, window->StaticText24}};
    const int percents[] = {80, 110, 120};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(browser.GuideRows[static_cast<std::size_t>(i)]->text(),
                 QStringLiteral("%1%:  %2   %3")
                     .arg(percents[i])
                     .arg(guides[i].first->text(), guides[i].second->text()));
    }
    // The guide rows follow the percentages chosen in the main window.
    choosePercentage(*window->PopupMenu1, 90);
    QVERIFY(browser.GuideRows[0]->text().startsWith("90%:  " + window->StaticText7->text()));
}

void RunBrowserTest::theListFollowsRunsThatWriteTheirJournals() {
    const fs::path runs = work_ / "data" / "runs";  // made by the first run, as in the program
    auto browser = openBrowser(runs);
    QVERIFY(browser);
    QCOMPARE(shownFiles(*browser).size(), 0);

    fs::create_directories(runs);
    fs::copy_file(kData / "journals" / "S014_2026-11-09_093000.csv", runs / "a.csv");
    QTRY_COMPARE(shownFiles(*browser), QStringList({"a.csv"}));
    QCOMPARE(cell(*browser, 0, RunListModel::Answers), QStringLiteral("12"));
    clickRow(*browser, "a.csv");
    QCOMPARE(browser->History->toPlainText().count('\n'), 12);

    // The run goes on: a 13th answer, then its end.
    std::ofstream(runs / "a.csv", std::ios::app) << "13,30.78,31,1,30.5,28.7,32.3,1\n";
    QTRY_COMPARE(cell(*browser, 0, RunListModel::Answers), QStringLiteral("13"));
    QCOMPARE(browser->History->toPlainText().count('\n'), 13);
    std::ofstream(runs / "a.csv", std::ios::app) << "# ended,2026-11-09 09:41:00,quit\n";
    QTRY_COMPARE(cell(*browser, 0, RunListModel::Run), QStringLiteral("ended"));

    // A run started meanwhile, its journal written by the program's own writer.
    RunJournal journal;
    journal.begin(runs, journalHeader(2, {20, 80}, {2027, 1, 5, 10, 0, 0}));
    QTRY_COMPARE(shownFiles(*browser).size(), 2);
    QTRY_COMPARE(cell(*browser, 0, RunListModel::Started), QStringLiteral("2027-01-05 10:00:00"));
    PestRun run;
    run.start(20, 80, kRunSpread);
    journal.append(journalRowOf(*run.record(1, 2), 0));
    QTRY_COMPARE(cell(*browser, 0, RunListModel::Answers), QStringLiteral("1"));

    fs::remove(runs / "a.csv");
    QTRY_COMPARE(shownFiles(*browser).size(), 1);
}

// The main window keeps the journals read (in the background, once it has opened) for the
// browser: opened over them, and opened again, it reads only the journals that changed.
void RunBrowserTest::openedAgainOverItsCacheItReadsOnlyWhatChanged() {
    const fs::path runs = work_ / "runs";
    copyJournals(kData / "journals", runs);
    auto cache = std::make_shared<RunListCache>();
    listRuns(runs, *cache);
    const std::size_t reads = cache->reads();
    {
        RunBrowser browser(runs, cache);
        QCOMPARE(browser.model().rowCount(), 7);
    }
    QCOMPARE(cache->reads(), reads);
    std::ofstream(runs / "S014_2026-11-09_093000.csv", std::ios::app)
        << "13,30.78,31,1,30.5,28.7,32.3,1\n";
    RunBrowser again(runs, cache);
    QCOMPARE(cache->reads(), reads + 1);
    RunBrowser fresh(runs);
    QCOMPARE(shownFiles(again), shownFiles(fresh));
    for (int row = 0; row < fresh.model().rowCount(); ++row) {
        for (int column = 0; column < RunListModel::ColumnCount; ++column)
            QCOMPARE(cell(again, row, column), cell(fresh, row, column));
    }
}

void RunBrowserTest::thePlotIsSavedAsPngAndSvg() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-09_093000.csv");
    QVERIFY(browser->SavePlot->isEnabled());

    QCOMPARE(browser->savePlotTo(work_ / "plot.png"), std::nullopt);
    QImage saved(QString::fromStdString((work_ / "plot.png").string()));
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), browser->plotImage());
    QCOMPARE(browser->savePlotTo(work_ / "plot.svg"), std::nullopt);
    QSvgRenderer svg(QString::fromStdString((work_ / "plot.svg").string()));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(0, 0, kPlotWidth, kPlotHeight));
    QVERIFY(fileText(work_ / "plot.svg").find("Subject S014: motor threshold over time") !=
            std::string::npos);

    const auto failure = browser->savePlotTo("/dev/full");
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("/dev/full could not be written: No space left on device"));

    // A run without a subject has no plot to save.
    clickRow(*browser, "2026-10-20_140000.csv");
    QVERIFY(!browser->SavePlot->isEnabled());
}

// A subject identifier is text from a file: an escape sequence or a change of direction in it
// reaches neither the plot nor the saved picture's title.
void RunBrowserTest::thePlotsTitleShowsASubjectsControlCharactersEscaped() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    const fs::path journal = work_ / "runs" / "S014_2026-11-09_093000.csv";
    std::string text = fileText(journal);
    const std::string subject = "# subject,S014\n";
    text.replace(text.find(subject), subject.size(), "# subject,S\x1b[2J\u202e14\n");
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-09_093000.csv");
    QCOMPARE(browser->savePlotTo(work_ / "plot.svg"), std::nullopt);
    const std::string svg = fileText(work_ / "plot.svg");
    QVERIFY2(svg.find("Subject S\\x1b[2J\\u202e14: motor threshold over time") != std::string::npos,
             svg.c_str());
    QVERIFY(svg.find('\x1b') == std::string::npos);
}

void RunBrowserTest::theExportsTakeTheSelectedRuns() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-02_091500.csv");
    QTableView* table = browser->RunTable;
    const int second = shownRowOf(*browser, "S-015_2026-11-03_101500.csv");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->model()->index(second, 1)).center());
    QCOMPARE(table->selectionModel()->selectedRows().size(), 2);

    QCOMPARE(browser->exportTo(work_ / "export"), std::nullopt);
    QCOMPARE(
        QString::fromStdString(fileText(work_ / "export" / "participants.tsv")),
        QStringLiteral("participant_id\tsubject_identifier\nsub-S014\tS014\nsub-S015\tS-015\n"));
    QTRY_VERIFY(browser->findChild<QMessageBox*>("RunBrowserMessage"));
    QVERIFY(browser->findChild<QMessageBox*>("RunBrowserMessage")
                ->text()
                .startsWith("Exported 2 runs of 2 participants to "));

    QCOMPARE(browser->saveSummaryTo(work_ / "runs.csv"), std::nullopt);
    const std::string summary = fileText(work_ / "runs.csv");
    QCOMPARE(std::count(summary.begin(), summary.end(), '\n'), 3);

    // With nothing selected, every run the filter shows.
    table->clearSelection();
    QTest::keyClicks(browser->SubjectFilter, "S014");
    QCOMPARE(browser->saveSummaryTo(work_ / "s014.csv"), std::nullopt);
    QCOMPARE(fileText(work_ / "s014.csv"),
             summaryCsv(runsOfSubject(listRuns(work_ / "runs").entries, "S014")));
}

void RunBrowserTest::exportsThatCannotBeWrittenSayWhy() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    fs::create_directories(work_ / "full");
    std::ofstream(work_ / "full" / "mine.txt") << "keep";
    QCOMPARE(browser->exportTo(work_ / "full"),
             QString::fromStdString((work_ / "full").string()) +
                 " is not empty: choose an empty or new folder.");
    QCOMPARE(browser->saveSummaryTo("/dev/full"),
             QStringLiteral("/dev/full could not be written: No space left on device"));
    QCOMPARE(std::distance(fs::directory_iterator(work_ / "full"), fs::directory_iterator()), 1);
}

void RunBrowserTest::everyControlSaysWhatItIsFor() {
    copyJournals(kData / "journals", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-02_091500.csv");
    const QList<QWidget*> pictures = {browser->SubjectFilter, browser->RunTable, browser->History,
                                      browser->Graph, browser->Plot};
    for (QWidget* control : pictures) {
        QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(!accessibleDescription(control).isEmpty(), qPrintable(control->objectName()));
    }
    const QList<QWidget*> texts = {
        browser->FolderLine,    browser->MtEstimate,   browser->Confidence, browser->GuideRows[0],
        browser->GuideRows[1],  browser->GuideRows[2], browser->SavePlot,   browser->ExportBids,
        browser->ExportSummary, browser->CloseButton};
    for (QWidget* control : texts)
        QVERIFY2(!accessibleDescription(control).isEmpty(), qPrintable(control->objectName()));
    QCOMPARE(accessibleName(browser->MtEstimate), QStringLiteral("MT Estimate: 53.29"));
    // The filter is reached with Alt+S from anywhere in the browser.
    browser->RunTable->setFocus();
    QTest::keyClick(browser.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), browser->SubjectFilter);
}

// File > Runs… during a run: the success key pressed in the browser is an answer of the run,
// in the journal as in the main window; the browser says so, and its filter takes no keys.
void RunBrowserTest::answerKeysPressedInTheBrowserDuringARunAreAnswers() {
    testing_support::putPrefs(testing_support::kOpeningValuesPrefs);
    auto window = testing_support::openMainWindow();
    QVERIFY(window);
    testing_support::startRun(*window, 2);
    testing_support::answer(*window, "ny");
    window->findChild<QAction*>(QStringLiteral("FileRuns"))->trigger();
    QTRY_VERIFY(window->runBrowser() && window->runBrowser()->isVisible());
    RunBrowser& browser = *window->runBrowser();
    QApplication::setActiveWindow(&browser);
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    QVERIFY(browser.AnswerKeysLine->isVisible());
    QVERIFY2(browser.AnswerKeysLine->text().contains(window->StaticText6->text().simplified()),
             qPrintable(browser.AnswerKeysLine->text()));
    QVERIFY(browser.SubjectFilter->isReadOnly());

    // The success key ("1"), pressed on the list and in the filter: two answers.
    browser.RunTable->setFocus();
    QTest::keyClick(browser.RunTable, Qt::Key_1);
    QVERIFY(testing_support::waitForAnswers(*window));
    browser.SubjectFilter->setFocus();
    QTest::keyClick(browser.SubjectFilter, Qt::Key_0);
    QVERIFY(testing_support::waitForAnswers(*window));
    QTRY_COMPARE(window->runSession().run().stepnum, 4);
    QVERIFY(browser.SubjectFilter->text().isEmpty());
    const Journal journal = readJournalFile(window->runSession().journal().path());
    QCOMPARE(journal.answerCount(), std::size_t{4});
    QCOMPARE(journal.allRows()[2].response, 1);
    QCOMPARE(journal.allRows()[3].response, 0);
    // A key that is no answer works in the browser as usual.
    QTest::keyClick(browser.SubjectFilter, Qt::Key_S);
    QCOMPARE(window->runSession().run().stepnum, 4);

    // After Reset the browser has its keys again: "1" types into the filter.
    QTest::mouseClick(window->PushButton3, Qt::LeftButton);
    QVERIFY(!browser.AnswerKeysLine->isVisible());
    QVERIFY(!browser.SubjectFilter->isReadOnly());
    QApplication::setActiveWindow(&browser);
    browser.SubjectFilter->setFocus();
    QTest::keyClicks(browser.SubjectFilter, QStringLiteral("S1"));
    QCOMPARE(browser.SubjectFilter->text(), QStringLiteral("S1"));
    QCOMPARE(readJournalFile(window->runSession().journal().path()).answerCount(), std::size_t{4});
}

void RunBrowserTest::escapeClosesTheBrowserWhichKeepsItsSizeAndColumns() {
    copyJournals(kData / "journals", work_ / "runs");
    const fs::path settings = work_ / "korvanel.conf";
    {
        RunBrowser browser(work_ / "runs", nullptr, settings);
        browser.show();
        QVERIFY(QTest::qWaitForWindowActive(&browser));
        browser.resize(900, 640);
        browser.RunTable->setColumnWidth(RunListModel::Subject, 217);
        browser.RunTable->setFocus();
        QTest::keyClick(browser.RunTable, Qt::Key_Escape);
        QVERIFY(!browser.isVisible());
    }
    RunBrowser again(work_ / "runs", nullptr, settings);
    QCOMPARE(again.size(), QSize(900, 640));
    QCOMPARE(again.RunTable->columnWidth(RunListModel::Subject), 217);

    // What is no size or no header state is left alone.
    {
        QFile file(QString::fromStdString(settings.string()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[browser]\nsize=@Size(5 999999)\ncolumns=@ByteArray(garbage)\n");
    }
    RunBrowser damaged(work_ / "runs", nullptr, settings);
    QCOMPARE(damaged.size(), QSize(1060, 780));
    QVERIFY(damaged.RunTable->columnWidth(RunListModel::Subject) != 217);
}

// A run of the selected run's subject goes on: the list shows its new estimate, and so do the
// plot and a plot saved then.
void RunBrowserTest::thePlotFollowsTheList() {
    fs::create_directories(work_ / "runs");
    fs::copy_file(kData / "journals" / "S014_2026-11-02_091500.csv",
                  work_ / "runs" / "S014_2026-11-02_091500.csv");
    setOld(work_ / "runs" / "S014_2026-11-02_091500.csv");
    fs::copy_file(kData / "journals" / "S014_2026-11-09_093000.csv", work_ / "runs" / "b.csv");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-02_091500.csv");
    const int before =
        static_cast<int>(thresholdHistory(browser->model().entries(), "S014").size());
    QCOMPARE(before, 2);

    std::ofstream(work_ / "runs" / "b.csv", std::ios::app) << "13,30.78,31,1,30.5,28.7,32.3,1\n";
    const int row = shownRowOf(*browser, "b.csv");
    QTRY_COMPARE(cell(*browser, row, RunListModel::Estimate), QStringLiteral("30.50"));
    const QImage expected = thresholdPlotImage(
        thresholdHistory(listRuns(work_ / "runs").entries, "S014"), QStringLiteral("S014"));
    QTRY_COMPARE(browser->plotImage(), expected);
    QCOMPARE(browser->savePlotTo(work_ / "plot.svg"), std::nullopt);
    QCOMPARE(QByteArray::fromStdString(fileText(work_ / "plot.svg")),
             thresholdPlotSvg(thresholdHistory(listRuns(work_ / "runs").entries, "S014"),
                              QStringLiteral("S014")));
}

// Export BIDS… takes the name of a folder that does not exist yet and makes it; Export
// Summary… says where it wrote.
void RunBrowserTest::theExportDialogsMakeANewFolderAndSayWhereTheyWrote() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    const QString folder = QString::fromStdString((work_ / "new-export").string());
    const QString table = QString::fromStdString((work_ / "all.csv").string());
    {
        testing_support::ModalDriver driver;
        driver.then<QFileDialog>([folder](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(folder);  // typed as the operator would, then Return
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(browser->ExportBids, Qt::LeftButton);
        QTRY_COMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages[0].startsWith(QStringLiteral("Exported 6 runs")),
                 qPrintable(driver.messages[0]));
        driver.then<QFileDialog>([table](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(table);  // typed as the operator would, then Return
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(browser->ExportSummary, Qt::LeftButton);
        QTRY_COMPARE(driver.messages.size(), 2);
        QCOMPARE(driver.messages[1], QStringLiteral("The summary was written to ") + table);
    }
    QVERIFY(fs::exists(work_ / "new-export" / "participants.tsv"));
    QVERIFY(fs::exists(work_ / "all.csv"));
}

// Not valid with a reason, a note, the session's threshold: set with the mouse and the
// keyboard, written beside the journal (whose bytes stay), shown in the list and its filter.
void RunBrowserTest::runsAreMarkedFromTheBrowserWithoutTouchingTheirJournals() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    const auto before = fingerprints(work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    QVERIFY(!browser->MarkNotValid->isEnabled());  // no run selected
    const QString first = QStringLiteral("S014_2026-11-02_091500.csv");
    const QString second = QStringLiteral("S014_2026-11-02_093000.csv");
    clickRow(*browser, first);
    {
        testing_support::ModalDriver driver;
        driver.then<QInputDialog>([](QInputDialog* dialog) {
            auto* reason = dialog->findChild<QComboBox*>();
            QVERIFY(reason);
            reason->lineEdit()->selectAll();
            QTest::keyClicks(reason->lineEdit(), QStringLiteral("coil moved twice"));
            QTest::keyClick(reason->lineEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(browser->MarkNotValid, Qt::LeftButton);
    }
    const int row = shownRowOf(*browser, first);
    QCOMPARE(cell(*browser, row, RunListModel::Marks),
             QStringLiteral("not valid: coil moved twice"));
    QCOMPARE(browser->MarkNotValid->text(), QStringLiteral("Mark &Valid Again"));
    QCOMPARE(readMarks(work_ / "runs" / first.toStdString()).marks.notValidReason,
             std::string("coil moved twice"));

    // Valid only: the run marked not valid leaves the list, and comes back.
    QTest::mouseClick(browser->ValidOnly, Qt::LeftButton);
    QCOMPARE(shownRowOf(*browser, first), -1);
    QVERIFY(shownRowOf(*browser, second) >= 0);
    QTest::mouseClick(browser->ValidOnly, Qt::LeftButton);
    QVERIFY(shownRowOf(*browser, first) >= 0);

    clickRow(*browser, second);
    QTest::mouseClick(browser->SessionThreshold, Qt::LeftButton);
    {
        testing_support::ModalDriver driver;
        driver.then<QInputDialog>([](QInputDialog* dialog) {
            auto* text = dialog->findChild<QPlainTextEdit*>();
            QVERIFY(text);
            QTest::keyClicks(text, QStringLiteral("the better coil position"));
            dialog->done(QDialog::Accepted);
        });
        QTest::mouseClick(browser->EditNote, Qt::LeftButton);
    }
    QCOMPARE(cell(*browser, shownRowOf(*browser, second), RunListModel::Marks),
             QStringLiteral("session's threshold; note"));
    const RunMarks marks = readMarks(work_ / "runs" / second.toStdString()).marks;
    QVERIFY(marks.sessionThreshold);
    QCOMPARE(marks.note, std::string("the better coil position"));
    // One threshold per session, muscle and state: the first run was at rest, the second's state
    // was not given, so marking the first leaves the second's mark.
    clickRow(*browser, first);
    QTest::mouseClick(browser->SessionThreshold, Qt::LeftButton);
    QVERIFY(readMarks(work_ / "runs" / second.toStdString()).marks.sessionThreshold);
    QVERIFY(readMarks(work_ / "runs" / first.toStdString()).marks.sessionThreshold);

    // Valid again; the journals are as they were, byte for byte.
    QTest::mouseClick(browser->MarkNotValid, Qt::LeftButton);
    QVERIFY(browser->model().entries().size() > 0);
    QCOMPARE(readMarks(work_ / "runs" / first.toStdString()).marks.notValid, false);
    for (const auto& [file, print] : before)
        QCOMPARE(fingerprints(work_ / "runs").at(file), print);
}

// A .marks file that is a link to its own journal: Note… says once that the marks file could not
// be written and why, and the journal keeps every byte.
void RunBrowserTest::aNoteIsNeverWrittenThroughALinkOntoTheJournal() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    const QString name = QStringLiteral("S014_2026-11-02_093000.csv");
    const fs::path journal = work_ / "runs" / name.toStdString();
    const fs::path marks = work_ / "runs" / "S014_2026-11-02_093000.marks";
    fs::create_symlink(journal.filename(), marks);
    const std::string before = fileText(journal);
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, name);
    QVERIFY(browser->EditNote->isEnabled());
    {
        testing_support::ModalDriver driver;
        driver.then<QInputDialog>([](QInputDialog* dialog) {
            auto* text = dialog->findChild<QPlainTextEdit*>();
            QVERIFY(text);
            QTest::keyClicks(text, QStringLiteral("overwrites the journal?"));
            dialog->done(QDialog::Accepted);
        });
        QTest::mouseClick(browser->EditNote, Qt::LeftButton);
    }
    QTRY_VERIFY(browser->findChild<QMessageBox*>("RunBrowserMessage"));
    const auto boxes = browser->findChildren<QMessageBox*>(QStringLiteral("RunBrowserMessage"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.front()->text(), qPath(marks) + " could not be written: Is a symbolic link");
    QCOMPARE(fileText(journal), before);
    QVERIFY(fs::is_symlink(marks));
    QCOMPARE(fs::read_symlink(marks), journal.filename());
}

}  // namespace
}  // namespace korvanel

namespace korvanel {

// A subject "/tmp/elsewhere/evil" must not lead the dialog elsewhere: the proposal is one safe
// name in the folder the operator last used (the home folder at first), and after a save it is
// in that save's folder.
void RunBrowserTest::savePlotProposesASafeNameInTheLastFolderUsed() {
    copyJournals(kData / "two_subjects", work_ / "runs");
    const fs::path journal = work_ / "runs" / "S014_2026-11-09_093000.csv";
    std::string text = fileText(journal);
    const std::string subjectLine = "# subject,S014\n";
    text.replace(text.find(subjectLine), subjectLine.size(), "# subject,/tmp/elsewhere/evil\n");
    std::ofstream(journal, std::ios::trunc) << text;
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    clickRow(*browser, "S014_2026-11-09_093000.csv");
    QVERIFY(browser->SavePlot->isEnabled());
    const QString name = QStringLiteral("tmp_elsewhere_evil-threshold-over-time.png");
    QCOMPARE(browser->proposedPlotFile(), QDir::home().filePath(name));

    const QString chosen = QString::fromStdString((work_ / "plots").string());
    QVERIFY(QDir().mkpath(chosen));
    QString proposedFolder;
    QString proposedName;
    {
        testing_support::ModalDriver driver;
        driver.then<QFileDialog>([&](QFileDialog* dialog) {
            proposedFolder = dialog->directory().absolutePath();
            proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->setDirectory(chosen);             // another folder, the proposed name
            static_cast<QDialog*>(dialog)->accept();  // as "Save" does
        });
        QTest::mouseClick(browser->SavePlot, Qt::LeftButton);
        QTRY_VERIFY(driver.allStepsDone());
    }
    QCOMPARE(proposedFolder, QDir::home().absolutePath());
    QCOMPARE(proposedName, name);
    QTRY_VERIFY(fs::exists(work_ / "plots" / name.toStdString()));
    QVERIFY(!fs::exists("/tmp/elsewhere"));
    QCOMPARE(browser->proposedPlotFile(), QDir(chosen).filePath(name));
}

namespace {

// The messages the browser has told, oldest first.
QStringList toldMessages(const RunBrowser& browser) {
    QStringList texts;
    for (const QMessageBox* box :
         browser.findChildren<QMessageBox*>(QStringLiteral("RunBrowserMessage")))
        texts << box->text();
    return texts;
}

// Whether a pixel at `at` or just above or below it is drawn in ink: darker than the grid.
bool inkNear(const QImage& picture, QPointF at) {
    for (int dy = -1; dy <= 1; ++dy) {
        const QRgb pixel = picture.pixel(at.toPoint() + QPoint(0, dy));
        if (qRed(pixel) < 0xdd || qGreen(pixel) < 0xdd || qBlue(pixel) < 0xdd) return true;
    }
    return false;
}

const QString kRestingFdi = QStringLiteral("S020_2027-03-04_091000.csv");
const QString kActiveFdi = QStringLiteral("S020_2027-03-04_092500.csv");
const QString kRestingApb = QStringLiteral("S020_2027-03-04_094000.csv");
const QString kRestingFdiAgain = QStringLiteral("S020_2027-03-04_095500.csv");

}  // namespace

// One morning of subject S020: FDI at rest, FDI active, APB at rest, FDI at rest again, a
// quarter of an hour apart. The list names each run's muscle state; the plot draws three
// series, each in its colour and named in the legend, its runs spread by their time of day.
void RunBrowserTest::restAndActiveAreKeptApartInTheListAndThePlot() {
    copyJournals(kData / "rest_and_active", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    QCOMPARE(browser->RunTable->model()->headerData(RunListModel::MuscleState, Qt::Horizontal),
             QVariant(QStringLiteral("Muscle state")));
    QCOMPARE(cell(*browser, shownRowOf(*browser, kRestingFdi), RunListModel::MuscleState),
             QStringLiteral("rest"));
    QCOMPARE(cell(*browser, shownRowOf(*browser, kActiveFdi), RunListModel::MuscleState),
             QStringLiteral("active"));
    QCOMPARE(cell(*browser, shownRowOf(*browser, kRestingApb), RunListModel::Muscle),
             QStringLiteral("APB"));
    clickRow(*browser, kActiveFdi);

    const std::vector<ThresholdPoint> points = thresholdHistory(browser->model().entries(), "S020");
    const ThresholdPlotLayout layout = thresholdPlotLayout(points, QSize(kPlotWidth, kPlotHeight));
    QCOMPARE(layout.dots.size(), std::size_t{4});
    // A quarter of an hour apart on an axis of about two hours: far apart, in time order.
    for (std::size_t i = 1; i < layout.dots.size(); ++i)
        QVERIFY2(layout.dots[i].x() - layout.dots[i - 1].x() > 60,
                 qPrintable(
                     QStringLiteral("%1 %2").arg(layout.dots[i - 1].x()).arg(layout.dots[i].x())));
    const QImage& plot = browser->plotImage();
    const QRgb restingFdi = plot.pixel(layout.dots[0].toPoint());
    const QRgb activeFdi = plot.pixel(layout.dots[1].toPoint());
    const QRgb restingApb = plot.pixel(layout.dots[2].toPoint());
    QCOMPARE(plot.pixel(layout.dots[3].toPoint()), restingFdi);
    QVERIFY(restingFdi != activeFdi && restingFdi != restingApb && activeFdi != restingApb);
    for (QRgb colour : {restingFdi, activeFdi, restingApb})
        QVERIFY2(
            std::find(kSeriesColours.begin(), kSeriesColours.end(), colour) != kSeriesColours.end(),
            qPrintable(QString::number(colour, 16)));
    // The resting FDI runs are joined past the active run, which no join reaches.
    QVERIFY(inkNear(plot, (layout.dots[0] + layout.dots[3]) / 2));
    QVERIFY(!inkNear(plot, (layout.dots[0] + layout.dots[1]) / 2));
    QVERIFY(!inkNear(plot, (layout.dots[1] + layout.dots[2]) / 2));

    QStringList legend;
    for (const PlotLegendEntry& entry : layout.legend) {
        legend << entry.label;
        QCOMPARE(plot.pixel(entry.marker.toPoint()), seriesColour(entry.series));
    }
    QCOMPARE(legend, QStringList({"APB, rest", "FDI, rest", "FDI, active"}));
    QCOMPARE(plot.pixel(layout.legend[1].marker.toPoint()), restingFdi);
    QCOMPARE(plot.pixel(layout.legend[2].marker.toPoint()), activeFdi);

    QCOMPARE(browser->savePlotTo(work_ / "plot.svg"), std::nullopt);
    const std::string svg = fileText(work_ / "plot.svg");
    for (const char* text :
         {">APB, rest<", ">FDI, rest<", ">FDI, active<", ">09:30<", ">2027-03-04<"})
        QVERIFY2(svg.find(text) != std::string::npos, text);
    QCOMPARE(browser->savePlotTo(work_ / "plot.png"), std::nullopt);
    QCOMPARE(QImage(QString::fromStdString((work_ / "plot.png").string()))
                 .convertToFormat(QImage::Format_RGB32),
             plot);
}

// Session's Threshold, clicked on the active run, leaves the resting runs' mark alone; clicked
// on the second resting FDI run, it takes the mark from the first and from no other run.
void RunBrowserTest::theSessionsThresholdIsChosenPerMuscleAndState() {
    copyJournals(kData / "rest_and_active", work_ / "runs");
    auto browser = openBrowser(work_ / "runs");
    QVERIFY(browser);
    const auto marked = [this](const QString& file) {
        return readMarks(work_ / "runs" / file.toStdString()).marks.sessionThreshold;
    };
    QVERIFY(marked(kRestingFdi) && marked(kRestingApb));
    clickRow(*browser, kActiveFdi);
    QVERIFY(!browser->SessionThreshold->isChecked());
    QTest::mouseClick(browser->SessionThreshold, Qt::LeftButton);
    QVERIFY(marked(kActiveFdi));
    QVERIFY(marked(kRestingFdi));
    QVERIFY(marked(kRestingApb));

    clickRow(*browser, kRestingFdiAgain);
    QTest::mouseClick(browser->SessionThreshold, Qt::LeftButton);
    QVERIFY(marked(kRestingFdiAgain));
    QVERIFY(!marked(kRestingFdi));
    QVERIFY(marked(kActiveFdi));
    QVERIFY(marked(kRestingApb));
    QCOMPARE(cell(*browser, shownRowOf(*browser, kRestingFdi), RunListModel::Marks), QString());
    QCOMPARE(cell(*browser, shownRowOf(*browser, kActiveFdi), RunListModel::Marks),
             QStringLiteral("session's threshold"));
}

// Export BIDS and Export Summary while the main window's run goes on: the run is in neither,
// the browser says so; after Reset both take it.
void RunBrowserTest::anExportDuringARunLeavesTheRunOutAndSaysSo() {
    copyJournals(kData / "rest_and_active", work_ / "runs");
    testing_support::putPrefs(testing_support::kOpeningValuesPrefs);
    auto window = testing_support::openMainWindow();
    QVERIFY(window);
    testing_support::startRun(*window, 2);
    testing_support::answer(*window, "nyny");
    const fs::path live = window->runSession().journal().path();
    QVERIFY(!live.empty());
    window->findChild<QAction*>(QStringLiteral("FileRuns"))->trigger();
    QTRY_VERIFY(window->runBrowser() && window->runBrowser()->isVisible());
    RunBrowser& browser = *window->runBrowser();
    QTRY_COMPARE(shownFiles(browser).size(), 5);
    const QString liveName = QString::fromStdString(live.filename().string());
    QCOMPARE(cell(browser, shownRowOf(browser, liveName), RunListModel::Run),
             QStringLiteral("in progress"));

    QCOMPARE(browser.exportTo(work_ / "export"), std::nullopt);
    QTRY_COMPARE(toldMessages(browser).size(), 1);
    QVERIFY2(toldMessages(browser)[0].startsWith("Exported 4 runs of 1 participant to "),
             qPrintable(toldMessages(browser)[0]));
    QVERIFY2(toldMessages(browser)[0].endsWith(
                 "Left out 1 run in progress (a Korvanel is still writing its journal; export it "
                 "again once it has ended):\n  " +
                 liveName),
             qPrintable(toldMessages(browser)[0]));
    QVERIFY(!fs::exists(work_ / "export" / "sub-unknown"));
    QCOMPARE(browser.saveSummaryTo(work_ / "runs.csv"), std::nullopt);
    QTRY_COMPARE(toldMessages(browser).size(), 2);
    QVERIFY2(toldMessages(browser)[1].contains("Left out 1 run in progress"),
             qPrintable(toldMessages(browser)[1]));
    QVERIFY(fileText(work_ / "runs.csv").find(live.filename().string()) == std::string::npos);
    QCOMPARE(readJournalFile(live).answerCount(), std::size_t{4});

    QTest::mouseClick(window->PushButton3, Qt::LeftButton);  // Reset: the run ends
    QCOMPARE(browser.exportTo(work_ / "after"), std::nullopt);
    QTRY_COMPARE(toldMessages(browser).size(), 3);
    QVERIFY2(toldMessages(browser)[2].startsWith("Exported 5 runs of 2 participants"),
             qPrintable(toldMessages(browser)[2]));
    QVERIFY(!toldMessages(browser)[2].contains("in progress"));
    QVERIFY(fs::exists(work_ / "after" / "sub-unknown"));
    QCOMPARE(browser.saveSummaryTo(work_ / "after.csv"), std::nullopt);
    QVERIFY(fileText(work_ / "after.csv").find(live.filename().string()) != std::string::npos);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::RunBrowserTest)
#include "run_browser_test.moc"

/*
 * Lists the run journals of one folder in a table you can sort and filter. For the current row it
 * shows the run's history, estimate, graph and guide rows, and the subject's thresholds over time.
 * RunListModel holds the entries and RunSubjectFilter sits between it and the table, so every view
 * index is mapped to a model row before an entry is read. A change in the folder restarts a short
 * single-shot timer that lists it anew through the shared cache; a change in one watched file
 * updates only that row. Marks, notes, exports and the plot are written by helpers, and a failure
 * is shown in a message box.
 */
#include "browser/run_browser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <set>

#include "browser/threshold_plot.h"
#include "graph/run_graph.h"
#include "platform/durable_file.h"
#include "platform/path_text.h"
#include "records/bids_export.h"
#include "records/runs_to_export.h"
#include "records/summary_csv.h"
#include "records/terminal_text.h"
#include "records/threshold_history.h"
#include "run/progress_cue.h"
#include "settings/settings_file.h"
#include "ui/accessible_texts.h"
#include "ui/answer_keys_line.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// Bursts of changes (a run starting writes its file and header at once) are read once.
constexpr int kRefreshDelayMs = 100;

// Gives a control the object name that describe() uses to find it, and returns the control, so it
// can be created and named in one expression.
template <class Control>
Control* named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A white picture of `size` saying `note` in its middle, where a picture has nothing to show.
QImage notePicture(QSize size, const QString& note) {
    // RGB32 filled white gives an opaque picture. The note is centred in the whole picture and
    // word-wrapped, so a long note breaks over several lines.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::darkGray);
    painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, note);
    return picture;
}

// The browser's size and column widths in the settings file.
constexpr const char* kSizeKey = "browser/size";
constexpr const char* kColumnsKey = "browser/columns";
// A restored side must lie in 200..20000 pixels, or the saved size is not used.
constexpr int kSmallestSide = 200;
constexpr int kLargestSide = 20000;
constexpr qsizetype kLargestColumnsState = 4096;  // a header's state is a few hundred bytes

// A run is under way for minutes, seldom hours; a file unchanged for a day is not being written.
constexpr auto kLately = std::chrono::hours(24);

// A file whose write time cannot be read counts as not changed lately and gets no watch. For
// example, a journal last written 25 hours ago is past kLately and is left unwatched.
bool changedLately(const fs::path& file) {
    std::error_code error;
    const auto changed = fs::last_write_time(file, error);
    return !error && fs::file_time_type::clock::now() - changed < kLately;
}

// The subject identifier comes from a journal: the plot's title shows it as text, a control
// character or a change of direction as its escape.
QString plotTitleSubject(const std::string& subject) {
    return qText(terminalText(subject));
}

// The message for a failed write: the path and the reason, both converted for display.
QString errorText(const FileError& error) {
    return QStringLiteral("%1 could not be written: %2")
        .arg(qPath(error.path), qText(error.reason));
}

}  // namespace

// --- The table ---

void RunListModel::setEntries(std::vector<RunEntry> entries) {
    // A full reset clears the views' selection and current index; refresh() therefore looks up the
    // remembered file again afterwards.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// A row with the same file is replaced in place and all its columns are signalled as changed;
// otherwise the entry is appended. Dynamic sorting in the proxy then moves it into order.
void RunListModel::putEntry(const RunEntry& entry) {
    const int row = rowOf(entry.file);
    if (row >= 0) {
        entries_[static_cast<std::size_t>(row)] = entry;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    const int end = static_cast<int>(entries_.size());
    beginInsertRows({}, end, end);
    entries_.push_back(entry);
    endInsertRows();
}

int RunListModel::rowOf(const fs::path& file) const {
    // Linear search by path. It gives -1 when the file is not listed, and refresh() and putEntry()
    // check for that.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].file == file) return static_cast<int>(i);
    }
    return -1;
}

int RunListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int RunListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Display text is taken from runListTexts by column index, so its array has to hold ColumnCount
// texts in column order. The sort role gives typed values, so numbers sort as numbers: answer
// counts 9 and 12 compare as 9 < 12, where their texts would put 12 first.
QVariant RunListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RunEntry& e = entry(index.row());
    const bool isRun = e.isRun();
    if (role == Qt::DisplayRole)
        return qText(runListTexts(e)[static_cast<std::size_t>(index.column())]);
    if (role == Qt::ToolTipRole && index.column() == Run) return qText(statusText(e));
    if (role == kSortRole) {
        switch (index.column()) {
            case Started: return qText(journalTimeText(e.time));  // sorts by time
            case Method: return isRun ? QVariant(e.header.method) : QVariant();
            case Answers: return isRun ? QVariant(static_cast<qulonglong>(e.answers)) : QVariant();
            // Estimate and interval both sort by the estimate alone; an entry with no estimate
            // gives no value.
            case Estimate:
            case Interval: return e.estimate ? QVariant(*e.estimate) : QVariant();
            // The other columns sort by their display text.
            default: return data(index, Qt::DisplayRole);
        }
    }
    return {};
}

// Only horizontal display headers have text; a section out of range gives none.
QVariant RunListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(kRunListColumns[static_cast<std::size_t>(section)]);
}

void RunSubjectFilter::setSubjectText(const QString& text) {
    // Stored as UTF-8 for subjectContains. invalidateFilter checks every row again at once.
    text_ = text.toStdString();
    invalidateFilter();
}

void RunSubjectFilter::setValidOnly(bool validOnly) {
    validOnly_ = validOnly;
    invalidateFilter();
}

// Valid only hides just the runs marked not valid. Once text is typed, only runs whose subject
// contains it pass, so entries that are not runs show only while the filter text is empty.
bool RunSubjectFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const RunEntry& entry = static_cast<const RunListModel*>(sourceModel())->entry(sourceRow);
    if (validOnly_ && entry.isRun() && !entry.isValid()) return false;
    if (text_.empty()) return true;
    return entry.isRun() && subjectContains(entry, text_);
}

// --- The window ---

RunBrowser::RunBrowser(fs::path folder, QWidget* parent, fs::path settingsFile)
    : RunBrowser(std::move(folder), std::make_shared<RunListCache>(), parent,
                 std::move(settingsFile)) {}

// The order of these steps matters. The proxy is set up before build() gives it to the table.
// build() creates refreshSoon_ before the watcher's folder signal is connected to it. refresh()
// fills the table before the first sort. The saved layout comes last, so its header state replaces
// the widths that build() measured.
RunBrowser::RunBrowser(fs::path folder, std::shared_ptr<RunListCache> cache, QWidget* parent,
                       fs::path settingsFile)
    : QWidget(parent, Qt::Window),
      folder_(std::move(folder)),
      settingsFile_(std::move(settingsFile)),
      cache_(std::move(cache)),
      lastFolder_(QDir::homePath()) {
    setObjectName(QStringLiteral("RunBrowser"));
    setWindowTitle(QStringLiteral("Runs"));
    filter_.setSourceModel(&model_);
    // Sorting uses kSortRole, not the display text. Dynamic sorting keeps the rows in order while
    // putEntry changes or adds them.
    filter_.setSortRole(RunListModel::kSortRole);
    filter_.setDynamicSortFilter(true);
    build();
    describe();
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, refreshSoon_,
            qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &RunBrowser::refreshFile);
    refresh();
    RunTable->sortByColumn(RunListModel::Started, Qt::DescendingOrder);
    showNoRun();
    restoreLayout();
}

RunBrowser::~RunBrowser() = default;

// The size and column widths of the last time, when the settings file holds sane ones.
void RunBrowser::restoreLayout() {
    // With no settings file, or one that settingsFileRefusal objects to, the size and widths set
    // in build() stay.
    if (settingsFile_.empty() || settingsFileRefusal(settingsFile_)) return;
    const QSettings settings(qPath(settingsFile_), QSettings::IniFormat);
    const QSize size = settings.value(QString::fromLatin1(kSizeKey)).toSize();
    const auto sane = [](int side) { return side >= kSmallestSide && side <= kLargestSide; };
    // For example, a stored 800 x 150 fails the height check; the whole size is ignored and 1060 x
    // 780 from build() stays.
    if (size.isValid() && sane(size.width()) && sane(size.height())) resize(size);
    const QByteArray columns = settings.value(QString::fromLatin1(kColumnsKey)).toByteArray();
    // An empty column state, or one over 4096 bytes, is never given to the header.
    if (!columns.isEmpty() && columns.size() <= kLargestColumnsState) {
        // The header checks what it reads and keeps its widths when the state is not its own.
        RunTable->horizontalHeader()->restoreState(columns);
    }
}

void RunBrowser::saveLayout() {
    // The same refusal check as in restoreLayout, so a settings file that is refused is neither
    // read nor written.
    if (settingsFile_.empty() || settingsFileRefusal(settingsFile_)) return;
    QSettings settings(qPath(settingsFile_), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kSizeKey), size());
    settings.setValue(QString::fromLatin1(kColumnsKey), RunTable->horizontalHeader()->saveState());
    settings.sync();  // a layout not remembered is no loss worth a message
}

void RunBrowser::closeEvent(QCloseEvent* event) {
    // The Close button, Escape and the window manager's close all lead to this close event, so the
    // layout is saved on each of them.
    saveLayout();
    QWidget::closeEvent(event);
}

// Escape closes the browser (during a run, an Escape that is an answer key never gets here).
void RunBrowser::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window. Escape with a modifier, and every other key, goes to
    // the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RunBrowser::setRunUnderWay(bool underWay, const QString& keyLine) {
    // During a run the subject filter turns read-only and the answer-keys line is shown. The
    // line's text is set in both cases; it is hidden when no run is under way.
    SubjectFilter->setReadOnly(underWay);
    AnswerKeysLine->setVisible(underWay);
    AnswerKeysLine->setText(answerKeysHereText(
        keyLine, QStringLiteral("the subject filter takes no keys until it ends.")));
}

void RunBrowser::build() {
    // Four bands from top to bottom: the filter row; the table with stretch 3 and the folder and
    // answer-keys lines; the tabbed views with stretch 2; then the buttons.
    auto* layout = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Subject:"), this);
    SubjectFilter = named(new QLineEdit(this), "SubjectFilter");
    SubjectFilter->setPlaceholderText(QStringLiteral("type to show one subject's runs"));
    SubjectFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(SubjectFilter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(SubjectFilter, 1);
    ValidOnly = named(new QCheckBox(QStringLiteral("&Valid only"), this), "ValidOnly");
    filterRow->addWidget(ValidOnly);
    layout->addLayout(filterRow);

    RunTable = named(new QTableView(this), "RunTable");
    RunTable->setModel(&filter_);
    RunTable->setSortingEnabled(true);
    RunTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    RunTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RunTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus out of the table instead of from cell to cell.
    RunTable->setTabKeyNavigation(false);
    RunTable->verticalHeader()->hide();
    RunTable->horizontalHeader()->setStretchLastSection(true);
    RunTable->setWordWrap(false);
    // Wide enough for what the columns hold, measured once: sizing to the contents would read
    // every row of a folder of years.
    const QFontMetrics metrics = RunTable->fontMetrics();
    // Each column is as wide as its sample text plus 16 pixels. The samples are the widest values
    // or headings expected in that column.
    const auto fit = [&](int column, const char* sample) {
        RunTable->setColumnWidth(column, metrics.horizontalAdvance(QString::fromUtf8(sample)) + 16);
    };
    fit(RunListModel::Started, "2026-12-13 14:30:05");
    fit(RunListModel::MuscleState, "Muscle state");
    fit(RunListModel::Method, "Method");
    fit(RunListModel::Answers, "Answers");
    fit(RunListModel::Estimate, "MT estimate");
    fit(RunListModel::Interval, "100.00 - 100.00");
    fit(RunListModel::Run, "interrupted");
    layout->addWidget(RunTable, 3);

    FolderLine = named(new QLabel(this), "FolderLine");
    FolderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FolderLine);
    AnswerKeysLine = named(new QLabel(this), "AnswerKeysLine");
    AnswerKeysLine->setWordWrap(true);
    AnswerKeysLine->setVisible(false);
    QFont bold = AnswerKeysLine->font();
    bold.setBold(true);
    AnswerKeysLine->setFont(bold);
    layout->addWidget(AnswerKeysLine);

    Views = named(new QTabWidget(this), "Views");
    auto* runPage = new QWidget(Views);
    auto* runLayout = new QHBoxLayout(runPage);
    History = named(new QPlainTextEdit(runPage), "History");
    History->setReadOnly(true);
    History->setFont(QFont(QStringLiteral("monospace")));
    History->setMinimumWidth(260);
    runLayout->addWidget(History, 1);
    auto* readouts = new QVBoxLayout;
    MtEstimate = named(new QLabel(runPage), "MtEstimate");
    Confidence = named(new QLabel(runPage), "Confidence");
    Graph = named(new QLabel(runPage), "Graph");
    // The fixed graph size is also the size that notePicture fills when a note stands in for the
    // graph.
    Graph->setFixedSize(kGraphWidth, kGraphHeight);
    Graph->setAlignment(Qt::AlignCenter);
    readouts->addWidget(MtEstimate);
    readouts->addWidget(Confidence);
    readouts->addWidget(Graph);
    // The loop picks these names by GuideRows' index, so this list and GuideRows go together.
    const char* const guideNames[3] = {"GuideRow1", "GuideRow2", "GuideRow3"};
    for (std::size_t i = 0; i < GuideRows.size(); ++i) {
        GuideRows[i] = named(new QLabel(runPage), guideNames[i]);
        readouts->addWidget(GuideRows[i]);
    }
    readouts->addStretch(1);
    runLayout->addLayout(readouts);
    Views->addTab(runPage, QStringLiteral("&Run"));

    auto* plotPage = new QWidget(Views);
    auto* plotLayout = new QVBoxLayout(plotPage);
    Plot = named(new QLabel(plotPage), "Plot");
    Plot->setFixedSize(kPlotWidth, kPlotHeight);
    plotLayout->addWidget(Plot);
    SavePlot = named(new QPushButton(QStringLiteral("Save &Plot…"), plotPage), "SavePlot");
    auto* plotButtons = new QHBoxLayout;
    plotButtons->addWidget(SavePlot);
    plotButtons->addStretch(1);
    plotLayout->addLayout(plotButtons);
    Views->addTab(plotPage, QStringLiteral("Subject &over time"));
    layout->addWidget(Views, 2);

    auto* buttons = new QHBoxLayout;
    MarkNotValid = named(new QPushButton(QStringLiteral("Mark &Not Valid…"), this), "MarkNotValid");
    EditNote = named(new QPushButton(QStringLiteral("No&te…"), this), "EditNote");
    SessionThreshold =
        named(new QPushButton(QStringLiteral("Session's T&hreshold"), this), "SessionThreshold");
    // Because the button is checkable, clicked carries the new checked state, and that state is
    // the mark wanted.
    SessionThreshold->setCheckable(true);
    buttons->addWidget(MarkNotValid);
    buttons->addWidget(EditNote);
    buttons->addWidget(SessionThreshold);
    buttons->addSpacing(24);
    ExportBids = named(new QPushButton(QStringLiteral("&Export BIDS…"), this), "ExportBids");
    ExportSummary =
        named(new QPushButton(QStringLiteral("Export Su&mmary…"), this), "ExportSummary");
    CloseButton = named(new QPushButton(QStringLiteral("&Close"), this), "CloseButton");
    buttons->addWidget(ExportBids);
    buttons->addWidget(ExportSummary);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    // Single-shot with a 100 ms interval: each change in the folder restarts it. Changes that come
    // less than 100 ms apart therefore lead to a single refresh.
    refreshSoon_ = new QTimer(this);
    refreshSoon_->setSingleShot(true);
    refreshSoon_->setInterval(kRefreshDelayMs);
    connect(refreshSoon_, &QTimer::timeout, this, &RunBrowser::refresh);
    connect(SubjectFilter, &QLineEdit::textChanged, this,
            [this](const QString& typed) { filter_.setSubjectText(typed); });
    // The views follow the current row only. The wider selection is used by the exports.
    connect(RunTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RunBrowser::showSelected);
    connect(SavePlot, &QPushButton::clicked, this, &RunBrowser::askPlotFile);
    connect(ValidOnly, &QCheckBox::toggled, this,
            [this](bool validOnly) { filter_.setValidOnly(validOnly); });
    connect(MarkNotValid, &QPushButton::clicked, this, &RunBrowser::askNotValid);
    connect(EditNote, &QPushButton::clicked, this, &RunBrowser::askNote);
    // A problem with the mark is told in a non-modal message box.
    connect(SessionThreshold, &QPushButton::clicked, this, [this](bool isThreshold) {
        if (const auto problem = markSessionThreshold(isThreshold))
            tell(QStringLiteral("Session's Threshold"), *problem);
    });
    connect(ExportBids, &QPushButton::clicked, this, &RunBrowser::askExportFolder);
    connect(ExportSummary, &QPushButton::clicked, this, &RunBrowser::askSummaryFile);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The starting size; restoreLayout later replaces it with a saved size that passes its checks.
    resize(1060, 780);
}

void RunBrowser::describe() {
    // The accessible names and descriptions are keyed by the object names set in build(), so a
    // control renamed there has to be renamed here too.
    describeControls(
        *this,
        {{"SubjectFilter", "Subject filter",
          "Shows only the runs whose subject identifier holds the typed text"},
         {"RunTable", "Runs",
          "Every run journal, newest first; a file that cannot be read says why. Select a run "
          "to see it again"},
         {"FolderLine", nullptr, "The folder of the run journals"},
         {"AnswerKeysLine", nullptr,
          "During a run: says that the run's answer keys pressed in this window are answers"},
         {"History", "History",
          "The selected run's answers, newest first, as the main window "
          "listed them"},
         {"MtEstimate", nullptr, "The selected run's final motor threshold estimate"},
         {"Confidence", nullptr, "Its confidence interval"},
         {"Graph", "Run graph", "How the selected run's estimate converged"},
         {"GuideRow1", nullptr, "The first guide row of the selected run"},
         {"GuideRow2", nullptr, "The second guide row of the selected run"},
         {"GuideRow3", nullptr, "The third guide row of the selected run"},
         {"Plot", "Threshold over time",
          "Every final estimate of the selected run's subject with its interval, by date and "
          "time; each muscle at rest and active a series of its own, named in the legend"},
         {"SavePlot", nullptr, "Saves the plot as a PNG picture or an SVG drawing"},
         {"ValidOnly", nullptr, "Leaves the runs marked not valid out of the list"},
         {"MarkNotValid", nullptr,
          "Marks the selected run not valid, with a reason, or valid again; its measured rows "
          "stay as they are"},
         {"EditNote", nullptr, "Keeps a free note with the selected run"},
         {"SessionThreshold", nullptr,
          "Marks the selected run as its session's threshold for its muscle and muscle state, "
          "when a session has several such runs"},
         {"ExportBids", nullptr,
          "Exports the selected runs, or all runs shown, as a BIDS dataset into an empty "
          "folder"},
         {"ExportSummary", nullptr,
          "Writes the selected runs, or all runs shown, as a table for a spreadsheet"},
         {"CloseButton", nullptr, "Closes the run browser"}});
}

void RunBrowser::refresh() {
    // The current file is taken before the reset clears it. Afterwards it is found again by path:
    // if it is still listed and passes the filter, it becomes current again and is shown;
    // otherwise the views show no run.
    const std::optional<fs::path> selected = selectedFile();
    RunListing listing = listRuns(folder_, *cache_);
    const std::size_t count = listing.entries.size();
    model_.setEntries(std::move(listing.entries));
    QString line = QStringLiteral("%1 journal files in %2").arg(count).arg(qPath(folder_));
    // A folder that cannot be read: its reason replaces the count line.
    if (!listing.folderProblem.empty())
        line = QStringLiteral("The folder %1 cannot be read: %2")
                   .arg(qPath(folder_), qText(listing.folderProblem));
    FolderLine->setText(line);
    // The watches are rebuilt from the fresh entries, so a run that has ended loses its file
    // watch.
    watch();
    if (selected) {
        const int row = model_.rowOf(*selected);
        // A row of -1 gives an invalid model index, and mapping it gives an invalid proxy index,
        // hence both checks below.
        const QModelIndex at = filter_.mapFromSource(model_.index(row, 0));
        if (row >= 0 && at.isValid()) {
            RunTable->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            showSelected();
            return;
        }
    }
    showNoRun();
}

// The folder itself (or, before its first run, the nearest folder above it that exists) for
// journals that come and go, and the journals that may still grow: runs under way and files
// not yet readable, such as one whose header is being written. Runs interrupted long ago
// stay as they are; leaving them out keeps the watches few in a folder of years.
void RunBrowser::watch() {
    // All watches are dropped first; removePaths is called only with a list that is not empty.
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    fs::path watched = folder_;
    std::error_code error;
    // Walks up to the nearest folder that exists. It stops at an empty path or at a root, whose
    // parent is itself. For example, for a/b/c where only a exists, a is watched, so creating b
    // triggers a refresh.
    while (!watched.empty() && !fs::is_directory(watched, error) &&
           watched != watched.parent_path())
        watched = watched.parent_path();
    if (!watched.empty()) watcher_->addPath(qPath(watched));
    QStringList growing;
    for (const RunEntry& entry : model_.entries()) {
        // Files that can still change: entries that are not runs, and runs interrupted or in
        // progress, provided they changed within the last 24 hours.
        const bool open = entry.end == RunEnd::interrupted || entry.end == RunEnd::inProgress;
        if ((!entry.isRun() || open) && changedLately(entry.file))
            growing.append(qPath(entry.file));
    }
    if (!growing.isEmpty()) watcher_->addPaths(growing);
}

void RunBrowser::refreshFile(const QString& path) {
    const fs::path file = pathOf(path);
    std::error_code error;
    // A watched file that is gone (removed, or in the middle of being replaced) leads to a full
    // listing after the delay, not to an update of one row.
    if (!fs::exists(file, error)) {
        refreshSoon_->start();
        return;
    }
    // The cache reads this one file, and putEntry updates or adds its row.
    const RunEntry entry = cache_->entryOf(file);
    model_.putEntry(entry);
    // A file written anew under its name is no longer the one watched.
    if (!watcher_->files().contains(path)) watcher_->addPath(path);
    // The selected run is redrawn in full. Otherwise only the plot is redrawn, and only when the
    // changed run has the plotted subject, because the plot draws on every listed entry.
    if (selectedFile() == file) {
        showSelected();
    } else if (!plotSubject_.empty() && entry.header.details.subject == plotSubject_) {
        showPlot(plotSubject_);  // the plot shows what the list shows, also of other runs
    }
}

std::optional<fs::path> RunBrowser::selectedFile() const {
    // Maps the proxy's current index back to the model's row; gives nothing when the table has no
    // current index.
    const QModelIndex current = RunTable->selectionModel()->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return model_.entry(filter_.mapToSource(current).row()).file;
}

void RunBrowser::showSelected() {
    // The mark buttons follow the current row even when its entry is not a run.
    showMarkButtons();
    const QModelIndex current = RunTable->selectionModel()->currentIndex();
    if (!current.isValid()) {
        showNoRun();
        return;
    }
    const RunEntry& entry = model_.entry(filter_.mapToSource(current).row());
    if (entry.isRun())
        showRun(entry);
    else
        showNoRun();
}

void RunBrowser::showRun(const RunEntry& entry) {
    // The journal is read again from disk rather than taken from the listed entry, so a run still
    // being written shows its latest answers.
    view_ = runView(readJournalFile(entry.file));
    QString history;
    for (const std::string& line : view_->history)
        history += qText(line.substr(0, line.size() - 1)) + QLatin1Char('\n');
    History->setPlainText(history);
    MtEstimate->setText(view_->mtEstimate ? qText(*view_->mtEstimate) : QString());
    Confidence->setText(view_->confidence ? qText(*view_->confidence) : QString());
    for (QLabel* readout : {MtEstimate, Confidence}) {
        QPalette palette = readout->palette();
        // The estimate and the interval take the colour of the run's stage.
        palette.setColor(QPalette::WindowText, toQColor(stageColour(view_->stage)));
        readout->setPalette(palette);
    }
    const RunGraphData arrays{view_->estimate, view_->lciarray, view_->uciarray, tables_};
    // The graph is drawn at the label's device pixel ratio. When drawRunGraph gives no picture,
    // graph_ is emptied and a note fills the label.
    if (std::optional<QImage> graph =
            drawRunGraph(arrays, view_->step, view_->method, Graph->devicePixelRatioF())) {
        graph_ = std::move(*graph);
        Graph->setPixmap(QPixmap::fromImage(graph_));
    } else {
        graph_ = QImage();
        Graph->setPixmap(QPixmap::fromImage(
            notePicture(Graph->size(), QStringLiteral("The graph starts at the 4th answer."))));
    }
    showGuideRows();
    // The plot follows the subject of the run shown.
    showPlot(entry.header.details.subject);
}

void RunBrowser::showNoRun() {
    showMarkButtons();
    // view_ is reset before the guide rows and the plot are drawn, so both see no run and show
    // their empty states.
    view_.reset();
    History->clear();
    MtEstimate->clear();
    Confidence->clear();
    graph_ = QImage();
    Graph->setPixmap(QPixmap::fromImage(
        notePicture(Graph->size(), QStringLiteral("Select a run to see it again."))));
    showGuideRows();
    showPlot({});
}

void RunBrowser::setGuidePercentages(const std::array<int, 3>& percents) {
    // Only the guide rows are redrawn with the new percentages.
    percents_ = percents;
    showGuideRows();
}

void RunBrowser::showGuideRows() {
    // With no run shown, or when guideRows gives nothing, every guide label is cleared.
    const auto rows = view_ ? guideRows(*view_, percents_, tables_) : std::nullopt;
    for (std::size_t i = 0; i < GuideRows.size(); ++i) {
        if (!rows) {
            GuideRows[i]->clear();
            continue;
        }
        // Each row reads the percentage followed by the value and interval texts, for example
        // "50%:" then the two texts.
        GuideRows[i]->setText(QStringLiteral("%1%:  %2   %3")
                                  .arg(percents_[i])
                                  .arg(qText((*rows)[i].value), qText((*rows)[i].interval)));
    }
}

void RunBrowser::showPlot(const std::string& subject) {
    plotSubject_ = subject;
    // The points come from every listed entry of that subject, including rows that the filter
    // hides.
    plotPoints_ = subject.empty() ? std::vector<ThresholdPoint>()
                                  : thresholdHistory(model_.entries(), subject);
    SavePlot->setEnabled(!subject.empty());
    // An empty subject disables Save Plot and shows a note. With a run shown, the note says it has
    // no identifier; with none, it asks for a run to be selected.
    if (subject.empty()) {
        plot_ = QImage();
        Plot->setPixmap(QPixmap::fromImage(
            notePicture(Plot->size(), view_ ? QStringLiteral("This run has no subject identifier.")
                                            : QStringLiteral("Select a run to see its subject "
                                                             "over time."))));
        return;
    }
    plot_ = thresholdPlotImage(plotPoints_, plotTitleSubject(subject));
    Plot->setPixmap(QPixmap::fromImage(plot_));
}

std::vector<RunEntry> RunBrowser::chosenEntries() const {
    // The selected rows mapped to model rows; with no selection, every row the filter shows. The
    // set removes doubles before the entries are put newest first.
    std::set<int> rows;
    for (const QModelIndex& index : RunTable->selectionModel()->selectedRows())
        rows.insert(filter_.mapToSource(index).row());
    if (rows.empty()) {
        for (int row = 0; row < filter_.rowCount(); ++row)
            rows.insert(filter_.mapToSource(filter_.index(row, 0)).row());
    }
    std::vector<RunEntry> entries;
    for (int row : rows)
        entries.push_back(model_.entry(row));
    sortNewestFirst(entries);
    return entries;
}

// Gives nullptr when there is no current row, or when the current entry is not a run.
const RunEntry* RunBrowser::selectedRun() const {
    const QModelIndex current = RunTable->selectionModel()->currentIndex();
    if (!current.isValid()) return nullptr;
    const RunEntry& entry = model_.entry(filter_.mapToSource(current).row());
    return entry.isRun() ? &entry : nullptr;
}

void RunBrowser::showMarkButtons() {
    const RunEntry* run = selectedRun();
    for (QPushButton* button : {MarkNotValid, EditNote, SessionThreshold})
        button->setEnabled(run != nullptr);
    // For a run already marked not valid, the button offers to make it valid again.
    const bool notValid = run && !run->isValid();
    MarkNotValid->setText(notValid ? QStringLiteral("Mark &Valid Again")
                                   : QStringLiteral("Mark &Not Valid…"));
    SessionThreshold->setChecked(run && run->marks.sessionThreshold);
}

std::optional<QString> RunBrowser::putMarks(const fs::path& file, const RunMarks& marks) {
    // The marks are written to the file first. Only on success is the row read again through the
    // cache and the views refreshed. A failure leaves the model as it was and returns the message.
    if (const auto failure = writeMarks(file, marks)) return errorText(*failure);
    model_.putEntry(cache_->entryOf(file));
    showSelected();
    return std::nullopt;
}

std::optional<QString> RunBrowser::markNotValid(bool notValid, const QString& reason) {
    const RunEntry* run = selectedRun();
    if (!run) return QStringLiteral("Select a run first.");
    RunMarks marks = run->marks;
    marks.notValid = notValid;
    // The reason is trimmed and cut to kMaxReasonLength characters; marking a run valid again
    // clears it.
    marks.notValidReason = notValid ? reason.trimmed().left(kMaxReasonLength).toStdString() : "";
    return putMarks(run->file, marks);
}

std::optional<QString> RunBrowser::setNote(const QString& note) {
    const RunEntry* run = selectedRun();
    if (!run) return QStringLiteral("Select a run first.");
    RunMarks marks = run->marks;
    // The note is trimmed and cut to kMaxNoteLength characters.
    marks.note = note.trimmed().left(kMaxNoteLength).toStdString();
    return putMarks(run->file, marks);
}

// One run per subject and session, muscle and muscle state is its threshold: marking one takes
// the mark from the others of that session measured alike, and from no other run.
std::optional<QString> RunBrowser::markSessionThreshold(bool isThreshold) {
    const RunEntry* run = selectedRun();
    if (!run) return QStringLiteral("Select a run first.");
    // The file and marks are copied before any write, because each putMarks replaces model
    // entries.
    const fs::path file = run->file;
    RunMarks marks = run->marks;
    if (isThreshold) {
        const RunDetails chosen = run->header.details;
        // The other runs are collected before any write and then cleared one file at a time. The
        // first failure returns its message and leaves the chosen run unmarked. For example, with
        // two earlier runs of the same session marked, three files are written.
        std::vector<RunEntry> others;
        for (const RunEntry& entry : model_.entries()) {
            if (entry.isRun() && entry.file != file && entry.marks.sessionThreshold &&
                shareASessionThreshold(entry.header.details, chosen))
                others.push_back(entry);
        }
        for (const RunEntry& other : others) {
            RunMarks cleared = other.marks;
            cleared.sessionThreshold = false;
            if (const auto problem = putMarks(other.file, cleared)) return problem;
        }
    }
    marks.sessionThreshold = isThreshold;
    return putMarks(file, marks);
}

void RunBrowser::askNotValid() {
    const RunEntry* run = selectedRun();
    if (!run) return;
    // A run already marked not valid is made valid again at once, without a question.
    if (!run->isValid()) {
        if (const auto problem = markNotValid(false)) tell(QStringLiteral("Mark Valid"), *problem);
        return;
    }
    QStringList reasons;
    for (const char* reason : kNotValidReasons)
        reasons << QString::fromLatin1(reason);
    bool ok = false;
    // The reason is chosen from kNotValidReasons or typed: the list is editable and starts at its
    // first item.
    const QString reason = QInputDialog::getItem(
        this, QStringLiteral("Mark Not Valid"),
        QStringLiteral("Why is this run not valid? (choose or type a reason)"), reasons, 0, true,
        &ok);
    // Cancel leaves the marks as they were.
    if (!ok) return;
    if (const auto problem = markNotValid(true, reason))
        tell(QStringLiteral("Mark Not Valid"), *problem);
}

void RunBrowser::askNote() {
    const RunEntry* run = selectedRun();
    if (!run) return;
    bool ok = false;
    // The dialog starts with the current note, so OK with the text unchanged writes the same note
    // again.
    const QString note = QInputDialog::getMultiLineText(
        this, QStringLiteral("Note"), QStringLiteral("A note kept with this run:"),
        qText(run->marks.note), &ok);
    if (!ok) return;
    if (const auto problem = setNote(note)) tell(QStringLiteral("Note"), *problem);
}

namespace {

// The runs in progress an export left out, for the operator: empty when none was.
QString inProgressNote(const RunsToExport& runs) {
    std::vector<std::string> names;
    // Only the file names of the runs in progress are named.
    for (const fs::path& file : runs.inProgress)
        names.push_back(utf8Of(file.filename()));
    return qText(inProgressLeftOutText(names));
}

}  // namespace

std::optional<QString> RunBrowser::exportTo(const fs::path& folder, bool includeNotValid) {
    // The chosen entries are read again from disk, and the runs in progress are left out. When no
    // run is left to export, nothing is written.
    const RunsToExport runs = readRunsToExport(chosenEntries());
    const BidsExport exported =
        bidsExport(runs.journals, KORVANEL_VERSION, {.includeNotValid = includeNotValid});
    // trimmed removes the trailing line break when no note about runs in progress follows.
    if (exported.runs == 0)
        return (QStringLiteral("There is no run with answers to export.\n") + inProgressNote(runs))
            .trimmed();
    if (const auto failure = writeFolder(folder, exported.files)) {
        // EEXIST on the target folder itself is reported as a folder that is not empty; any other
        // failure gives its path and reason.
        if (failure->code == EEXIST && failure->path == folder)
            return QStringLiteral("%1 is not empty: choose an empty or new folder.")
                .arg(qPath(folder));
        return errorText(*failure);
    }
    tell(QStringLiteral("Export"),
         (qText(exportSummary(exported, folder)) + inProgressNote(runs)).trimmed());
    return std::nullopt;
}

std::optional<QString> RunBrowser::saveSummaryTo(const fs::path& file) {
    const RunsToExport runs = readRunsToExport(chosenEntries());
    // The summary replaces any file of that name.
    if (const auto failure = replaceFile(file, summaryCsv(runs.entries)))
        return errorText(*failure);
    tell(QStringLiteral("Export Summary"),
         (QStringLiteral("The summary was written to %1\n").arg(qPath(file)) + inProgressNote(runs))
             .trimmed());
    return std::nullopt;
}

std::optional<QString> RunBrowser::savePlotTo(const fs::path& file) {
    const QString subject = plotTitleSubject(plotSubject_);
    // An .svg extension gives an SVG drawing and any other extension a PNG, whichever filter was
    // picked in the dialog.
    const QByteArray bytes = file.extension() == ".svg" ? thresholdPlotSvg(plotPoints_, subject)
                                                        : thresholdPlotPng(plotPoints_, subject);
    if (const auto failure = replaceFile(file, std::string_view(bytes.constData(), bytes.size())))
        return errorText(*failure);
    return std::nullopt;
}

// Told beside the browser, without holding anything up.
void RunBrowser::tell(const QString& title, const QString& message) {
    // open() rather than exec(): the call returns at once, and the box deletes itself when it is
    // closed.
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("RunBrowserMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString RunBrowser::proposedPlotFile() const {
    // Suggested in the last folder used, with a name made from the plotted subject.
    return QDir(lastFolder_).filePath(qText(plotFileName(plotSubject_)));
}

// The folder is named as a file is saved: an empty folder chosen, or the name of a new one
// typed (it is made by the export).
void RunBrowser::askExportFolder() {
    QFileDialog dialog(this, QStringLiteral("Export the runs into a new or empty folder"));
    dialog.setObjectName(QStringLiteral("ExportFolderDialog"));
    // Qt's own dialog, in save mode and without the overwrite question, so a folder, existing or
    // new, can be accepted as a file name would be.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Folder:"));
    dialog.setDirectory(lastFolder_);
    dialog.selectFile(QStringLiteral("bids-export"));
    if (dialog.exec() != QDialog::Accepted) return;
    // value(0) gives an empty string when nothing was chosen, and then nothing is exported.
    const QString folder = dialog.selectedFiles().value(0);
    if (folder.isEmpty()) return;
    // The chosen folder's parent is where the next dialog starts.
    lastFolder_ = QFileInfo(folder).absolutePath();
    const std::vector<RunEntry> chosen = chosenEntries();
    // Counts the runs marked not valid among the chosen ones. When there are any, the user decides
    // whether they are exported, with No as the default; 1 reads "is ... it", 2 reads "are ...
    // them".
    const auto notValid = std::count_if(chosen.begin(), chosen.end(), [](const RunEntry& entry) {
        return entry.isRun() && !entry.isValid();
    });
    bool includeNotValid = false;
    if (notValid > 0) {
        includeNotValid =
            QMessageBox::question(
                this, QStringLiteral("Export"),
                QStringLiteral("%1 of the runs to export %2 marked not valid. Export %3 too?")
                    .arg(notValid)
                    .arg(notValid == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                    .arg(notValid == 1 ? QStringLiteral("it") : QStringLiteral("them")),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    }
    if (const auto problem = exportTo(pathOf(folder), includeNotValid))
        tell(QStringLiteral("Export"), *problem);
}

void RunBrowser::askSummaryFile() {
    // Starts at runs.csv in the last folder used. A cancelled dialog returns an empty name, and
    // nothing is written.
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export the summary table"),
        QDir(lastFolder_).filePath(QStringLiteral("runs.csv")), QStringLiteral("CSV table (*.csv)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (file.isEmpty()) return;
    lastFolder_ = QFileInfo(file).absolutePath();
    if (const auto problem = saveSummaryTo(pathOf(file)))
        tell(QStringLiteral("Export Summary"), *problem);
}

void RunBrowser::askPlotFile() {
    // The extension of the name typed, not the filter picked, decides the format in savePlotTo.
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save the plot"), proposedPlotFile(),
                                     QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (file.isEmpty()) return;
    lastFolder_ = QFileInfo(file).absolutePath();
    if (const auto problem = savePlotTo(pathOf(file))) tell(QStringLiteral("Save Plot"), *problem);
}

}  // namespace korvanel

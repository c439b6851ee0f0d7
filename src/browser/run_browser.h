#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/guide_tables.h"
#include "records/run_listing.h"
#include "records/run_view.h"
#include "records/threshold_history.h"

class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace korvanel {

// The journals of the runs folder as a table: one row per file, the columns the browser lists.
class RunListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Started,
        Subject,
        Session,
        Muscle,
        MuscleState,
        Method,
        Answers,
        Estimate,
        Interval,
        Run,
        Marks,
        File,
        ColumnCount
    };
    static_assert(ColumnCount == kRunListColumns.size());
    // What a column sorts by: the start as text that sorts by time, numbers as numbers.
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(std::vector<RunEntry> entries);
    // The entry of its file, replaced or added.
    void putEntry(const RunEntry& entry);
    const RunEntry& entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    const std::vector<RunEntry>& entries() const { return entries_; }
    // The row of `file`, or -1.
    int rowOf(const std::filesystem::path& file) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<RunEntry> entries_;
};

// Keeps the runs whose subject holds the typed text; a file that is no run shows only while
// nothing is typed. With "valid only", the runs marked not valid are left out too.
class RunSubjectFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSubjectText(const QString& text);
    void setValidOnly(bool validOnly);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::string text_;
    bool validOnly_ = false;
};

// The run browser: every journal of the runs folder, newest first, kept current while runs
// add and end journals; a run seen again as the main window showed it (history, final
// readouts, graph and guide rows); the selected run's subject's threshold over time; and the
// exports. It reads journals and never writes one.
class RunBrowser : public QWidget {
    Q_OBJECT
public:
    // `settingsFile`: where the browser's size and column widths are remembered (none when
    // empty).
    explicit RunBrowser(std::filesystem::path folder, QWidget* parent = nullptr,
                        std::filesystem::path settingsFile = {});
    // The same over a cache of the folder's journals that outlives the browser (the main
    // window's, read in the background once it has opened), so that opening it again, and
    // following the folder, reads only the journals that changed.
    RunBrowser(std::filesystem::path folder, std::shared_ptr<RunListCache> cache,
               QWidget* parent = nullptr, std::filesystem::path settingsFile = {});
    ~RunBrowser() override;

    // Whether a run is under way in the main window, and the line that names its keys
    // ("Success = y     Failure = n"). During a run the answer keys pressed here are answers
    // of the run: the browser says so under the list, and its subject filter takes no keys.
    void setRunUnderWay(bool underWay, const QString& keyLine);

    // The percentages of the three guide rows, as chosen in the main window.
    void setGuidePercentages(const std::array<int, 3>& percents);

    // The exports and the plot to a path the operator chose. The BIDS export and the summary
    // take the selected runs, or every run the list shows when none is selected, read anew;
    // a run in progress is left out of both (records/runs_to_export.h). Nothing on success
    // (the exports then tell what they wrote and what they left out), else what the operator
    // is told. Runs marked not valid are left out of the BIDS export unless `includeNotValid`.
    std::optional<QString> exportTo(const std::filesystem::path& folder,
                                    bool includeNotValid = false);
    // The marks of the selected run: not valid with a reason (or valid again), its note, and
    // whether it is its session's threshold (one run per subject and session, muscle and
    // muscle state: marking one takes the mark from the others measured alike, and leaves the
    // runs of another muscle or state alone). Written beside the journal at once; nothing on
    // success, else what the operator is told.
    std::optional<QString> markNotValid(bool notValid, const QString& reason = {});
    std::optional<QString> setNote(const QString& note);
    std::optional<QString> markSessionThreshold(bool isThreshold);
    std::optional<QString> saveSummaryTo(const std::filesystem::path& file);
    std::optional<QString> savePlotTo(const std::filesystem::path& file);  // .svg or else PNG

    // Where "Save Plot..." proposes to save the selected subject's plot: a safe file name in
    // the folder the operator last chose a file or folder in (the home folder at first).
    QString proposedPlotFile() const;

    // Reads the folder again now (the watcher does it by itself).
    void refresh();

    const RunListModel& model() const { return model_; }
    const QImage& graphImage() const { return graph_; }
    const QImage& plotImage() const { return plot_; }

    // The controls; each one's object name is its member name.
    QLineEdit* SubjectFilter = nullptr;
    QTableView* RunTable = nullptr;
    QLabel* FolderLine = nullptr;      // the folder and how many files it holds
    QLabel* AnswerKeysLine = nullptr;  // during a run: where the answer keys go
    QTabWidget* Views = nullptr;
    QPlainTextEdit* History = nullptr;
    QLabel* MtEstimate = nullptr;
    QLabel* Confidence = nullptr;
    QLabel* Graph = nullptr;
    std::array<QLabel*, 3> GuideRows{};
    QLabel* Plot = nullptr;
    QPushButton* SavePlot = nullptr;
    QCheckBox* ValidOnly = nullptr;
    QPushButton* MarkNotValid = nullptr;
    QPushButton* EditNote = nullptr;
    QPushButton* SessionThreshold = nullptr;
    QPushButton* ExportBids = nullptr;
    QPushButton* ExportSummary = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void restoreLayout();
    void saveLayout();
    void describe();
    void watch();
    void refreshFile(const QString& path);
    void showSelected();
    void showRun(const RunEntry& entry);
    void showNoRun();
    void showGuideRows();
    void showPlot(const std::string& subject);
    // The entries the exports take.
    std::vector<RunEntry> chosenEntries() const;
    std::optional<std::filesystem::path> selectedFile() const;
    void tell(const QString& title, const QString& message);
    void askExportFolder();
    void askSummaryFile();
    void askPlotFile();
    void askNotValid();
    void askNote();
    void showMarkButtons();
    // The selected entry, when it is a run.
    const RunEntry* selectedRun() const;
    // Writes `marks` for the run of `file` and shows them.
    std::optional<QString> putMarks(const std::filesystem::path& file, const RunMarks& marks);

    std::filesystem::path folder_;
    std::filesystem::path settingsFile_;
    std::shared_ptr<RunListCache> cache_;
    const GuideTables tables_;
    RunListModel model_;
    RunSubjectFilter filter_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* refreshSoon_ = nullptr;
    std::array<int, 3> percents_{80, 100, 120};
    QImage graph_;
    QImage plot_;
    std::string plotSubject_;
    QString lastFolder_;  // where the operator last saved or exported
    std::vector<ThresholdPoint> plotPoints_;
    std::optional<RunView> view_;  // the selected run's
};

}  // namespace korvanel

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
#include "runs/run_listing.h"
#include "runs/run_view.h"
#include "runs/threshold_history.h"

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
        Method,
        Answers,
        Estimate,
        Interval,
        Run,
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
// nothing is typed.
class RunSubjectFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSubjectText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::string text_;
};

// The run browser: every journal of the runs folder, newest first, kept current while runs
// add and end journals; a run seen again as the main window showed it (history, final
// readouts, graph and guide rows); the selected run's subject's threshold over time; and the
// exports. It reads journals and never writes one.
class RunBrowser : public QWidget {
    Q_OBJECT
public:
    explicit RunBrowser(std::filesystem::path folder, QWidget* parent = nullptr);
    // The same over a cache of the folder's journals that outlives the browser (the main
    // window's, read in the background once it has opened), so that opening it again, and
    // following the folder, reads only the journals that changed.
    RunBrowser(std::filesystem::path folder, std::shared_ptr<RunListCache> cache,
               QWidget* parent = nullptr);
    ~RunBrowser() override;

    // The percentages of the three guide rows, as chosen in the main window.
    void setGuidePercentages(const std::array<int, 3>& percents);

    // The exports and the plot to a path the operator chose. The BIDS export and the summary
    // take the selected runs, or every run the list shows when none is selected. Nothing on
    // success, else what the operator is told.
    std::optional<QString> exportTo(const std::filesystem::path& folder);
    std::optional<QString> saveSummaryTo(const std::filesystem::path& file);
    std::optional<QString> savePlotTo(const std::filesystem::path& file);  // .svg or else PNG

    // Reads the folder again now (the watcher does it by itself).
    void refresh();

    const RunListModel& model() const { return model_; }
    const QImage& graphImage() const { return graph_; }
    const QImage& plotImage() const { return plot_; }

    // The controls; each one's object name is its member name.
    QLineEdit* SubjectFilter = nullptr;
    QTableView* RunTable = nullptr;
    QLabel* FolderLine = nullptr;  // the folder and how many files it holds
    QTabWidget* Views = nullptr;
    QPlainTextEdit* History = nullptr;
    QLabel* MtEstimate = nullptr;
    QLabel* Confidence = nullptr;
    QLabel* Graph = nullptr;
    std::array<QLabel*, 3> GuideRows{};
    QLabel* Plot = nullptr;
    QPushButton* SavePlot = nullptr;
    QPushButton* ExportBids = nullptr;
    QPushButton* ExportSummary = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void build();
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

    std::filesystem::path folder_;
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
    std::vector<ThresholdPoint> plotPoints_;
    std::optional<RunView> view_;  // the selected run's
};

}  // namespace korvanel

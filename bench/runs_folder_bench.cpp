// Start-up and the run browser with years of runs. The main window is opened on a runs folder
// of 10,000 journals (or as many as given) and on one without them, each folder also holding
// one run interrupted a minute ago, so that it is offered for continuing; each in a process of
// its own (offscreen). For both it prints the time from the window's creation to its first
// paint and to the continuation offer (which waits for the preferences' reading a second after
// the window opens), the time File > Runs… takes to show its list (opened as soon as the offer
// is answered), and the peak memory; then the full folder against the empty one, as ratios and
// differences, against the goals: the offer at most 0.1 s later, the list within 0.3 s, below
// 100 MB.
//
//   runs_folder_bench [JOURNALS]
// Built and run by: bench/time-runs-folder

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "browser/run_browser.h"
#include "display/window1.h"
#include "generated_journals.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kDefaultJournals = 10000;
constexpr double kOfferGoalSeconds = 0.1;
constexpr double kListGoalSeconds = 0.3;
constexpr double kMemoryGoalMegabytes = 100;
constexpr const char* kPrefs = "PESTPREFS\t0\t0\t0\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE";

struct Measured {
    double paint = 0;   // s from the window's creation to its first paint
    double offer = 0;   // ... to the continuation offer
    double list = 0;    // s from File > Runs… to its list painted
    int rows = 0;       // rows the list shows
    double memory = 0;  // peak MB of the process
};

// When the widget it watches is first painted, in seconds on `clock`.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : clock_(clock) {}
    double seconds = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && seconds == 0)
            seconds = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock_;
};

// A run of method 2 with five answers, started a minute ago and not ended.
void interruptedRun(const fs::path& folder) {
    LocalDateTime started = localNow();
    started.minute = started.minute > 0 ? started.minute - 1 : 0;
    const SeedRange seeds = fixedSeedRange(2).value_or(SeedRange{});
    PestRun run;
    run.start(seeds.lower, seeds.upper, kRunSpread);
    RunJournal journal;
    journal.begin(folder, journalHeader(2, seeds, started, RunDetails{}));
    std::int64_t elapsedMs = 0;
    for (int response : {0, 1, 0, 1, 1})
        journal.append(journalRowOf(*run.record(response, 2), elapsedMs += 2000));
}

// In the child: the window opened on `folder`, timed; prints one line of numbers.
int measure(int argc, char** argv) {
    const fs::path folder = argv[2];
    const fs::path work = argv[3];
    fs::current_path(work);
    std::ofstream("PREFS", std::ios::binary) << kPrefs;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    Window1Seams seams;
    seams.journalFolder = folder;
    seams.settingsFile = work / "korvanel.conf";
    seams.clips = nullptr;

    Measured m;
    QElapsedTimer clock;
    clock.start();
    Window1 window(seams);
    window.show();
    FirstPaint firstPaint(clock);
    window.centralWidget()->installEventFilter(&firstPaint);
    QTimer watch;
    bool offered = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!offered && modal && modal->objectName() == QLatin1String("ContinueOffer")) {
            offered = true;
            m.offer = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            modal->findChild<QAbstractButton*>(QStringLiteral("LeaveButton"))->click();
            QTimer::singleShot(0, [&] {
                QElapsedTimer list;
                list.start();
                window.FileRuns_Action();
                window.runBrowser()->repaint();
                m.list = static_cast<double>(list.nsecsElapsed()) / 1e9;
                m.rows = window.runBrowser()->model().rowCount();
                QCoreApplication::quit();
            });
        }
    });
    watch.start(1);
    QTimer::singleShot(120000, [] { QCoreApplication::exit(1); });
    if (app.exec() != 0 || !offered) {
        std::fprintf(stderr, "runs_folder_bench: no continuation offer within 120 s\n");
        return 1;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    m.memory = static_cast<double>(usage.ru_maxrss) / 1024;
    m.paint = firstPaint.seconds;
    std::printf("%.6f %.6f %.6f %d %.3f\n", m.paint, m.offer, m.list, m.rows, m.memory);
    return 0;
}

std::optional<Measured> run(const fs::path& folder, const fs::path& work) {
    fs::create_directories(work);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string output = (work / "measured.txt").string();
    const std::string folderText = folder.string();
    const std::string workText = work.string();
    char* const args[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--measure"),
                          const_cast<char*>(folderText.c_str()),
                          const_cast<char*>(workText.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    int status = 1;
    if (::posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ) == 0)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    Measured m;
    std::ifstream in(output);
    if (status != 0 || !(in >> m.paint >> m.offer >> m.list >> m.rows >> m.memory))
        return std::nullopt;
    return m;
}

void print(const char* name, const Measured& m) {
    std::printf(
        "%-22s first paint %.3f s, offer %.3f s, File > Runs… %.3f s (%d rows), "
        "peak %.1f MB\n",
        name, m.paint, m.offer, m.list, m.rows, m.memory);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure") return measure(argc, argv);
    const int count = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100000) : kDefaultJournals;
    std::string pattern = (fs::temp_directory_path() / "korvanel-runs-folder.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path root = pattern;
    bench::generate(root / "full", count);
    interruptedRun(root / "full");
    interruptedRun(root / "empty");

    const std::optional<Measured> empty = run(root / "empty", root / "work-empty");
    const std::optional<Measured> full = run(root / "full", root / "work-full");
    fs::remove_all(root);
    if (!empty || !full) {
        std::fprintf(stderr, "runs_folder_bench: a measurement failed\n");
        return 1;
    }
    const std::string title = std::to_string(count) + " journals:";
    print("no journals:", *empty);
    print(title.c_str(), *full);
    const double offerLater = full->offer - empty->offer;
    std::printf(
        "offer:        %.2f times the empty folder's, %.3f s later (goal: at most %.1f s) "
        "%s\n",
        full->offer / empty->offer, offerLater, kOfferGoalSeconds,
        offerLater <= kOfferGoalSeconds ? "met" : "NOT MET");
    std::printf("File > Runs…: %.2f times the empty folder's, %.3f s (goal: within %.1f s) %s\n",
                full->list / empty->list, full->list, kListGoalSeconds,
                full->list <= kListGoalSeconds ? "met" : "NOT MET");
    std::printf(
        "memory:       %.2f times the empty folder's, %.1f MB, %.1f MB more (goal: "
        "below %.0f MB) %s\n",
        full->memory / empty->memory, full->memory, full->memory - empty->memory,
        kMemoryGoalMegabytes, full->memory < kMemoryGoalMegabytes ? "met" : "NOT MET");
    return 0;
}

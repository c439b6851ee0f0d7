// The run browser's listing at the size of years of use: 10,000 journals in the runs folder,
// listed as the browser and korvanel-runs list them. Prints the wall time and the peak memory
// of a fresh process that does only the listing, against the budget (1 s, 100 MB).
//
//   build/bench/bench/list_runs_bench [JOURNALS]
// Built and run by: bench/time-list-runs

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "run/methods.h"
#include "run/pest_run.h"
#include "run/run_details.h"
#include "run/run_journal.h"
#include "runs/run_listing.h"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kDefaultJournals = 10000;
constexpr double kBudgetSeconds = 1;
constexpr double kBudgetMegabytes = 100;
constexpr int kModels = 40;  // distinct runs written by the program's writer

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs of 10 to 51 answers in all four methods, with details, written by the program's own
// journal writer.
std::vector<std::string> modelJournals(const fs::path& folder) {
    std::vector<std::string> texts;
    for (int i = 0; i < kModels; ++i) {
        const int method = 1 + i % kMethodCount;
        const SeedRange seeds =
            fixedSeedRange(method).value_or(seedsFromMotorThreshold(method, 45));
        RunDetails details;
        details.subject = "S000";
        details.session = std::to_string(1 + i % 5);
        details.muscle = "FDI";
        details.hemisphere = i % 2 ? "left" : "right";
        details.criterion = "MEP ≥ 50 µV peak-to-peak";
        PestRun run;
        run.start(seeds.lower, seeds.upper, kRunSpread);
        RunJournal journal;
        journal.begin(folder,
                      journalHeader(method, seeds, {2020, 1, 1 + i % 28, 9, i, 0}, details));
        const int answers = 10 + (i * 7) % 42;
        for (int a = 0; a < answers; ++a)
            journal.append(*run.record((a * 5 + i) % 3 == 0 ? 0 : 1, method), 2000 * (a + 1));
        if (i % 3 != 0) journal.end({2020, 1, 1 + i % 28, 10, 0, 0}, JournalEndReason::quit);
        texts.push_back(fileText(journal.path()));
    }
    return texts;
}

// `count` journals: the models again under other subjects and names.
void generate(const fs::path& folder, int count) {
    const std::vector<std::string> models = modelJournals(folder / "models");
    fs::remove_all(folder / "models");
    for (int n = 0; n < count; ++n) {
        std::string text = models[static_cast<std::size_t>(n % kModels)];
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", n % 500);
        text.replace(text.find("# subject,S000"), 14, std::string("# subject,") + subject);
        char name[48];
        std::snprintf(name, sizeof name, "%s_run%05d.csv", subject, n);
        std::ofstream(folder / name, std::ios::binary) << text;
    }
}

int listOnly(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const RunListing listing = listRuns(folder);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::size_t runs = 0;
    for (const RunEntry& entry : listing.entries)
        runs += entry.isRun() ? 1 : 0;
    std::cout << listing.entries.size() << " files, " << runs << " runs listed in " << took.count()
              << " s\n";
    return runs == listing.entries.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--list-only") return listOnly(argv[2]);
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultJournals;
    std::string pattern = (fs::temp_directory_path() / "korvanel-list-bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path folder = pattern;
    generate(folder, count);

    // The listing in a process of its own, so that its peak memory is the listing's alone.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string folderText = folder.string();
    char* const childArgs[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--list-only"),
                               const_cast<char*>(folderText.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 1;
    rusage usage{};
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, childArgs, environ) == 0)
        ::wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fs::remove_all(folder);

    const double megabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    const bool withinBudget = took.count() < kBudgetSeconds && megabytes < kBudgetMegabytes;
    std::cout << "listing " << count << " journals: " << took.count() << " s wall (process start "
              << "included), peak memory " << megabytes << " MB; budget " << kBudgetSeconds
              << " s, " << kBudgetMegabytes << " MB: " << (withinBudget ? "within" : "OVER")
              << "\n";
    return status == 0 && withinBudget ? 0 : 1;
}

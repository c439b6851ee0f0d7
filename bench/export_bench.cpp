// Exports at disk speed: 1,000 journals exported as a BIDS dataset onto the disk, against the
// same export onto a memory file system (/dev/shm), alternately in one run. Each export reads
// the journals, builds the dataset and writes it whole, as korvanel-runs export does. Prints
// the median time of each and their ratio, against the budget of 2.
//
//   build/bench/bench/export_bench [JOURNALS] [FOLDER ON DISK] [FOLDER IN MEMORY]
// Built and run by: bench/time-export

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "generated_journals.h"
#include "records/bids_export.h"
#include "records/run_listing.h"
#include "records/runs_to_export.h"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kDefaultJournals = 1000;
constexpr int kRounds = 7;
constexpr double kBudgetRatio = 2;
constexpr long kTmpfsMagic = 0x01021994;

fs::path newFolderIn(const fs::path& parent, const char* name) {
    std::string pattern = (parent / name).string() + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "export_bench: cannot make a folder in " << parent << "\n";
        std::exit(1);
    }
    return pattern;
}

bool isMemoryFileSystem(const fs::path& folder) {
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == kTmpfsMagic;
}

// One export of every journal in `runs` into `target`, in seconds.
double exportOnce(const fs::path& runs, const fs::path& target) {
    const auto start = std::chrono::steady_clock::now();
    const RunsToExport chosen = readRunsToExport(listRuns(runs).entries);
    const BidsExport exported = bidsExport(chosen.journals, KORVANEL_VERSION);
    if (const auto failure = writeFolder(target, exported.files)) {
        std::cerr << "export_bench: " << failure->path << ": " << failure->reason << "\n";
        std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultJournals;
    const fs::path diskParent = argc > 2 ? fs::path(argv[2]) : fs::current_path();
    const fs::path memoryParent = argc > 3 ? fs::path(argv[3]) : fs::path("/dev/shm");
    if (isMemoryFileSystem(diskParent) || !isMemoryFileSystem(memoryParent)) {
        std::cerr << "export_bench: " << diskParent << " must be on a disk and " << memoryParent
                  << " in memory (tmpfs)\n";
        return 2;
    }
    const fs::path runs = newFolderIn(diskParent, "korvanel-export-bench-runs");
    const auto name = [](int n, const std::string& subject) {
        return subject + "_run" + std::to_string(n) + ".csv";
    };
    bench::generateJournals(runs, count, {name, {}, {}});
    const fs::path onDisk = newFolderIn(diskParent, "korvanel-export-bench");
    const fs::path inMemory = newFolderIn(memoryParent, "korvanel-export-bench");

    std::vector<double> disk;
    std::vector<double> memory;
    for (int round = 0; round < kRounds; ++round) {
        const std::string exportName = "export" + std::to_string(round);
        disk.push_back(exportOnce(runs, onDisk / exportName));
        memory.push_back(exportOnce(runs, inMemory / exportName));
    }
    for (const fs::path& folder : {runs, onDisk, inMemory})
        fs::remove_all(folder);

    const double ratio = median(disk) / median(memory);
    std::cout << "export of " << count << " journals (median of " << kRounds
              << ", alternating): disk " << median(disk) << " s, memory " << median(memory)
              << " s, ratio " << ratio << "; budget " << kBudgetRatio << ": "
              << (ratio <= kBudgetRatio ? "within" : "OVER") << "\n";
    return ratio <= kBudgetRatio ? 0 : 1;
}

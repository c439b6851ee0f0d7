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

#include "generated_journals.h"
#include "records/run_listing.h"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;
using bench::generate;

constexpr int kDefaultJournals = 10000;
constexpr double kBudgetSeconds = 1;
constexpr double kBudgetMegabytes = 100;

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

// The continuation offer at start-up with years of runs: the search for an interrupted run to
// offer in a runs folder of 10,000 journals (about ten runs a day for four years, named and
// dated as the program names them), against the same search in an empty folder. Prints both
// times (the median of several searches), the difference and the ratio; the goal is a
// difference of at most 0.1 s.
//
//   build/bench/bench/continuation_offer_bench [JOURNALS]
// Built and run by: bench/time-continuation-offer

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "generated_journals.h"
#include "journal/run_journal.h"
#include "run/run_continuation.h"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kDefaultJournals = 10000;
constexpr int kSearches = 7;
constexpr double kGoalSeconds = 0.1;
constexpr long long kFourYears = 4LL * 365 * 24 * 3600;

LocalDateTime localTimeOf(long long seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&when, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(local.tm_gmtoff / 60)};
}

// The median wall time of the offer's search in `folder`, and how many journals it offered.
double searchSeconds(const fs::path& folder, std::size_t& offered) {
    std::vector<double> times;
    for (int i = 0; i < kSearches; ++i) {
        const auto start = std::chrono::steady_clock::now();
        offered = interruptedJournals(folder, localNow(), {}).size();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultJournals;
    std::string pattern = (fs::temp_directory_path() / "korvanel-offer-bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "empty");
    fs::create_directories(root / "runs");

    // Journal n started n steps of four years / count ago, newest first, and was last written
    // ten minutes after its start.
    const long long now = static_cast<long long>(std::time(nullptr));
    const long long spacing = kFourYears / std::max(count, 1);
    const auto startOf = [&](int n) { return now - 600 - n * spacing; };
    bench::generateJournals(root / "runs", count,
                            {.name =
                                 [&](int n, const std::string& subject) {
                                     return journalFileStem(localTimeOf(startOf(n)), subject) +
                                            ".csv";
                                 },
                             .started = [&](int n) { return localTimeOf(startOf(n)); },
                             .changed = [&](int n) { return startOf(n) + 600; }});

    std::size_t offeredEmpty = 0;
    std::size_t offeredFull = 0;
    const double empty = searchSeconds(root / "empty", offeredEmpty);
    const double full = searchSeconds(root / "runs", offeredFull);
    fs::remove_all(root);

    const double later = full - empty;
    std::cout << "continuation offer: empty folder " << empty << " s, " << count << " journals "
              << full << " s (" << offeredFull << " offered); " << later << " s later, ratio "
              << (empty > 0 ? full / empty : 0) << "; goal at most " << kGoalSeconds
              << " s later: " << (later <= kGoalSeconds ? "met" : "NOT MET") << "\n";
    return later <= kGoalSeconds ? 0 : 1;
}

#pragma once

// Journals at the size of years of use, for the benchmarks: runs of 10 to 51 answers in all
// four methods, with details, written by the program's own journal writer and copied under
// other subjects and names.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "journal/run_details.h"
#include "journal/run_journal.h"
#include "run/pest_run.h"

namespace korvanel::bench {

inline constexpr int kModelJournals = 40;

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Distinct runs of subject "S000"; one in three is left without its end line.
inline std::vector<std::string> modelJournals(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    for (int i = 0; i < kModelJournals; ++i) {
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
            journal.append(
                journalRowOf(*run.record((a * 5 + i) % 3 == 0 ? 0 : 1, method), 2000 * (a + 1)));
        if (i % 3 != 0) journal.end({2020, 1, 1 + i % 28, 10, 0, 0}, JournalEndReason::quit);
        texts.push_back(fileText(journal.path()));
    }
    return texts;
}

// How journal n of a generated folder is named, when it started and when it was last changed
// (seconds since the epoch). Without `started` a journal keeps its model's start; without
// `changed` its file time is the time it was written.
struct JournalNaming {
    std::function<std::string(int n, const std::string& subject)> name;
    std::function<LocalDateTime(int n)> started;
    std::function<long long(int n)> changed;
};

// Writes `count` journals into `folder`: journal n is model n % 40 under subject "S<n % 500>".
inline void generateJournals(const std::filesystem::path& folder, int count,
                             const JournalNaming& naming) {
    const std::vector<std::string> models = modelJournals(folder / "models");
    std::filesystem::remove_all(folder / "models");
    for (int n = 0; n < count; ++n) {
        std::string text = models[static_cast<std::size_t>(n % kModelJournals)];
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", n % 500);
        text.replace(text.find("# subject,S000"), 14, std::string("# subject,") + subject);
        if (naming.started) {
            const std::size_t at = text.find("# started,");
            const std::size_t end = text.find('\n', at);
            text.replace(at, end - at, "# started," + journalStartedText(naming.started(n)));
        }
        const std::filesystem::path file = folder / naming.name(n, subject);
        std::ofstream(file, std::ios::binary) << text;
        if (naming.changed) {
            const timespec when{static_cast<time_t>(naming.changed(n)), 0};
            const timespec times[2] = {when, when};
            ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        }
    }
}

// `count` journals named "S<subject>_run<n>.csv", each with its model's start and the time it
// was written.
inline void generate(const std::filesystem::path& folder, int count) {
    const auto name = [](int n, const std::string& subject) {
        char text[48];
        std::snprintf(text, sizeof text, "%s_run%05d.csv", subject.c_str(), n);
        return std::string(text);
    };
    generateJournals(folder, count, {name, {}, {}});
}

}  // namespace korvanel::bench

#pragma once

// A runs folder of years for the benchmarks: journals written by the program's own journal
// writer, runs of 10 to 51 answers in all four methods with details, two in three ended.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/methods.h"
#include "run/pest_run.h"
#include "run/run_details.h"
#include "run/run_journal.h"

namespace korvanel::bench {

namespace fs = std::filesystem;

inline constexpr int kModels = 40;  // distinct runs written by the program's writer

inline std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs of 10 to 51 answers in all four methods, with details, written by the program's own
// journal writer.
inline std::vector<std::string> modelJournals(const fs::path& folder) {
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
            journal.append(*run.record((a * 5 + i) % 3 == 0 ? 0 : 1, method));
        if (i % 3 != 0) journal.end({2020, 1, 1 + i % 28, 10, 0, 0}, JournalEndReason::quit);
        texts.push_back(fileText(journal.path()));
    }
    return texts;
}

// `count` journals: the models again under other subjects and names.
inline void generate(const fs::path& folder, int count) {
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

}  // namespace korvanel::bench

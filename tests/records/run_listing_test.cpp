/*
 * Checks how listRuns turns a folder of journal files into list entries: each fixture journal's
 * header fields, answer count, estimate, interval and status text, the newest-first order, and the
 * reason given for each .csv that is no journal. Tests with a temporary folder add files that
 * cannot be read, a run still being written, and a RunListCache whose reads() count shows which
 * files a later listing read again. The last cases check subjectContains and runsOfSubject against
 * the fixture subjects. Most tests find an entry through entryOf, by its file name.
 */
#include "records/run_listing.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/run_journal.h"
#include "run/pest_run.h"
#include "support/case_name.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The fixture folder holds five journals, garbage.csv, empty.csv and notes.txt; its root comes
// from the KORVANEL_RUNS_TEST_DATA macro.
const fs::path kJournals = fs::path(KORVANEL_RUNS_TEST_DATA) / "journals";

// Matches on the file name only and returns a pointer into listing.entries, so the result is good
// only while that listing lives; nullptr when no entry has the name.
const RunEntry* entryOf(const RunListing& listing, const std::string& name) {
    for (const RunEntry& entry : listing.entries) {
        if (entry.file.filename() == name) return &entry;
    }
    return nullptr;
}

// What the list shows of one fixture journal.
struct ListedRun {
    std::string name;
    std::string file;
    std::string subject;
    std::string session;
    std::string muscle;
    int method;
    int format;
    std::size_t answers;
    // Estimate and interval are held as the text the list shows, so the cases also fix their
    // rounding to two decimals.
    std::string estimate;
    std::string interval;
    // The whole status text, which for a damaged journal also names the line and quotes the start
    // of the bad row.
    std::string status;
    // Lets googletest print a failing case by its name instead of its bytes.
    friend void PrintTo(const ListedRun& c, std::ostream* out) { *out << c.name; }
};

class ListedRuns : public testing::TestWithParam<ListedRun> {};

TEST_P(ListedRuns, ShowWhatTheirJournalsSay) {
    const ListedRun& c = GetParam();
    const RunListing listing = listRuns(kJournals);
    const RunEntry* entry = entryOf(listing, c.file);
    ASSERT_NE(entry, nullptr) << c.file;
    ASSERT_TRUE(entry->isRun()) << entry->problem;
    EXPECT_EQ(entry->header.details.subject, c.subject);
    EXPECT_EQ(entry->header.details.session, c.session);
    EXPECT_EQ(entry->header.details.muscle, c.muscle);
    EXPECT_EQ(entry->header.method, c.method);
    EXPECT_EQ(entry->format, c.format);
    EXPECT_EQ(entry->answers, c.answers);
    EXPECT_EQ(estimateText(*entry), c.estimate);
    EXPECT_EQ(intervalText(*entry), c.interval);
    EXPECT_EQ(statusText(*entry), c.status);
}

// clang-format off
const ListedRun kListedRuns[] = {
    {.name = "ended_by_quit", .file = "S014_2026-11-02_091500.csv",
     .subject = "S014", .session = "1", .muscle = "FDI", .method = 2, .format = 2,
     .answers = 20, .estimate = "53.29", .interval = "50.97 - 55.55", .status = "ended"},
    {.name = "interrupted", .file = "S014_2026-11-09_093000.csv",
     .subject = "S014", .session = "2", .muscle = "FDI", .method = 2, .format = 2,
     .answers = 12, .estimate = "30.78", .interval = "28.93 - 32.55", .status = "interrupted"},
    {.name = "damaged_row_left_out", .file = "S015_2026-11-03_101500.csv",
     .subject = "S015", .session = "1", .muscle = "APB", .method = 3, .format = 2,
     .answers = 7, .estimate = "55.26", .interval = "51.31 - 58.99",
     .status = "ended; damaged at line 16: a row of 9 fields instead of 8: "
               "\"4,56.52,57,1,55,01,49.08569805,60.540760...\""},
    {.name = "format_1_without_details", .file = "2026-10-20_140000.csv",
     .subject = "", .session = "", .muscle = "", .method = 1, .format = 1,
     .answers = 8, .estimate = "23.18", .interval = "21.15 - 24.98", .status = "not recorded"},
    {.name = "last_line_cut_short", .file = "S016_2026-11-10_080000.csv",
     .subject = "S016", .session = "", .muscle = "ADM", .method = 4, .format = 2,
     .answers = 5, .estimate = "51.51", .interval = "47.32 - 55.33", .status = "interrupted"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fixture, ListedRuns, testing::ValuesIn(kListedRuns),
                         testing_support::CaseName());

// Only entries that are runs are kept, so garbage.csv and empty.csv drop out; in the expected
// order the dates in the names fall from first to last.
TEST(ListRuns, RunsComeNewestFirst) {
    std::vector<std::string> runs;
    for (const RunEntry& entry : listRuns(kJournals).entries) {
        if (entry.isRun()) runs.push_back(entry.file.filename().string());
    }
    EXPECT_EQ(runs,
              (std::vector<std::string>{"S016_2026-11-10_080000.csv", "S014_2026-11-09_093000.csv",
                                        "S015_2026-11-03_101500.csv", "S014_2026-11-02_091500.csv",
                                        "2026-10-20_140000.csv"}));
}

TEST(ListRuns, EveryCsvThatIsNoJournalHasALineWithTheReason) {
    const RunListing listing = listRuns(kJournals);
    EXPECT_EQ(listing.folderProblem, "");
    EXPECT_EQ(listing.entries.size(), 7u);  // notes.txt is no journal file
    const RunEntry* garbage = entryOf(listing, "garbage.csv");
    const RunEntry* empty = entryOf(listing, "empty.csv");
    ASSERT_NE(garbage, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(statusText(*garbage),
              "cannot be read: line 1: not a Korvanel journal: it does not begin with its "
              "program line");
    EXPECT_EQ(statusText(*empty), "cannot be read: the file is empty");
    EXPECT_EQ(entryOf(listing, "notes.txt"), nullptr);
}

// A folder of its own for a test, removed afterwards.
class ListingFolder : public testing_support::TemporaryFolderTest {
protected:
    // copy_file with its default options fails if the target exists, so each name can be copied
    // only once per test.
    void copyJournal(const std::string& name) { fs::copy_file(kJournals / name, folder / name); }

    // Alias for the fixture's temporary root, which is removed after the test.
    const fs::path& folder = root;
};

// Each kind of unreadable file must get its own problem text, and the FIFO must not stall the
// listing, since opening one for reading waits for a writer.
TEST_F(ListingFolder, FilesThatCannotBeReadAreListedWithoutWaitingForThem) {
    copyJournal("S014_2026-11-02_091500.csv");
#if defined(_WIN32)
    // Windows has no FIFOs, and no mode bits: "none" only marks the file read-only.
    const std::size_t entries = 4;
    const bool mayReadAnyFile = true;
#else
    ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0644), 0);
    // Five entries: the journal, pipe.csv, folder.csv, huge.csv and locked.csv; Windows has no
    // pipe and expects four.
    const std::size_t entries = 5;
    const bool mayReadAnyFile = ::geteuid() == 0;  // root
#endif
    fs::create_directory(folder / "folder.csv");
    // 2 << 20 is 2,097,152 bytes, twice the 1,048,576 that the expected problem text names as the
    // limit.
    std::ofstream(folder / "huge.csv") << std::string(2 << 20, 'x');
    fs::copy_file(kJournals / "S014_2026-11-09_093000.csv", folder / "locked.csv");
    // With no permission bits at all, an ordinary user's open is refused.
    fs::permissions(folder / "locked.csv", fs::perms::none);

    const RunListing listing = listRuns(folder);
    ASSERT_EQ(listing.entries.size(), entries);
    EXPECT_TRUE(entryOf(listing, "S014_2026-11-02_091500.csv")->isRun());
    // Only where the FIFO was made.
    if (entries == 5) {
        EXPECT_EQ(entryOf(listing, "pipe.csv")->problem, "Not a regular file");
    }
    EXPECT_EQ(entryOf(listing, "folder.csv")->problem, "Is a directory");
    EXPECT_EQ(entryOf(listing, "huge.csv")->problem, "Too large (more than 1048576 bytes)");
    // Whoever may read any file reads it; everyone else is refused.
    const RunEntry* locked = entryOf(listing, "locked.csv");
    // The superuser passes permission checks, so there the locked journal reads as a run.
    if (mayReadAnyFile)
        EXPECT_TRUE(locked->isRun());
    else
        EXPECT_EQ(locked->problem, "Permission denied");
}

// A run under way (its journal locked by the Korvanel writing it) is in progress, never
// interrupted; once its writer is gone without an end line, it is interrupted.
TEST_F(ListingFolder, ARunBeingWrittenIsInProgress) {
    PestRun run;
    run.resetStepCount();
    run.start(20, 80, kRunSpread);
    fs::path file;
    {
        RunJournal journal;
        journal.begin(root, journalHeader(2, {20, 80}, {2026, 12, 13, 14, 30, 5}));
        journal.append(journalRowOf(*run.record(1, 2), 1200));
        file = journal.path();
        // While the RunJournal object is alive the file counts as in progress, whether it is read
        // alone or through listRuns.
        const RunEntry entry = readRunEntry(file);
        EXPECT_EQ(entry.end, RunEnd::inProgress);
        EXPECT_EQ(statusText(entry), "in progress");
        EXPECT_EQ(listRuns(root).entries.at(0).end, RunEnd::inProgress);

        // An end line with the reason reset marks the run ended at this point.
        journal.end({2026, 12, 13, 14, 31, 0}, JournalEndReason::reset);
        EXPECT_EQ(readRunEntry(file).end, RunEnd::ended);
        journal.append(
            journalRowOf(*run.record(0, 2), 1900));  // an answer after Reset: under way again
        EXPECT_EQ(readRunEntry(file).end, RunEnd::inProgress);
    }
    // Leaving the block destroys the journal without another end line, so the answer after Reset
    // leaves the run interrupted.
    EXPECT_EQ(readRunEntry(file).end, RunEnd::interrupted);
}

// A missing folder is no problem and sets no folderProblem; only a path that exists but is no
// folder does, as the next test shows.
TEST_F(ListingFolder, AMissingFolderHoldsNoRuns) {
    const RunListing listing = listRuns(folder / "not-there");
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.folderProblem, "");
}

TEST_F(ListingFolder, AFolderThatCannotBeReadSaysWhy) {
    std::ofstream(folder / "file") << "x";
    // A path to a plain file fails as a folder, with the system's reason.
    const RunListing listing = listRuns(folder / "file");
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.folderProblem, "Not a directory");
}

// Turns each entry into the texts of every list column, so two listings compare equal exactly when
// the list would show the same rows in the same order.
std::vector<std::array<std::string, kRunListColumns.size()>> listedTexts(
    const RunListing& listing) {
    std::vector<std::array<std::string, kRunListColumns.size()>> texts;
    for (const RunEntry& entry : listing.entries)
        texts.push_back(runListTexts(entry));
    return texts;
}

// Through a cache the list is the same; listing again reads only what changed: a journal that
// grew, one new, one replaced under its name by another of the same size; one removed is
// forgotten.
TEST_F(ListingFolder, ACacheReadsOnlyWhatChanged) {
    // Copies every fixture file, notes.txt included, so this folder lists the same seven files as
    // kJournals.
    for (const auto& item : fs::directory_iterator(kJournals))
        copyJournal(item.path().filename().string());
    RunListCache cache;
    const RunListing first = listRuns(folder, cache);
    EXPECT_EQ(listedTexts(first), listedTexts(listRuns(folder)));
    // The first listing reads each .csv once and keeps one cache entry for each.
    EXPECT_EQ(cache.reads(), 7u);  // notes.txt is no journal file
    EXPECT_EQ(cache.size(), 7u);

    // With nothing changed, a second listing reads no file again, so reads() stays at 7.
    const RunListing again = listRuns(folder, cache);
    EXPECT_EQ(listedTexts(again), listedTexts(first));
    EXPECT_EQ(cache.reads(), 7u);

    // An interrupted run whose last line is finished and ended.
    const fs::path growing = folder / "S016_2026-11-10_080000.csv";
    const auto before = runListTexts(*entryOf(again, growing.filename().string()));
    // The leading newline finishes the cut-short last row before the end line, which turns the run
    // from interrupted to ended.
    std::ofstream(growing, std::ios::app) << "\n# ended,2026-11-10 08:20:00,quit\n";
    fs::remove(folder / "garbage.csv");
    fs::copy_file(kJournals / "S015_2026-11-03_101500.csv", folder / "S015_copy.csv");
    // Another file of the same size and content renamed over an existing one.
    fs::copy_file(folder / "S014_2026-11-09_093000.csv", folder / "replacement.tmp");
    // Same size and content under the same name, so the size alone cannot show the change; the
    // cache must still read the file again.
    fs::rename(folder / "replacement.tmp", folder / "S014_2026-11-09_093000.csv");

    const RunListing changed = listRuns(folder, cache);
    EXPECT_EQ(listedTexts(changed), listedTexts(listRuns(folder)));
    EXPECT_NE(runListTexts(*entryOf(changed, growing.filename().string())), before);
    EXPECT_EQ(entryOf(changed, "garbage.csv"), nullptr);
    EXPECT_NE(entryOf(changed, "S015_copy.csv"), nullptr);
    EXPECT_EQ(cache.reads(), 7u + 3u);  // the grown, the new and the replaced journal
    // Still seven entries: garbage.csv is forgotten and S015_copy.csv takes its place.
    EXPECT_EQ(cache.size(), 7u);
}

TEST_F(ListingFolder, ACacheOfAnotherFolderIsForgotten) {
    copyJournal("S014_2026-11-02_091500.csv");
    RunListCache cache;
    listRuns(kJournals, cache);
    const RunListing listing = listRuns(folder, cache);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(cache.size(), 1u);
    // Eight reads, seven for kJournals and one for the copied journal; the first folder's entries
    // are dropped, leaving one.
    EXPECT_EQ(cache.reads(), 8u);
}

// Entries that are no runs are ordered by their last write time, which is set here to years on
// either side of the run's, placing the run between them.
TEST_F(ListingFolder, FilesThatAreNoRunsSortByTheirLastChange) {
    copyJournal("garbage.csv");
    copyJournal("empty.csv");
    copyJournal("2026-10-20_140000.csv");
    // Builds midnight on the first of January of the given year in local time; tm_isdst of -1 lets
    // mktime decide daylight saving, and the result is converted to the filesystem clock.
    const auto setTime = [&](const char* name, int year) {
        std::tm when{};
        when.tm_year = year - 1900;
        when.tm_mday = 1;
        when.tm_isdst = -1;
        const auto time = std::chrono::system_clock::from_time_t(std::mktime(&when));
        fs::last_write_time(folder / name, std::chrono::file_clock::from_sys(time));
    };
    setTime("garbage.csv", 2027);
    setTime("empty.csv", 2025);
    std::vector<std::string> names;
    for (const RunEntry& entry : listRuns(folder).entries)
        names.push_back(entry.file.filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"garbage.csv", "2026-10-20_140000.csv", "empty.csv"}));
}

struct FilterCase {
    std::string name;
    // The text typed into the subject filter.
    std::string typed;
    std::vector<std::string> subjects;  // of the runs that match, newest first
    friend void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }
};

class SubjectFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(SubjectFilter, KeepsTheRunsWhoseSubjectHoldsTheTypedText) {
    std::vector<std::string> subjects;
    for (const RunEntry& entry : listRuns(kJournals).entries) {
        // As the cases below show, subjectContains ignores case and matches any part of the
        // subject, and empty text matches every run, even the one without a subject.
        if (entry.isRun() && subjectContains(entry, GetParam().typed))
            subjects.push_back(entry.header.details.subject);
    }
    EXPECT_EQ(subjects, GetParam().subjects);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectFilter,
    testing::Values(FilterCase{"nothing_typed", "", {"S016", "S014", "S015", "S014", ""}},
                    FilterCase{"whole_identifier", "S014", {"S014", "S014"}},
                    FilterCase{"part_in_other_case", "s01", {"S016", "S014", "S015", "S014"}},
                    FilterCase{"no_such_subject", "S999", {}}),
    testing_support::CaseName());

TEST(RunsOfSubject, TakesTheRunsOfExactlyThatIdentifier) {
    const RunListing listing = listRuns(kJournals);
    const std::vector<RunEntry> runs = runsOfSubject(listing.entries, "S014");
    ASSERT_EQ(runs.size(), 2u);
    // The two S014 runs come newest first, as in the listing.
    EXPECT_EQ(runs[0].file.filename(), "S014_2026-11-09_093000.csv");
    EXPECT_EQ(runs[1].file.filename(), "S014_2026-11-02_091500.csv");
    // Unlike the filter, runsOfSubject needs the exact identifier: another case or only a part of
    // it gives no runs.
    EXPECT_TRUE(runsOfSubject(listing.entries, "s014").empty());
    EXPECT_TRUE(runsOfSubject(listing.entries, "S01").empty());
}

}  // namespace
}  // namespace korvanel

// Marks on runs: written beside the journal and read back as untrusted; which runs share a
// session's threshold.

#include "journal/run_marks.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "support/case_name.h"
#include "support/file_text.h"
#include "support/run_details_samples.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;
using testing_support::measured;

// Sample journals under the folder the build names in KORVANEL_RUNS_TEST_DATA. MarksFiles copies
// each entry into a fresh folder, so writing marks never touches these originals.
const fs::path kTwoSubjects = fs::path(KORVANEL_RUNS_TEST_DATA) / "two_subjects";

// One round-trip case: the RunMarks to write, and the name that labels the generated test.
struct MarksCase {
    std::string name;
    RunMarks marks;
    // Prints only the name, so a failing case is reported by its label and not by the raw bytes of
    // RunMarks.
    friend void PrintTo(const MarksCase& c, std::ostream* out) { *out << c.name; }
};

class MarksRoundTrip : public testing::TestWithParam<MarksCase> {};

// Turns the marks into text with marksText and parses that text back. A clean read has an empty
// problem and marks equal, by RunMarks' own equality, to those written.
TEST_P(MarksRoundTrip, ReadBackAsWritten) {
    const MarksReading reading = parseMarks(marksText(GetParam().marks));
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(reading.marks, GetParam().marks);
}

// The note case mixes a real line break, a carriage return, quotes, a comma, a literal backslash
// followed by n, and a trailing space. TheFileIsShort shows that a line break is written as
// backslash-n, so the literal backslash-n here can read back unchanged only if the writer keeps it
// apart from that escape. The other cases put commas and non-ASCII letters into the reason and the
// note.
const MarksCase kMarks[] = {
    {.name = "none", .marks = {}},
    {.name = "not_valid_with_reason",
     .marks =
         {.notValid = true, .notValidReason = "coil moved", .note = "", .sessionThreshold = false}},
    {.name = "not_valid_without_reason",
     .marks = {.notValid = true, .notValidReason = "", .note = "", .sessionThreshold = false}},
    {.name = "note_with_everything_awkward",
     .marks = {.notValid = false,
               .notValidReason = "",
               .note = "line one\nline two, \"quoted\"\r\n\\n is no break ",
               .sessionThreshold = false}},
    {.name = "session_threshold",
     .marks = {.notValid = false, .notValidReason = "", .note = "", .sessionThreshold = true}},
    {.name = "all",
     .marks = {.notValid = true,
               .notValidReason = "subject moved, twice",
               .note = "α, β",
               .sessionThreshold = true}},
};

INSTANTIATE_TEST_SUITE_P(Marks, MarksRoundTrip, testing::ValuesIn(kMarks),
                         testing_support::CaseName());

// The positional order is notValid, notValidReason, note, sessionThreshold. The flag is written
// inverted, so notValid true becomes valid,0. The note's line break becomes backslash-n, which
// keeps each mark on one line after the header and its format number.
TEST(Marks, TheFileIsShort) {
    EXPECT_EQ(marksText({true, "coil moved", "two\nlines", true}),
              "# Korvanel run marks,1\n"
              "valid,0\n"
              "reason,coil moved\n"
              "note,two\\nlines\n"
              "session_threshold,1\n");
    // The marks file sits beside its journal: same folder and same stem, with .csv replaced by
    // .marks.
    EXPECT_EQ(marksFileOf("/runs/S014_2026-12-13_143005.csv"),
              fs::path("/runs/S014_2026-12-13_143005.marks"));
}

// A damaged text, and the exact problem parseMarks must report for it.
struct DamageCase {
    std::string name;
    std::string text;
    std::string problem;
    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }
};

class DamagedMarks : public testing::TestWithParam<DamageCase> {};

// A file that is not as written marks nothing, and says why.
TEST_P(DamagedMarks, MarkNothingAndSayWhy) {
    // The reading carries no marks at all, however much of the text was good before the fault.
    // Only the problem says what went wrong.
    const MarksReading reading = parseMarks(GetParam().text);
    EXPECT_EQ(reading.problem, GetParam().problem);
    EXPECT_TRUE(reading.marks.isEmpty());
}

const std::string kFirst = "# Korvanel run marks,1\n";

INSTANTIATE_TEST_SUITE_P(
    Marks, DamagedMarks,
    testing::Values(
        DamageCase{"empty", "", "line 1: empty"},
        DamageCase{"other_file", "step,output\n", "line 1: not a Korvanel marks file"},
        DamageCase{"cut_short", kFirst + "valid,0", "line 2: cut short"},
        DamageCase{"flag_out_of_range", kFirst + "valid,2\n",
                   "line 2: \"valid\" is neither 0 nor 1"},
        DamageCase{"given_twice", kFirst + "valid,0\nvalid,0\n", "line 3: \"valid\" given twice"},
        DamageCase{"unknown_key", kFirst + "colour,red\n", "line 2: an unknown mark \"colour\""},
        DamageCase{"no_value", kFirst + "valid\n", "line 2: no value"},
        DamageCase{"bad_quotes", kFirst + "note,\"open\n",
                   "line 2: a value that is not as written"},
        DamageCase{"bad_escape", kFirst + "note,a\\qb\n", "line 2: a value that is not as written"},
        DamageCase{"note_too_long", kFirst + "note," + std::string(kMaxNoteLength + 1, 'x') + "\n",
                   "line 2: a note too long"},
        DamageCase{"reason_too_long",
                   kFirst + "reason," + std::string(kMaxReasonLength + 1, 'x') + "\n",
                   "line 2: a reason too long"}),
    testing_support::CaseName());

// A fixture whose TemporaryFolderTest base supplies root; each test works on copies of the sample
// journals.
class MarksFiles : public testing_support::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        for (const auto& item : fs::directory_iterator(kTwoSubjects))
            fs::copy_file(item.path(), root / item.path().filename());
    }
    // The path of a copied journal, looked up by file name.
    fs::path journal(const char* name) const { return root / name; }
};

TEST_F(MarksFiles, WrittenBesideTheJournalWhichStaysAsItWas) {
    const fs::path file = journal("S014_2026-11-02_093000.csv");
    const std::string before = fileText(file);
    // With no marks file beside the journal, readMarks gives empty marks.
    EXPECT_EQ(readMarks(file).marks, RunMarks{});
    const RunMarks marks{true, "wrong keys", "retest", false};
    // writeMarks returns no FileError when it succeeds. The journal is then compared byte for byte
    // with its text from before.
    ASSERT_EQ(writeMarks(file, marks), std::nullopt);
    EXPECT_EQ(readMarks(file).marks, marks);
    EXPECT_EQ(readMarks(file).problem, "");
    EXPECT_EQ(fileText(file), before);
}

// A marks file that is a link (here to its own journal) is never written through: the write is
// refused with the path and the reason, and the journal keeps every byte.
TEST_F(MarksFiles, ALinkInTheMarksPlaceIsRefusedAndTheJournalStaysAsItWas) {
    const fs::path file = journal("S014_2026-11-02_093000.csv");
    const fs::path marksFile = marksFileOf(file);
    std::error_code noLink;
    // A relative link to the journal's file name, resolved in the same folder, so the marks path
    // leads straight to the journal. The error_code form reports a failure instead of throwing,
    // which lets Windows skip the test.
    fs::create_symlink(file.filename(), marksFile, noLink);
#if defined(_WIN32)
    if (noLink) GTEST_SKIP() << "no symbolic link can be made here: " << noLink.message();
#endif
    ASSERT_FALSE(noLink) << noLink.message();
    const std::string before = fileText(file);

    const auto failure = writeMarks(file, RunMarks{true, "wrong keys", "retest", true});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, marksFile);
    // The reason is compared as exact text. The check on the link afterwards shows it was neither
    // replaced nor removed.
    EXPECT_EQ(failure->reason, "Is a symbolic link");
    EXPECT_EQ(fileText(file), before);
    EXPECT_TRUE(fs::is_symlink(marksFile));
}

TEST_F(MarksFiles, OnlyASmallRegularFileIsRead) {
    const fs::path file = journal("S014_2026-11-02_093000.csv");
#if !defined(_WIN32)  // Windows has no FIFOs
    // A FIFO with no writer stands in the marks place. Reading from it would block, so readMarks
    // must not wait on it.
    ASSERT_EQ(::mkfifo(marksFileOf(file).c_str(), 0600), 0);
    const MarksReading fromAFifo = readMarks(file);  // refused at once, never waited for
    EXPECT_EQ(fromAFifo.problem, "Not a regular file");
    EXPECT_TRUE(fromAFifo.marks.isEmpty());
    // Removed so the same path can hold the oversized regular file below.
    fs::remove(marksFileOf(file));
#endif
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // readMarks runs. The header plus kMaxMarksBytes bytes is over the limit by the header's
    // length.
    std::ofstream(marksFileOf(file), std::ios::binary)
        << kFirst << std::string(kMaxMarksBytes, '#');
    const MarksReading reading = readMarks(file);
    // Only the words Too large are checked, which leaves the rest of the message free to carry
    // detail.
    EXPECT_NE(reading.problem.find("Too large"), std::string::npos) << reading.problem;
}

// Marks are written only as a regular file: a FIFO or a folder in the marks file's place is
// refused in plain words and stays as it was.
TEST_F(MarksFiles, OnlyARegularFileIsWritten) {
    const fs::path file = journal("S014_2026-11-02_093000.csv");
    const fs::path marks = marksFileOf(file);
#if !defined(_WIN32)  // Windows has no FIFOs
    ASSERT_EQ(::mkfifo(marks.c_str(), 0600), 0);
    const std::optional<FileError> onAFifo = writeMarks(file, {true, "coil moved", "", false});
    ASSERT_TRUE(onAFifo.has_value());
    EXPECT_EQ(onAFifo->path, marks);
    EXPECT_EQ(onAFifo->reason, "Not a regular file");
    // The FIFO must still be there: it was neither written through nor replaced.
    EXPECT_TRUE(fs::is_fifo(marks));
    fs::remove(marks);
#endif
    fs::create_directory(marks);
    const std::optional<FileError> failure = writeMarks(file, {true, "coil moved", "", false});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->reason, "Is a directory");
    // No file was created inside the folder.
    EXPECT_TRUE(fs::is_empty(marks));
}

// One run to pair with the chosen run, and whether the two compete for one threshold.
struct SharingCase {
    std::string name;
    RunDetails other;  // against subject S1, session 1, FDI at rest
    bool shares;
    friend void PrintTo(const SharingCase& c, std::ostream* out) { *out << c.name; }
};

class SessionThresholdSharing : public testing::TestWithParam<SharingCase> {};

// Runs compete for one session's threshold only when they measured the same muscle in the
// same state, of the same subject in the same session.
TEST_P(SessionThresholdSharing, OnlyTheSameMuscleInTheSameState) {
    const RunDetails chosen = testing_support::measured("S1", "1", "FDI", "rest");
    // Checked in both orders, so the relation must be symmetric. The table shows that the coil
    // plays no part in the match, while an empty state matches nothing, not even rest.
    EXPECT_EQ(shareASessionThreshold(chosen, GetParam().other), GetParam().shares);
    EXPECT_EQ(shareASessionThreshold(GetParam().other, chosen), GetParam().shares);
}

// clang-format off
const SharingCase kSharing[] = {
    {.name = "same",            .other = measured("S1", "1", "FDI", "rest"),       .shares = true},
    {.name = "another_coil",    .other = measured("S1", "1", "FDI", "rest", "c2"), .shares = true},
    {.name = "active",          .other = measured("S1", "1", "FDI", "active"),     .shares = false},
    {.name = "state_not_given", .other = measured("S1", "1", "FDI", ""),           .shares = false},
    {.name = "another_muscle",  .other = measured("S1", "1", "APB", "rest"),       .shares = false},
    {.name = "another_session", .other = measured("S1", "2", "FDI", "rest"),       .shares = false},
    {.name = "another_subject", .other = measured("S2", "1", "FDI", "rest"),       .shares = false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SessionThresholdSharing, testing::ValuesIn(kSharing),
                         testing_support::CaseName());

}  // namespace
}  // namespace korvanel

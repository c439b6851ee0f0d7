/*
 * Tests bidsExport, which turns journal files into a list of folder files (a relative path and its
 * bytes) together with counts of runs, participants and runs without a subject, and a list of
 * journals left out with their reason. Its helpers bidsLabel, thresholdKind, exportSummary and
 * writeFolder are tested too. Journals either come from test-data folders through readJournalFile
 * or listRuns, or are built in memory from header lines and answer rows and parsed with
 * parseJournal. Results are checked against golden files, participant table rows, run file names
 * and numbering, and substrings of the JSON sidecars.
 */
#include "records/bids_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "journal/journal_columns.h"
#include "records/run_listing.h"
#include "support/case_name.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;

// The root of the test-data folders comes from the KORVANEL_RUNS_TEST_DATA macro.
const fs::path kData = KORVANEL_RUNS_TEST_DATA;

// Journals come in whatever order directory iteration gives, which is unspecified.
std::vector<JournalFile> journalsIn(const fs::path& folder) {
    std::vector<JournalFile> journals;
    for (const auto& item : fs::directory_iterator(folder))
        journals.push_back({item.path(), readJournalFile(item.path())});
    return journals;
}

// Every file under `folder` (dot files too) by its path inside it.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Recursive iteration does not skip dot files, and relative paths in generic form use forward
    // slashes, so the keys match those of filesOf.
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).generic_string()] = fileText(item.path());
    }
    return files;
}

std::map<std::string, std::string> filesOf(const BidsExport& exported) {
    std::map<std::string, std::string> files;
    // If two files share a path, the later one overwrites the earlier one in the map.
    for (const FolderFile& file : exported.files)
        files[file.path.generic_string()] = file.bytes;
    return files;
}

TEST(BidsExport, TwoSubjectsAndRunsWithoutOneGiveTheGoldenFiles) {
    const BidsExport exported = bidsExport(journalsIn(kData / "two_subjects"), "1.0.0");
    const auto produced = filesOf(exported);
    const auto golden = filesUnder(kData / "two_subjects_export");
    std::vector<std::string> producedNames;
    std::vector<std::string> goldenNames;
    for (const auto& [name, bytes] : produced)
        producedNames.push_back(name);
    for (const auto& [name, bytes] : golden)
        goldenNames.push_back(name);
    // Names are compared first, so a missing or extra file shows as a difference in the lists
    // before any bytes are compared. After that, at() cannot throw.
    ASSERT_EQ(producedNames, goldenNames);
    for (const auto& [name, bytes] : golden)
        EXPECT_EQ(produced.at(name), bytes) << name;

    // Six runs of three participants: two journals have no subject, and one journal is left out
    // because it holds no answer.
    EXPECT_EQ(exported.runs, 6u);
    EXPECT_EQ(exported.participants, 3u);
    EXPECT_EQ(exported.withoutSubject, 2u);
    EXPECT_EQ(exported.leftOut,
              (std::vector<std::string>{"S-015_2026-11-04_110000.csv: holds no answer"}));
}

TEST(BidsExport, SaysHowManyRunsHadNoSubject) {
    const BidsExport exported = bidsExport(journalsIn(kData / "two_subjects"), "1.0.0");
    EXPECT_EQ(exportSummary(exported, "/tmp/out"),
              "Exported 6 runs of 3 participants to /tmp/out.\n"
              "2 runs have no subject identifier and are exported as the participant "
              "\"unknown\".\n"
              "Left out S-015_2026-11-04_110000.csv: holds no answer\n");
}

TEST(BidsExport, GeneratedByNamesKorvanelAndItsVersion) {
    // Even with no journals, the export holds a dataset description and a participants table with
    // only its header line.
    const BidsExport exported = bidsExport({}, "7.8.9");
    const auto files = filesOf(exported);
    const std::string& description = files.at("dataset_description.json");
    // The search string fixes the exact JSON layout, indentation and line breaks included.
    EXPECT_NE(description.find("\"GeneratedBy\": [\n    {\n      \"Name\": \"Korvanel\",\n"
                               "      \"Version\": \"7.8.9\""),
              std::string::npos)
        << description;
    EXPECT_EQ(exported.runs, 0u);
    EXPECT_EQ(files.at("participants.tsv"), "participant_id\tsubject_identifier\n");
}

struct LabelCase {
    std::string name;
    std::string text;
    std::string label;
    friend void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }
};

class BidsLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(BidsLabel, KeepsLettersAndDigitsOnly) {
    // Only ASCII letters and digits survive: a dash, a blank, an underscore and a dot are dropped,
    // and so is a non-ASCII letter. A text with none of these kept characters gives an empty
    // label.
    EXPECT_EQ(bidsLabel(GetParam().text), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Cases, BidsLabel,
                         testing::Values(LabelCase{"already_safe", "S014", "S014"},
                                         LabelCase{"dash", "S-014", "S014"},
                                         LabelCase{"blank", "week 2", "week2"},
                                         LabelCase{"underscore_and_dot", "a_b.c", "abc"},
                                         LabelCase{"non_ascii_letters", "Ünal 3", "nal3"},
                                         LabelCase{"nothing_left", "--/", ""}),
                         testing_support::CaseName());

// A journal of one answer for `subject` and `session`, started at `time` ("09:30:00").
JournalFile journalOf(const std::string& file, const std::string& subject,
                      const std::string& session, const std::string& time) {
    // The subject and session lines are written only when given, their values escaped for a header
    // and then quoted as a CSV field. The single answer row has the eight fields of format 2.
    std::string text =
        "# program,Korvanel,1.0.0\n"
        "# format,2\n"
        "# method,2,Threshold estimation in the range from 20% to 80% stimulator output\n"
        "# seed outputs,20,80\n"
        "# started,2026-11-02 " +
        time + "\n";
    if (!subject.empty()) text += "# subject," + csvField(escapeHeaderValue(subject)) + "\n";
    if (!session.empty()) text += "# session," + csvField(escapeHeaderValue(session)) + "\n";
    text += journalColumnsLine(2) + "\n1,45,45,1,32.5,22.979125,39.93379,0\n";
    return {file, parseJournal(text)};
}

// A run table is a .tsv below some folder, which leaves out the top-level participants.tsv.
std::vector<std::string> runFiles(const BidsExport& exported) {
    std::vector<std::string> names;
    for (const FolderFile& file : exported.files) {
        if (file.path.extension() == ".tsv" && file.path.has_parent_path())
            names.push_back(file.path.generic_string());
    }
    return names;
}

// The lines of a format-3 journal of subject S014 up to its column names (without their line
// end).
std::string format3Opening() {
    // journalColumnsLine() without an argument gives the column line that the format-3 rows below
    // follow. Those rows carry a ninth field.
    return "# program,Korvanel,1.1.0\n# format,3\n# method,2," + methodCaption(2) +
           "\n# seed outputs,20,80\n# started,2026-11-02 09:30:00+01:00\n# subject,S014\n" +
           journalColumnsLine();
}

// A format-3 journal gives each pulse the time of its answer.
TEST(BidsExport, APulseOfAFormat3JournalHasItsTime) {
    const std::string text = format3Opening() +
                             "\n1,45,45,1,32.5,22.979125,39.93379,0,2310\n"
                             "2,32.5,33,0,38.81,32.06552058,43.44306018,0,7045\n";
    const auto files = filesOf(bidsExport({{"S014.csv", parseJournal(text)}}, "1.1.0"));
    const std::string& table = files.at("sub-S014/beh/sub-S014_task-motorthreshold_beh.tsv");
    EXPECT_TRUE(table.starts_with(
        "pulse\tstep\toutput_shown\toutput_recorded\tresponse\testimate\tlower_bound\t"
        "upper_bound\tstage\ttime_ms\n"))
        << table;
    // The rows end with stage 0 and then the ninth journal field, which shows up as time_ms.
    EXPECT_NE(table.find("\t0\t2310\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\t0\t7045\n"), std::string::npos) << table;
}

// An answer taken back is no pulse of the run: the pulse that stands is numbered in its place.
TEST(BidsExport, AnAnswerTakenBackIsNoPulse) {
    // The second answer is taken back and answered again, now with response 1.
    const std::string text = format3Opening() +
                             "\n1,45,45,1,32.5,22.979125,39.93379,0,2310\n"
                             "2,32.5,33,0,38.81,32.06552058,43.44306018,0,7045\n"
                             "# taken back,2\n"
                             "2,32.5,33,1,30.25,20.5,35.75,0,9120\n";
    const auto files = filesOf(bidsExport({{"S014.csv", parseJournal(text)}}, "1.1.0"));
    const std::string& table = files.at("sub-S014/beh/sub-S014_task-motorthreshold_beh.tsv");
    // The withdrawn answer's time is gone. The new answer keeps pulse number 2, and three line
    // ends mean a header plus two pulses.
    EXPECT_EQ(table.find("\t0\t7045\n"), std::string::npos) << table;
    EXPECT_NE(table.find("2\t2\t32.5\t33\t1\t30.25\t20.5\t35.75\t0\t9120\n"), std::string::npos)
        << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3);
}

TEST(BidsExport, IdentifiersThatMeetInOneLabelAreToldApart) {
    const BidsExport exported = bidsExport(
        {journalOf("a.csv", "S1", "", "09:00:00"), journalOf("b.csv", "S-1", "", "09:00:00"),
         journalOf("c.csv", "S 1", "", "09:00:00"), journalOf("d.csv", "unknown", "", "09:00:00"),
         journalOf("e.csv", "", "", "09:00:00"), journalOf("f.csv", "#\t", "", "09:00:00"),
         journalOf("g.csv", std::string("N\0L\x1b", 4), "", "09:00:00")},
        "1.0.0");
    // "S1", "S-1" and "S 1" all reduce to the label S1. The expected rows give plain S1 to "S1",
    // and the suffixes x2 and x3 to "S 1" and "S-1". A missing subject becomes unknown with n/a,
    // so a subject literally called "unknown" gets unknownx2. "#\t" keeps no character and becomes
    // unnamed. Control bytes are shown as \x escapes. The rows are sorted by participant_id.
    EXPECT_EQ(filesOf(exported).at("participants.tsv"),
              "participant_id\tsubject_identifier\n"
              "sub-NL\tN\\x00L\\x1b\n"
              "sub-S1\tS1\n"
              "sub-S1x2\tS 1\n"
              "sub-S1x3\tS-1\n"
              "sub-unknown\tn/a\n"
              "sub-unknownx2\tunknown\n"
              "sub-unnamed\t#\\t\n");
    EXPECT_EQ(exported.participants, 7u);
    // Only e.csv lacks a subject. An identifier that reduces to nothing still counts as given.
    EXPECT_EQ(exported.withoutSubject, 1u);
}

// An identifier of 300 letters would make file names longer than a file system takes: labels are
// cut to a safe length, and two that begin alike stay apart by their hash; the dataset is
// written.
class LongIdentifiers : public testing_support::TemporaryFolderTest {};

TEST_F(LongIdentifiers, AreCutWithAHashAndTheExportIsWritten) {
    const std::string a(300, 'A');
    // The two identifiers differ only in their last letter, which the cut drops, so only the hash
    // at the end of the label keeps them apart.
    const std::string b = std::string(299, 'A') + "B";
    const std::string session(300, 's');
    const BidsExport exported = bidsExport(
        {journalOf("a.csv", a, session, "09:00:00"), journalOf("b.csv", b, "", "09:00:00"),
         journalOf("c.csv", "S014", "", "09:00:00")},
        "1.0.0");
    const std::string labelA = bidsLabel(a);
    const std::string labelB = bidsLabel(b);
    EXPECT_EQ(labelA.size(), kMaxBidsLabel);
    EXPECT_EQ(labelB.size(), kMaxBidsLabel);
    EXPECT_NE(labelA, labelB);
    // The first kMaxBidsLabel - 8 characters are kept letters, and the last eight hold the part
    // that differs.
    EXPECT_EQ(labelA.substr(0, kMaxBidsLabel - 8), std::string(kMaxBidsLabel - 8, 'A'));
    EXPECT_EQ(bidsLabel("S014"), "S014");
    EXPECT_EQ(exported.participants, 3u);
    for (const FolderFile& file : exported.files) {
        // Each path component, not only the whole path, must stay within 200 bytes.
        for (const fs::path& part : file.path)
            EXPECT_LE(part.string().size(), 200u) << file.path;
    }
    // writeFolder returns no message on success. root comes from TemporaryFolderTest.
    ASSERT_EQ(writeFolder(root / "export", exported.files), std::nullopt);
    EXPECT_TRUE(
        fs::is_directory(root / "export" / ("sub-" + labelA) / ("ses-" + bidsLabel(session))));
    EXPECT_TRUE(fs::is_directory(root / "export" / ("sub-" + labelB)));
}

TEST(BidsExport, RunsOfOneSessionAreNumberedByTheirStart) {
    const BidsExport exported = bidsExport({journalOf("late.csv", "S014", "1", "11:00:00"),
                                            journalOf("early.csv", "S014", "1", "09:00:00"),
                                            journalOf("other.csv", "S014", "week 2", "10:00:00"),
                                            journalOf("none.csv", "S014", "", "08:00:00")},
                                           "1.0.0");
    // The two runs of session 1 are numbered by start time: early.csv (09:00) is run-1 and
    // late.csv (11:00) is run-2, even though late.csv comes first in the input. A session with a
    // single run, and a run without a session, get no run number. The run without a session sits
    // directly under sub-S014/beh.
    EXPECT_EQ(runFiles(exported),
              (std::vector<std::string>{
                  "sub-S014/beh/sub-S014_task-motorthreshold_beh.tsv",
                  "sub-S014/ses-1/beh/sub-S014_ses-1_task-motorthreshold_run-1_beh.tsv",
                  "sub-S014/ses-1/beh/sub-S014_ses-1_task-motorthreshold_run-2_beh.tsv",
                  "sub-S014/ses-week2/beh/sub-S014_ses-week2_task-motorthreshold_beh.tsv"}));
    const auto files = filesOf(exported);
    const std::string& second =
        files.at("sub-S014/ses-1/beh/sub-S014_ses-1_task-motorthreshold_run-2_beh.json");
    EXPECT_NE(second.find("\"file\": \"late.csv\""), std::string::npos) << second;
}

TEST(BidsExport, JournalsThatAreNoRunsAreLeftOutWithTheReason) {
    // "name,value" has no program line, so it is left out with the parser's message, and only the
    // good journal counts as a run.
    const BidsExport exported = bidsExport({{"garbage.csv", parseJournal("name,value\n")},
                                            journalOf("good.csv", "S014", "1", "09:00:00")},
                                           "1.0.0");
    EXPECT_EQ(exported.runs, 1u);
    EXPECT_EQ(exported.leftOut,
              (std::vector<std::string>{"garbage.csv: cannot be read: line 1: not a Korvanel "
                                        "journal: it does not begin with its program line"}));
}

struct KindCase {
    std::string name;
    std::string muscleState;
    std::string criterion;
    std::string intensityId;
    std::string type;
    friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }
};

class ThresholdKindTest : public testing::TestWithParam<KindCase> {};

// Only a muscle at rest with the 50 µV criterion gives a resting motor threshold.
TEST_P(ThresholdKindTest, SaysWhatWasMeasured) {
    const KindCase& c = GetParam();
    RunDetails details;
    details.muscleState = c.muscleState;
    details.criterion = c.criterion;
    // A table row, checked case by case: active gives amt whatever the criterion. Otherwise the 1
    // mV criterion gives si1mv, rest with exactly the 50 µV text gives rmt, and anything else
    // gives mt.
    const ThresholdKind kind = thresholdKind(details);
    EXPECT_EQ(kind.intensityId, c.intensityId);
    EXPECT_EQ(kind.type, c.type);
}

// clang-format off
const KindCase kKinds[] = {
    {.name = "rest_50uV",            .muscleState = "rest",   .criterion = "MEP ≥ 50 µV peak-to-peak",
     .intensityId = "rmt", .type = "resting_motor"},
    {.name = "state_not_given_50uV", .muscleState = "",       .criterion = "MEP ≥ 50 µV peak-to-peak",
     .intensityId = "mt", .type = "motor"},
    {.name = "active_50uV",          .muscleState = "active", .criterion = "MEP ≥ 50 µV peak-to-peak",
     .intensityId = "amt", .type = "active_motor"},
    {.name = "active_no_criterion",  .muscleState = "active", .criterion = "",
     .intensityId = "amt", .type = "active_motor"},
    {.name = "rest_1mV",             .muscleState = "rest",   .criterion = "MEP ≥ 1 mV peak-to-peak",
     .intensityId = "si1mv", .type = "mep_1mv"},
    {.name = "state_not_given_1mV",  .muscleState = "",       .criterion = "MEP ≥ 1 mV peak-to-peak",
     .intensityId = "si1mv", .type = "mep_1mv"},
    {.name = "rest_visible_twitch",  .muscleState = "rest",   .criterion = "visible twitch",
     .intensityId = "mt", .type = "motor"},
    {.name = "rest_typed_criterion", .muscleState = "rest",   .criterion = "MEP ≥ 100 µV",
     .intensityId = "mt", .type = "motor"},
    {.name = "nothing_given",        .muscleState = "",       .criterion = "",
     .intensityId = "mt", .type = "motor"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Details, ThresholdKindTest, testing::ValuesIn(kKinds),
                         testing_support::CaseName());

// The details of a journal, as header lines.
std::string detailLines(const std::string& muscleState, const std::string& criterion) {
    return "# muscle_state," + muscleState + "\n# criterion," + criterion + "\n";
}

const std::string kHeadOfMethod2 =
    "# program,Korvanel,1.0.0\n"
    "# format,2\n"
    "# method,2,Threshold estimation in the range from 20% to 80% stimulator output\n"
    "# seed outputs,20,80\n"
    "# started,2026-11-02 09:30:00\n"
    "# subject,S014\n";

// Returns the first .json below a folder, which is the sidecar of the only run, or an empty string
// when there is none.
std::string onlySidecar(const BidsExport& exported) {
    for (const FolderFile& file : exported.files) {
        if (file.path.extension() == ".json" && file.path.has_parent_path()) return file.bytes;
    }
    return {};
}

// A run the program stopped during, after one answer: interrupted, short of the first stage.
TEST(BidsExport, AnInterruptedShortRunIsMarkedInItsSidecar) {
    // One answer with stage 0 and no ended line: the run counts as interrupted and as short of its
    // first stage.
    const std::string text = kHeadOfMethod2 + detailLines("rest", "MEP ≥ 50 µV peak-to-peak") +
                             journalColumnsLine(2) + "\n1,45,45,1,32.5,22.979125,39.93379,0\n";
    const std::string sidecar = onlySidecar(bidsExport({{"S014.csv", parseJournal(text)}}, "1"));
    EXPECT_NE(sidecar.find("\"IntensityID\": \"rmt\""), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"Type\": \"resting_motor\""), std::string::npos);
    EXPECT_NE(sidecar.find("\"MuscleState\": \"rest\""), std::string::npos);
    EXPECT_NE(sidecar.find("\"Interrupted\": true"), std::string::npos);
    EXPECT_NE(sidecar.find("\"ReachedFirstStage\": false"), std::string::npos);
}

// A run ended by Reset after reaching a stage: neither mark; a pre-activated muscle with the
// 1 mV criterion is an active motor threshold.
TEST(BidsExport, AnEndedRunPastItsFirstStageIsNotMarked) {
    // Stage 1 in the row and an ended line with reset clear both marks. The active state wins over
    // the 1 mV criterion, giving amt.
    const std::string text = kHeadOfMethod2 + detailLines("active", "MEP ≥ 1 mV peak-to-peak") +
                             journalColumnsLine(2) +
                             "\n1,45,45,1,32.5,22.979125,39.93379,1\n"
                             "# ended,2026-11-02 09:40:00,reset\n";
    const std::string sidecar = onlySidecar(bidsExport({{"S014.csv", parseJournal(text)}}, "1"));
    EXPECT_NE(sidecar.find("\"IntensityID\": \"amt\""), std::string::npos) << sidecar;
    EXPECT_NE(sidecar.find("\"Type\": \"active_motor\""), std::string::npos);
    EXPECT_NE(sidecar.find("\"Interrupted\": false"), std::string::npos);
    EXPECT_NE(sidecar.find("\"ReachedFirstStage\": true"), std::string::npos);
}

// The sidecar of each exported run by the run's journal file name.
std::map<std::string, std::string> sidecarsByJournal(const BidsExport& exported) {
    std::map<std::string, std::string> sidecars;
    for (const FolderFile& file : exported.files) {
        // The sub- prefix limits this to run sidecars, skipping dataset_description.json.
        if (file.path.extension() != ".json" || !file.path.string().starts_with("sub-")) continue;
        const std::string& bytes = file.bytes;
        const std::string key = "\"file\": \"";
        const std::size_t at = bytes.find(key);
        if (at == std::string::npos) continue;
        const std::size_t from = at + key.size();
        // The key is the text between the quotes after "file". Without a closing quote, substr
        // takes the rest of the bytes.
        sidecars[bytes.substr(from, bytes.find('"', from) - from)] = bytes;
    }
    return sidecars;
}

// One morning of subject S020, session 1: FDI at rest (marked as the session's threshold), FDI
// active, APB at rest (marked), FDI at rest again. Each run gets the threshold chosen among the
// runs of its own muscle in its own state, and the active run, where none was chosen, none.
TEST(BidsExport, ASessionsThresholdIsChosenPerMuscleAndState) {
    std::vector<JournalFile> journals;
    // Each entry's marks are passed as the third member, and they decide which run is a session's
    // threshold.
    for (const RunEntry& entry : listRuns(kData / "rest_and_active").entries)
        journals.push_back({entry.file, readJournalFile(entry.file), entry.marks});
    const BidsExport exported = bidsExport(journals, "1.0.0");
    EXPECT_EQ(exported.runs, 4u);
    const auto sidecars = sidecarsByJournal(exported);
    ASSERT_EQ(sidecars.size(), 4u);

    const std::string& active = sidecars.at("S020_2027-03-04_092500.csv");
    // No active FDI run was marked, so the active run has no SessionThreshold field at all.
    EXPECT_EQ(active.find("SessionThreshold"), std::string::npos) << active;
    EXPECT_NE(active.find("\"MuscleState\": \"active\""), std::string::npos) << active;
    EXPECT_NE(active.find("\"IntensityID\": \"amt\""), std::string::npos) << active;

    const auto threshold = [&](const char* journal) {
        const std::string& sidecar = sidecars.at(journal);
        const std::size_t at = sidecar.find("\"SessionThreshold\"");
        // A 300-character window after the key covers the nested fields the checks look for.
        return at == std::string::npos ? std::string() : sidecar.substr(at, 300);
    };
    // Both resting FDI runs carry the value and file of the marked 091000 run, and only that run
    // has IsThisRun true.
    for (const char* restingFdi : {"S020_2027-03-04_091000.csv", "S020_2027-03-04_095500.csv"}) {
        EXPECT_NE(threshold(restingFdi).find("\"Value\": 45.72,"), std::string::npos)
            << restingFdi << threshold(restingFdi);
        EXPECT_NE(threshold(restingFdi).find("\"File\": \"S020_2027-03-04_091000.csv\""),
                  std::string::npos)
            << restingFdi;
    }
    EXPECT_NE(threshold("S020_2027-03-04_091000.csv").find("\"IsThisRun\": true"),
              std::string::npos);
    EXPECT_NE(threshold("S020_2027-03-04_095500.csv").find("\"IsThisRun\": false"),
              std::string::npos);
    // The APB run at rest is compared only with runs of its own muscle and state, so it carries
    // its own value, 51.88, as this run.
    EXPECT_NE(threshold("S020_2027-03-04_094000.csv").find("\"Value\": 51.88,"), std::string::npos)
        << threshold("S020_2027-03-04_094000.csv");
    EXPECT_NE(threshold("S020_2027-03-04_094000.csv").find("\"IsThisRun\": true"),
              std::string::npos);
}

}  // namespace
}  // namespace korvanel

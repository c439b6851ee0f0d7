// The simulation on the statistical MEP model's population, and sharded runs put together by
// `korvanel-sim merge`.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/number_pattern.h"
#include "sim/command_line.h"
#include "sim/literature_ml.h"
#include "sim/mep_model.h"
#include "sim/random_stream.h"
#include "sim/shard_results.h"
#include "sim/sim_main.h"
#include "sim/simulate.h"
#include "sim/table_output.h"
#include "support/case_name.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace korvanel::sim {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;

// Fixed model-population settings shared by the tests; only the thread count varies, so tables
// built from it can be compared whole.
SimulateOptions modelOptions(int threads) {
    SimulateOptions o;
    o.population.shape = Population::Shape::MepModel;
    o.subjects = 45;
    o.steps = 12;
    o.seed = 8;
    o.threads = threads;
    o.missRate = 0.02;
    return o;
}

// Joins the printed table, the main CSV, the SVG and the per-subject CSV, so one string comparison
// covers every output the simulation makes.
std::string everything(const SimulationTable& table) {
    std::ostringstream out;
    printTable(table, out);
    return out.str() + csvText(table) + svgText(table) + subjectsCsvText(table);
}

TEST(ModelSimulation, OptionsAreRead) {
    // The step limit of the model population holds in whichever order the options come.
    const Command command = parseArguments({"simulate", "--steps", "200", "--population",
                                            "mep-model", "--shard", "2/5", "--results", "r"});
    // get_if gives null when parsing produced a UsageError instead of SimulateOptions.
    const auto* o = std::get_if<SimulateOptions>(&command);
    // The streamed message is evaluated only when the assertion fails, so std::get reads the
    // UsageError only when the variant really holds one.
    ASSERT_NE(o, nullptr) << std::get<UsageError>(command).message;
    EXPECT_EQ(o->steps, 200);
    EXPECT_EQ(o->population.shape, Population::Shape::MepModel);
    // "--shard 2/5" is split at the slash into index 2 and count 5.
    EXPECT_EQ(o->shardIndex, 2);
    EXPECT_EQ(o->shardCount, 5);
    EXPECT_EQ(o->resultsPath, "r");

    // Merge takes its shard files as bare arguments, in the order given, next to the three output
    // paths.
    const Command merge = parseArguments(
        {"merge", "a", "b", "--csv", "t.csv", "--svg", "p.svg", "--subjects-csv", "s.csv"});
    const auto* m = std::get_if<MergeOptions>(&merge);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->files, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m->csvPath, "t.csv");
    EXPECT_EQ(m->svgPath, "p.svg");
    EXPECT_EQ(m->subjectsCsvPath, "s.csv");
}

// The settings written into a results file give the same options again, with every number
// exactly (the shortest text that reads back as the same double).
TEST(ModelSimulation, SettingsArgumentsGiveTheOptionsAgain) {
    SimulateOptions o;
    // Values chosen to stress the round trip: the largest 64-bit seed, 0.1 + 0.2 (which is not the
    // double nearest 0.3), a 16-digit spread and a rate small enough to need an exponent.
    o.methods = {4, 2};
    o.subjects = 123;
    o.steps = 17;
    o.seed = 18446744073709551615ULL;
    o.spreadLow = 5.1;
    o.spreadHigh = 9.123456789012345;
    o.missRate = 0.1 + 0.2;
    o.falseMepRate = 1e-7;
    o.rawErrorPercent = 12.5;
    o.rfStartPercent = 33;
    o.population.shape = Population::Shape::Uniform;
    o.population.lowest = 21.25;
    std::vector<std::string> arguments = settingsArguments(o);
    // settingsArguments gives only the options, so the command word is put in front before
    // parsing.
    arguments.insert(arguments.begin(), "simulate");
    const Command command = parseArguments(arguments);
    const auto* again = std::get_if<SimulateOptions>(&command);
    ASSERT_NE(again, nullptr) << std::get<UsageError>(command).message;
    EXPECT_EQ(again->methods, o.methods);
    EXPECT_EQ(again->seed, o.seed);
    EXPECT_EQ(again->spreadHigh, o.spreadHigh);
    EXPECT_EQ(again->missRate, o.missRate);
    EXPECT_EQ(again->falseMepRate, o.falseMepRate);
    EXPECT_EQ(again->population.lowest, o.population.lowest);
    EXPECT_EQ(again->population.shape, o.population.shape);
    // Writing the parsed options again must give the same argument list, so the text form is
    // stable as well as exact.
    EXPECT_EQ(settingsArguments(*again), settingsArguments(o));
}

// Tables made with one thread and with three must agree byte for byte in every output, so dividing
// the work must not change any result.
TEST(ModelSimulation, OutputDoesNotDependOnTheThreadCount) {
    const std::string one = everything(simulate(modelOptions(1)));
    EXPECT_EQ(everything(simulate(modelOptions(3))), one);
}

TEST(ModelSimulation, EachSubjectIsTheModelsWithItsTrueValues) {
    const SimulateOptions o = modelOptions(2);
    const SimulationTable table = simulate(o);
    ASSERT_EQ(table.thresholds.size(), 45u);
    for (std::size_t i = 0; i < table.thresholds.size(); ++i) {
        // drawSubject rebuilds subject i from the options alone, so it must match what simulate
        // drew for that index, however the subjects were spread over threads.
        const Subject subject = drawSubject(o, i);
        ASSERT_TRUE(subject.model);
        const mep::TrueValues values = mep::trueValues(*subject.model);
        EXPECT_EQ(table.thresholds[i], values.threshold);
        EXPECT_EQ(table.startOutputs[i], values.startOutput);
        // Every drawn threshold must lie strictly between 25 and 100.
        EXPECT_GT(values.threshold, 25);
        EXPECT_LT(values.threshold, 100);
    }
    // Candidates are counted before acceptance, so at least as many were drawn as were kept.
    EXPECT_GE(table.population.candidates, 45);
    // Exact equality: acceptance must be kept over drawn, so 45 kept of 60 candidates gives 0.75.
    EXPECT_EQ(table.population.acceptance, 45.0 / static_cast<double>(table.population.candidates));
    const auto& q = table.population.thresholdPercentiles;
    // The threshold percentiles must never decrease from one to the next.
    for (std::size_t k = 1; k < q.size(); ++k)
        EXPECT_LE(q[k - 1], q[k]);
}

TEST(ModelSimulation, LiteratureMethodRunsItsOwnPulsesOurMethodsStopWhenFull) {
    SimulateOptions o = modelOptions(2);
    o.subjects = 6;
    o.steps = 60;
    // Only method 2 is asked for, yet the table also carries the literature method, listed second
    // with number 0.
    o.methods = {2};
    const SimulationTable table = simulate(o);
    ASSERT_EQ(table.methods.size(), 2u);
    EXPECT_EQ(table.methods[0].method, 2);
    // With 60 steps, method 2's rows stop at 51, while the literature method keeps a row for each
    // of the 60 steps.
    EXPECT_EQ(table.methods[0].rows.size(), 51u);
    EXPECT_EQ(table.methods[1].method, 0);
    EXPECT_EQ(table.methods[1].rows.size(), 60u);

    const std::string csv = csvText(table);
    std::istringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header,
              "method,step,median_abs_error_pct,p90_abs_error_pct,within_5pct,coverage,stage,"
              "median_pulses,p90_pulses,mean_pulses,median_error_pct");
    int literatureRows = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test, so only the literature method's rows are counted.
        if (line.rfind("literature-ml,", 0) == 0) {
            ++literatureRows;
            // The coverage and stage columns are empty for the literature method, so its
            // within_5pct value is followed by three commas in a row.
            EXPECT_NE(line.find(",,,"), std::string::npos) << "no coverage, no stage: " << line;
        }
    }
    EXPECT_EQ(literatureRows, 60);

    std::ostringstream text;
    printTable(table, text);
    EXPECT_NE(text.str().find("literature-ml"), std::string::npos);
    // The printed summary states how many subjects were accepted out of the candidates drawn.
    EXPECT_NE(text.str().find("Accepted 6 of "), std::string::npos);
    // Both reach 50 pulses: the summary has that cell for each, the same numbers as the row.
    const StepRow& fifty = table.methods[1].rows[49];
    EXPECT_NE(text.str().find(formatNumber(fifty.medianError, "0.00") + " / " +
                              formatNumber(fifty.p90Error, "0.00") + " / " +
                              formatNumber(fifty.within5, "0.000")),
              std::string::npos);
}

// The literature's method starts at the subject's start output: its first estimate follows one
// answer there, the same one a plain run of the method gives.
TEST(ModelSimulation, LiteratureTraceStartsAtTheStartOutput) {
    const SimulateOptions o = modelOptions(1);
    const Subject subject = drawSubject(o, 3);
    // The stream is copied before tracing, so that `same` yields the identical draws again when
    // each step is checked by hand.
    RandomStream stream = streamFor(o.seed, 3, kLiteratureStream);
    RandomStream same = stream;
    const std::vector<double> estimates = traceLiteratureMl(subject, 5, o, stream);
    ASSERT_EQ(estimates.size(), 5u);
    LiteratureMl method;
    // The hand replay feeds each answer to a fresh LiteratureMl, then tries the estimate it gives
    // as the next output, as the trace must.
    double output = subject.startOutput;
    for (double estimate : estimates) {
        // An answer of 1 counts as a response at that output.
        method.add(output, answerPulse(subject, output, o, same) == 1);
        EXPECT_EQ(estimate, method.estimate());
        output = estimate;
    }
}

TEST(ModelSimulation, SubjectsCsvHasOneRowPerSubject) {
    SimulateOptions o = modelOptions(2);
    o.subjects = 5;
    o.steps = 3;
    const SimulationTable table = simulate(o);
    const std::string csv = subjectsCsvText(table);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    // After the header, one row per subject, numbered from 0, must follow.
    EXPECT_EQ(line, "subject,threshold_pct,start_output_pct");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        // first and second are the two commas that split a row into index, threshold and start
        // output.
        const auto first = line.find(',');
        const auto second = line.find(',', first + 1);
        EXPECT_EQ(line.substr(0, first), std::to_string(i));
        // stod reads the printed number back; exact equality requires the CSV to write values that
        // read back as the same double.
        EXPECT_EQ(std::stod(line.substr(first + 1, second - first - 1)),
                  table.thresholds[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::stod(line.substr(second + 1)),
                  table.startOutputs[static_cast<std::size_t>(i)]);
    }
    // No row may follow the fifth subject.
    EXPECT_FALSE(std::getline(lines, line));
}

// What the program prints and writes, run whole or in three shards merged.
struct ShardCase {
    std::string name;
    // The simulate arguments without the command word; name only labels the case.
    std::vector<std::string> settings;
    friend void PrintTo(const ShardCase& c, std::ostream* out) { *out << c.name; }
};

class ShardMerge : public testing_support::TemporaryFolderTest,
                   public testing::WithParamInterface<ShardCase> {
protected:
    // Everything one run of the program gives: exit status, both streams, and the three files it
    // writes.
    struct Output {
        int status = -1;
        std::string out;
        std::string err;
        std::string csv;
        std::string svg;
        std::string subjects;
    };

    // Adds the three output paths, all under the temporary root and named by tag, so the whole run
    // and the merge write separate files; then runs the program and reads those files back.
    Output run(std::vector<std::string> arguments, const std::string& tag) {
        const fs::path csv = root / (tag + ".csv");
        const fs::path svg = root / (tag + ".svg");
        const fs::path subjects = root / (tag + "-subjects.csv");
        for (const std::string& option : {std::string("--csv"), std::string("--svg")}) {
            arguments.push_back(option);
            arguments.push_back((option == "--csv" ? csv : svg).string());
        }
        arguments.push_back("--subjects-csv");
        arguments.push_back(subjects.string());
        std::ostringstream out;
        std::ostringstream err;
        Output output;
        output.status = runSim(arguments, out, err);
        output.out = out.str();
        output.err = err.str();
        output.csv = fileText(csv);
        output.svg = fileText(svg);
        output.subjects = fileText(subjects);
        return output;
    }

    // Runs shard K of 3 into root/shardK and gives its path.
    std::string shard(int k, std::vector<std::string> settings) {
        // Each shard writes its results file to its own path under the root.
        const std::string path = (root / ("shard" + std::to_string(k))).string();
        settings.insert(settings.begin(), "simulate");
        settings.insert(settings.end(),
                        {"--shard", std::to_string(k) + "/3", "--results", path, "--threads", "2"});
        std::ostringstream out;
        std::ostringstream err;
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(runSim(settings, out, err), kExitDone) << err.str();
        // The program must report which shard of three it ran.
        EXPECT_NE(out.str().find("shard " + std::to_string(k) + " of 3"), std::string::npos);
        return path;
    }
};

TEST_P(ShardMerge, MergedShardsGiveTheUnshardedRunByteForByte) {
    const ShardCase& c = GetParam();
    std::vector<std::string> whole = {"simulate"};
    whole.insert(whole.end(), c.settings.begin(), c.settings.end());
    // The unsharded run of the same settings is the reference that every merged output is checked
    // against.
    const Output expected = run(whole, "whole");
    ASSERT_EQ(expected.status, kExitDone) << expected.err;
    ASSERT_FALSE(expected.csv.empty());

    // The shards are given to merge in another order than their numbers.
    const std::string s0 = shard(0, c.settings);
    const std::string s1 = shard(1, c.settings);
    const std::string s2 = shard(2, c.settings);
    // Order s2, s0, s1: the merge must place shards by their recorded numbers, not by argument
    // order.
    const Output merged = run({"merge", s2, s0, s1}, "merged");
    ASSERT_EQ(merged.status, kExitDone) << merged.err;
    EXPECT_EQ(merged.out, expected.out);
    EXPECT_EQ(merged.csv, expected.csv);
    EXPECT_EQ(merged.svg, expected.svg);
    EXPECT_EQ(merged.subjects, expected.subjects);
    // A good merge writes nothing to the error stream.
    EXPECT_EQ(merged.err, "");
}

// The third case spreads 2 subjects over 3 shards, so at least one shard holds no subject and must
// still merge.
INSTANTIATE_TEST_SUITE_P(
    Populations, ShardMerge,
    testing::Values(ShardCase{"model_population",
                              {"--population", "mep-model", "--subjects", "31", "--steps", "14",
                               "--seed", "5", "--miss-rate", "0.05", "--method", "3,1"}},
                    ShardCase{"our_population",
                              {"--subjects", "40", "--steps", "9", "--seed", "12", "--spread",
                               "5:9.5", "--false-mep-rate", "0.01"}},
                    ShardCase{"fewer_subjects_than_shards",
                              {"--population", "mep-model", "--subjects", "2", "--steps", "3"}}),
    testing_support::CaseName());

// A merge that cannot be done: status 1, one message naming the file (and line) and why, and
// nothing printed.
struct MergeFault {
    std::string name;
    // Chooses how the second file is spoiled; the names are matched in the test body.
    std::string fault;
    std::string reason;  // a part of the message
    friend void PrintTo(const MergeFault& c, std::ostream* out) { *out << c.name; }
};

class RefusedMerge : public testing_support::TemporaryFolderTest,
                     public testing::WithParamInterface<MergeFault> {};

// Results text of shard k of count for a 7-subject, 4-step model run; shards of one seed and one
// count fit together, while another seed or count gives a mismatched file.
std::string shardResults(int k, int count, int seed) {
    SimulateOptions o;
    o.population.shape = Population::Shape::MepModel;
    o.subjects = 7;
    o.steps = 4;
    o.seed = static_cast<std::uint64_t>(seed);
    o.threads = 1;
    o.shardIndex = k;
    o.shardCount = count;
    return shardResultsText(o, simulateSubjects(o));
}

void write(const fs::path& path, const std::string& text) {
    // Binary mode keeps the text byte for byte on platforms that translate newlines.
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces only the first occurrence; if from is absent, the test fails and the text comes back
// unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_P(RefusedMerge, SaysWhyAndPrintsNothing) {
    const MergeFault& c = GetParam();
    const fs::path a = root / "a";
    const fs::path b = root / "b";
    // By default the second file is shard 1 of 2 with the same seed, the valid partner of shard 0
    // in a; each fault below changes only this file.
    std::string second = shardResults(1, 2, 3);
    write(a, shardResults(0, 2, 3));
    // Giving shard 0 twice leaves shard 1 absent.
    if (c.fault == "missing shard") second = shardResults(0, 2, 3);
    if (c.fault == "other seed") second = shardResults(1, 2, 4);
    if (c.fault == "other count") second = shardResults(1, 3, 3);
    // Cutting at half leaves a file that ends mid-content, without its closing lines.
    if (c.fault == "cut short") second = second.substr(0, second.size() / 2);
    if (c.fault == "not a number") second = replaced(second, "subject\t1\t", "subject\t1\tnan");
    if (c.fault == "other subject") second = replaced(second, "subject\t3\t", "subject\t4\t");
    if (c.fault == "extra line") second += "end\t0\n";
    if (c.fault == "edited number") second = replaced(second, "subject\t1\t", "subject\t1\t1");
    if (c.fault == "edited setting") second = replaced(second, "--seed\t3", "--seed\t4");
    // Cutting at the checksum line keeps everything before it.
    if (c.fault == "cut after the end") second = second.substr(0, second.find("checksum\t"));
    // The older form has no checksum line and carries another number in its header.
    if (c.fault == "older form")
        second = replaced(second.substr(0, second.find("checksum\t")), "results 2", "results 1");
    if (c.fault == "unknown setting")
        second = replaced(second, "--seed\t3", "--seed\t3\t--turbo\t1");
    // The folder and FIFO cases put something other than a regular file at b.
    if (c.fault != "a folder" && c.fault != "a fifo") write(b, second);
    if (c.fault == "a folder") fs::create_directory(b);
    if (c.fault == "a fifo") {
#if defined(_WIN32)
        GTEST_SKIP() << "Windows has no FIFOs";
#else
        // A FIFO readable and writable by its owner; the merge must refuse it as not a regular
        // file.
        ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0);
#endif
    }

    std::ostringstream out;
    std::ostringstream err;
    // Every fault must give the file-error status.
    EXPECT_EQ(runSim({"merge", a.string(), b.string()}, out, err), kExitFileError);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
    // Prefix check: every refusal message must start with the program's fixed "cannot" prefix.
    EXPECT_EQ(err.str().rfind("korvanel-sim: cannot ", 0), 0u) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedMerge,
    testing::Values(
        MergeFault{"shard_twice", "missing shard", "shard 0 is also"},
        MergeFault{"other_settings", "other seed", "other settings than"},
        MergeFault{"other_shard_count", "other count", "one of 3 shards"},
        MergeFault{"cut_short", "cut short", "b: line "},
        MergeFault{"value_not_a_number", "not a number", "is no number"},
        MergeFault{"subjects_out_of_order", "other subject", "subject 3 expected"},
        MergeFault{"line_after_the_end", "extra line", "nothing may follow the checksum line"},
        MergeFault{"a_number_edited_by_hand", "edited number",
                   "b: the checksum does not match the content"},
        MergeFault{"a_setting_edited_by_hand", "edited setting",
                   "b: the checksum does not match the content"},
        MergeFault{"cut_short_after_the_end_line", "cut after the end", "b: line "},
        MergeFault{"shard_without_a_checksum", "older form", "without a checksum"},
        MergeFault{"settings_not_a_simulation", "unknown setting", "not those of a simulation"},
        MergeFault{"a_folder", "a folder", "Is a directory"},
        MergeFault{"a_fifo", "a fifo", "Not a regular file"}),
    testing_support::CaseName());

class MergeFiles : public testing_support::TemporaryFolderTest {};

// Only shard 0 of 2 is given, so the merge must name shard 1 as missing, with exactly that
// message.
TEST_F(MergeFiles, AShardMissingIsNamed) {
    const fs::path a = root / "a";
    write(a, shardResults(0, 2, 3));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runSim({"merge", a.string()}, out, err), kExitFileError);
    EXPECT_EQ(err.str(), "korvanel-sim: cannot merge: shard 1 of 2 is missing\n");
}

}  // namespace
}  // namespace korvanel::sim

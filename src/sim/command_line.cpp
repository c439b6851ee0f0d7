/*
 * Builds the korvanel-sim command line with CLI11 and turns it into a Command for one of five
 * subcommands: replay, simulate, merge, plan and accuracy-table. Each option has a reader callback
 * that turns its text into a value or refuses it. After all options are read, a subcommand
 * callback checks how they fit together. parseArguments owns every options struct as a local, and
 * the callbacks hold references to them, so those structs must outlive the parse.
 * settingsArguments goes the other way and turns SimulateOptions back into simulate arguments.
 */
#include "sim/command_line.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>

#include "engine/methods.h"
#include "format/number_text.h"
#include "journal/journal_reader.h"
#include "platform/path_text.h"
#include "run/pest_run.h"
#include "sim/accuracy_table.h"
#include "sim/replay.h"

namespace korvanel::sim {
namespace {

using cli::refuse;

// The text shown at the top of the help; parseArguments passes it to CLI::App together with the
// program name.
constexpr const char* kProgramDescription =
    "korvanel-sim runs the threshold search of Korvanel without its window, with the\n"
    "same engine and run procedure.\n";

// Only help text, set as the footer in parseArguments; this file returns no exit status itself.
constexpr const char* kExitStatus =
    "Exit status: 0 done, 1 a file could not be written, 2 bad arguments.";

constexpr const char* kReplaySummary = "Replay one run step by step";
// The replay command's long help, passed to cli::addCommand in addReplay.
constexpr const char* kReplayDetails =
    "Replays one run and prints, step by step, what the main window shows: the next\n"
    "output to try, the history line, from step 4 on the MT estimate and its\n"
    "interval, and the bells as they ring; at the end the history section of the\n"
    "run report, newest line first.";

constexpr const char* kSimulateSummary = "Compare the methods on virtual subjects";
// Ends with a blank line because addSimulate appends kSimulateModel right after it, so the two
// read as one help text.
constexpr const char* kSimulateDetails =
    "Runs every chosen method on the same virtual subjects and prints, for every\n"
    "step, the median and 90th percentile of the absolute error of the estimate\n"
    "(in % of the subject's true threshold), the share of subjects within +-5 %,\n"
    "the coverage (share whose interval shown at that step contains the true\n"
    "threshold) and the progress stage reached; then the baseline.\n\n";

// Help text only: it describes the simulation model and the baseline, and changing it changes no
// behaviour.
constexpr const char* kSimulateModel =
    R"(A virtual subject with true threshold x and spread r answers a pulse at the
output s (the next output rounded to a whole percent) with an MEP with
probability Phi((s - x) / sigma), sigma = x * r / 100; then the miss and
false-MEP rates apply.

Baseline, the relative-frequency method: start at x * (1 + P / 100) with P
from --rf-start, rounded up to a whole percent of output (at most 100). At
each output give pulses until 5 MEPs (criterion met) or 6 pulses without one
(criterion missed), so at most 10 pulses. While the criterion is met, go down
by 1 % of stimulator output (not below 0); the estimate is the lowest output
at which it was met. If the first output misses, go up by 1 % of output until
one meets it (100 at most, which is then the estimate). Its pulse count is
every pulse given.

Percentiles: the median is the middle value (the mean of the two middle ones
for an even count); the 90th percentile is the value at rank ceil(0.9 N), and
so on for the 5th, 25th, 75th and 95th of the thresholds.

--population mep-model: the published statistical model of motor-evoked
potentials (2019) and its virtual population as used in the 2023 comparison
of threshold methods. Each pulse gives an amplitude; it is an MEP at 50 uV or
more. Subjects that fail the model's inclusion rules are drawn again (about
11 %; the acceptance rate is printed). The true threshold is the output at
which a pulse gives an MEP with probability 0.5 (numerical integration and
root finding); the start output is the lowest output on the 0.2 % grid with
at least 0.95, at most 130. --mt-mean, --mt-sd, --mt-min, --mt-max and
--spread do not apply. Besides the chosen methods it runs the literature's
one-parameter maximum-likelihood method (rows literature-ml): response
probability Phi((X - t) / (0.07 t)), candidates t from 0.2 to 130 in steps of
0.2, two pseudo-answers (no MEP at 0, MEP at 130.2), the estimate the mean of
the candidates of highest likelihood, the next pulse at the estimate (not
rounded), the first at the start output. It runs --steps pulses (up to 200);
our methods stop at 51. The tables add the median signed error (bias, CSV
column median_error_pct) and the thresholds' percentiles.

Errors: (estimate - true threshold) / true threshold in %; |error| for the
median, 90th percentile and the share within 5 %.

--shard K/N computes only subjects K, K+N, K+2N, ... (numbered from 0) and
writes their results to --results FILE; `korvanel-sim merge` reads the N
results files and prints and writes what the whole run would have.)";

constexpr const char* kMergeSummary = "Put the results of sharded simulations together";
// The merge command's long help, passed to cli::addCommand in addMerge.
constexpr const char* kMergeDetails =
    "Reads the results files of `simulate --shard K/N --results FILE` for K = 0 to\n"
    "N - 1 (in any order) and prints the tables of the whole simulation, byte for\n"
    "byte what one unsharded run with the same settings prints; --csv, --svg and\n"
    "--subjects-csv write the same files too. The files must come from the same\n"
    "settings, and every shard must be there once.";

// Each reader turns an option's text into its value or refuses it with what is wrong; CLI11
// puts the option's name in front.

long long wholeNumber(const std::string& text, long long lowest, long long highest) {
    // Parses the whole text as a base-10 long long and requires lowest <= value <= highest.
    // from_chars takes no leading '+' or space, so "+5" and " 5" are refused. For example, ("7",
    // 1, 64) gives 7, "0" gives "must be 1 to 64, not 0", and "7x" gives "needs a whole number".
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // A text made only of digits that is too big for long long is still a number, so it gets the
    // range message rather than the syntax one. For example, "99999999999999999999" with bounds 1
    // and 64 reads "must be 1 to 64, not 99999999999999999999".
    const bool tooLarge = result.ec == std::errc::result_out_of_range && result.ptr == end;
    if (!tooLarge && (text.empty() || result.ec != std::errc() || result.ptr != end)) {
        refuse("needs a whole number, not '" + text + "'");
    }
    if (tooLarge || value < lowest || value > highest) {
        refuse("must be " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
               text);
    }
    return value;
}

// The cast keeps the value because lowest and highest are ints, so any value that passes the range
// check fits in an int.
int wholeInt(const std::string& text, int lowest, int highest) {
    return static_cast<int>(wholeNumber(text, lowest, highest));
}

// An unsigned parse: a leading '-' stops from_chars at the first character, and a value above the
// uint64 maximum sets result_out_of_range. Both cases end in the one message that names the full
// range.
std::uint64_t seedNumber(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        refuse("needs a whole number from 0 to 18446744073709551615, not '" + text + "'");
    }
    return value;
}

double number(const std::string& text) {
    // Whatever spellings parseNumber accepts are accepted here; any text it cannot read is
    // refused.
    const std::optional<double> value = parseNumber(text);
    if (!value) refuse("needs a number, not '" + text + "'");
    return *value;
}

double numberIn(const std::string& text, double lowest, double highest) {
    // Both bounds are inclusive: ("0", 0, 1) passes and "1.5" is refused. The bounds in the
    // message are printed through numberText.
    const double value = number(text);
    if (value < lowest || value > highest) {
        refuse("must lie in " + numberText(lowest) + " to " + numberText(highest) + ", not " +
               text);
    }
    return value;
}

int methodNumber(const std::string& text) {
    // Only the exact decimal spelling of a number in kMethods matches, so "01" or " 3" falls
    // through to the refusal.
    for (const Method& method : kMethods) {
        if (text == std::to_string(method.number)) return method.number;
    }
    // "1, 2, 3 and 4"
    std::string numbers;
    // Builds the method list for the message from kMethods itself. It puts " and " before the
    // method whose number is kMethodCount and ", " before the others.
    for (const Method& method : kMethods) {
        if (!numbers.empty()) numbers += method.number == kMethodCount ? " and " : ", ";
        numbers += std::to_string(method.number);
    }
    refuse("unknown method '" + text + "' (methods are " + numbers + ")");
}

std::vector<int> methodList(const std::string& text) {
    // "all" is taken as is from everyMethod(); it cannot be mixed into a list.
    if (text == "all") {
        return everyMethod();
    }
    std::vector<int> methods;
    // Splits on commas, and every piece must be a method. Because the loop also runs when from
    // equals text.size(), the empty last piece of "1," is read and refused as unknown method '',
    // just like the empty middle piece of "1,,3".
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto comma = text.find(',', from);
        const int method = methodNumber(text.substr(from, comma - from));
        // A repeated method is kept once, in the order of its first appearance: "3,1,3" gives {3,
        // 1}.
        if (std::find(methods.begin(), methods.end(), method) == methods.end())
            methods.push_back(method);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return methods;
}

void addAnswers(const std::string& word, std::vector<int>& answers) {
    // Each character is one answer, and space, comma and tab only separate. So "0101", "n y n y"
    // and "ny,ny" all append 0, 1, 0, 1 to answers. The first other character refuses the whole
    // value.
    for (char c : word) {
        switch (c) {
            case 'y':
            case 'Y':
            case '1': answers.push_back(1); break;
            case 'n':
            case 'N':
            case '0': answers.push_back(0); break;
            case ' ':
            case ',':
            case '\t': break;
            default:
                refuse(std::string("answer '") + c + "' is not y or 1 (MEP) or n or 0 (no MEP)");
        }
    }
}

std::string fileName(const std::string& text) {
    // The only rule is that the name is not empty; the text is returned unchanged.
    if (text.empty()) refuse("needs a file name");
    return text;
}

// An option that takes a value. `read` runs on every value given, in order, so a repeated
// option is checked each time and the last value stays.
CLI::Option* addOption(CLI::App& command, const std::string& name, const std::string& valueName,
                       const std::string& description,
                       const std::function<void(const std::string&)>& read) {
    return command.add_option(name, description)->type_name(valueName)->each(read);
}

void checkReplay(ReplayOptions& options, const std::vector<std::string>& answerWords,
                 const std::string& journalFile) {
    // A journal replaces the whole of options with what replayOptionsOf reads. Any --method, --mt,
    // --cancel or ANSWERS given alongside it would be lost silently, so they are refused instead.
    if (!journalFile.empty()) {
        if (options.method != 0 || !answerWords.empty() || options.motorThreshold ||
            options.cancel) {
            refuse(
                "--journal takes the method, the seed outputs and the answers from the "
                "file; give none of them");
        }
        std::string why;
        const std::optional<ReplayOptions> fromJournal =
            replayOptionsOf(readJournalFile(pathOfUtf8(journalFile)), why);
        // When replayOptionsOf yields nothing it fills `why`, which is shown after the journal's
        // file name.
        if (!fromJournal) refuse("--journal " + journalFile + ": " + why);
        options = *fromJournal;
        return;
    }
    // Without a journal, a method other than 0 and at least one ANSWERS word are needed.
    if (options.method == 0) refuse("--method is required");
    if (answerWords.empty()) refuse("ANSWERS is required");

    // The answer words are turned into answers only here, after every option has been read, and
    // are appended to options.answers.
    for (const std::string& word : answerWords)
        addAnswers(word, options.answers);
    const bool asks = asksForMotorThreshold(options.method);
    // Methods that ask for the motor threshold need exactly one of --mt and --cancel. Giving both,
    // or neither, makes has_value() equal cancel, and that is refused.
    if (asks && options.motorThreshold.has_value() == options.cancel) {
        refuse("method " + std::to_string(options.method) +
               " needs either --mt V (the raw threshold estimate) or --cancel");
    }
    if (!asks && (options.motorThreshold || options.cancel)) {
        refuse("--mt and --cancel belong to methods 3 and 4 only");
    }
    // Words made only of separators (" ,") pass addAnswers, so the list can still be empty here.
    if (options.answers.empty()) refuse("replay needs the answers, e.g. nyny or 0101");
    // The run cannot hold more answers than PestRun::kMaxSteps.
    if (static_cast<int>(options.answers.size()) > PestRun::kMaxSteps) {
        refuse("a run holds at most " + std::to_string(PestRun::kMaxSteps) + " answers, not " +
               std::to_string(options.answers.size()));
    }
}

void addReplay(CLI::App& program, ReplayOptions& options, std::vector<std::string>& answerWords,
               std::string& journalFile) {
    // Option readers store into options and journalFile as the values come; ANSWERS words are
    // stored raw by CLI11. The callback below checks everything together afterwards.
    CLI::App* replay = cli::addCommand(program, "replay", kReplaySummary, kReplayDetails);
    addOption(*replay, "--method", "M", "the method, 1 to " + std::to_string(kMethodCount),
              [&options](const std::string& text) { options.method = methodNumber(text); });
    addOption(*replay, "--mt", "V",
              "methods 3 and 4: the raw threshold estimate as typed into\n"
              "the motor-threshold dialog (47, 47.5 or 47,5), 0 to 100",
              [&options](const std::string& text) {
                  options.motorThreshold =
                      numberIn(text, kLowestMotorThreshold, kHighestMotorThreshold);
              });
    // The check passes only the value "true". Any other value given to --cancel is refused with
    // "takes no value".
    replay
        ->add_flag("--cancel", options.cancel,
                   "methods 3 and 4: as if the motor-threshold dialog were\ncancelled")
        ->check([](const std::string& value) {
            return value == "true" ? std::string() : std::string("takes no value");
        });
    replay->add_option("ANSWERS", answerWords,
                       "the operator's keys in order, y or 1 for an MEP and n or 0\n"
                       "for none, in one or more words (0101, n y n y); at most 51");
    addOption(*replay, "--journal", "FILE",
              "replays the run of a journal instead: its method, seed\n"
              "outputs and the answers that stand (taken-back ones left out)",
              [&journalFile](const std::string& text) { journalFile = fileName(text); });
    // Runs after every option of replay has been read, so checkReplay sees the final values
    // whatever order they were given in.
    replay->callback(
        [&options, &answerWords, &journalFile] { checkReplay(options, answerWords, journalFile); });
}

void readSpread(const std::string& text, SimulateOptions& options) {
    // One value sets a fixed spread: "7" makes low and high both 7. "5:9" gives low 5 and high 9,
    // while "9:5" is refused. Each side must lie in 0.1 to 100.
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        options.spreadLow = options.spreadHigh = numberIn(text, 0.1, 100);
        return;
    }
    options.spreadLow = numberIn(text.substr(0, colon), 0.1, 100);
    options.spreadHigh = numberIn(text.substr(colon + 1), 0.1, 100);
    if (options.spreadLow > options.spreadHigh) refuse("LO:HI needs LO <= HI, not " + text);
}

Population::Shape populationShape(const std::string& text) {
    // Names match exactly and case-sensitively; populationName maps back the other way.
    if (text == "normal") return Population::Shape::Normal;
    if (text == "uniform") return Population::Shape::Uniform;
    if (text == "mep-model") return Population::Shape::MepModel;
    refuse("is normal, uniform or mep-model, not '" + text + "'");
}

void readShard(const std::string& text, SimulateOptions& options) {
    // N is read and checked before K, so when both are bad the message is about N. For example,
    // "2/3" gives shardCount 3 and shardIndex 2, and "3/3" is refused. checkSimulate reads
    // shardCount 0 as unsharded, and a valid --shard always sets it to at least 1.
    const auto slash = text.find('/');
    if (slash == std::string::npos) refuse("needs K/N, such as 0/3, not '" + text + "'");
    options.shardCount = wholeInt(text.substr(slash + 1), 1, kMaxShards);
    options.shardIndex = wholeInt(text.substr(0, slash), 0, kMaxShards - 1);
    if (options.shardIndex >= options.shardCount)
        refuse("K/N needs K from 0 to N - 1, not " + text);
}

// Steps are checked twice: each value as it is read (a whole number), and once
// the population is known, whichever option came first, every value given against the limit
// of that population (51 for our own, 200 for the model population).
struct StepsGiven {
    long long value = 0;  // the largest whole number when the text names a larger one
    std::string text;     // as written, for the message
};

std::string stepsRefusal(const Population& population, const std::string& text) {
    // The limit named depends on the population. For the other populations the message also points
    // to the larger limit of mep-model.
    if (population.shape == Population::Shape::MepModel) {
        return "must be 1 to " + std::to_string(kMaxModelSteps) +
               " with --population mep-model, not " + text;
    }
    return "must be 1 to " + std::to_string(PestRun::kMaxSteps) + ", not " + text + " (up to " +
           std::to_string(kMaxModelSteps) + " with --population mep-model)";
}

StepsGiven stepsNumber(const std::string& text) {
    // Checks only that the text is a whole number; the range is checked in checkSimulate once the
    // population is known.
    long long steps = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, steps);
    const bool outOfRange = result.ec == std::errc::result_out_of_range && result.ptr == end;
    if (!outOfRange && (text.empty() || result.ec != std::errc() || result.ptr != end))
        refuse("needs a whole number, not '" + text + "'");
    // An overflowing value is clamped to the long long extreme of its sign, so it fails the later
    // 1..limit check with the original text in the message. For example, "-99999999999999999999"
    // becomes the minimum and is refused.
    if (outOfRange) {
        steps = text.starts_with('-') ? std::numeric_limits<long long>::min()
                                      : std::numeric_limits<long long>::max();
    }
    return {steps, text};
}

// Runs after all simulate options are read and checks how they combine. checkPlan also calls it
// with an empty steps list, which leaves o.steps as it was.
void checkSimulate(SimulateOptions& o, const std::vector<StepsGiven>& stepsGiven) {
    const Population& p = o.population;
    // Checked here rather than in the readers because --mt-min and --mt-max may come in either
    // order.
    if (p.lowest > p.highest) refuse("--mt-min must not lie above --mt-max");
    const int limit = p.shape == Population::Shape::MepModel ? kMaxModelSteps : PestRun::kMaxSteps;
    // Every value given is checked, not only the last. So "--steps 300 --steps 20" is refused even
    // though 20 would be kept.
    for (const StepsGiven& steps : stepsGiven) {
        if (steps.value < 1 || steps.value > limit)
            refuse("--steps: " + stepsRefusal(p, steps.text));
    }
    // The last value given wins, the same rule as the other options.
    if (!stepsGiven.empty()) o.steps = static_cast<int>(stepsGiven.back().value);
    const bool sharded = o.shardCount > 0;
    // A shard needs a results file and a results file needs a shard; either one alone is refused.
    if (sharded != !o.resultsPath.empty()) refuse("--shard and --results go together");
    // A shard writes only its results file; the table files come from merge over all shards.
    if (sharded && (!o.csvPath.empty() || !o.svgPath.empty() || !o.subjectsCsvPath.empty())) {
        refuse(
            "a shard writes its results only; --csv, --svg and --subjects-csv belong to "
            "korvanel-sim merge");
    }
}

std::string populationName(Population::Shape shape) {
    // The inverse of populationShape. The return after the switch covers a value outside the three
    // named shapes.
    switch (shape) {
        case Population::Shape::Normal: return "normal";
        case Population::Shape::Uniform: return "uniform";
        case Population::Shape::MepModel: return "mep-model";
    }
    return "normal";
}

using Text = const std::string&;

// The options that choose the methods and how many subjects, for simulate and plan; the
// defaults named are those of `defaults`.
std::vector<CLI::Option*> addMethodOptions(CLI::App& s, SimulateOptions& o,
                                           const SimulateOptions& defaults) {
    // Returns both options so that plan can tell whether either was given.
    return {addOption(s, "--method", "1.." + std::to_string(kMethodCount) + "|all",
                      "methods to run, also a list such as 1,3 (default all)",
                      [&o](Text t) { o.methods = methodList(t); }),
            addOption(
                s, "--subjects", "N",
                "virtual subjects, 1 to 200000 (default " + std::to_string(defaults.subjects) + ")",
                [&o](Text t) { o.subjects = wholeInt(t, 1, kMaxSubjects); })};
}

// The options that say who the subjects are and how the operator answers, for simulate,
// accuracy-table and plan (`all` false: the seed, threads and raw-estimate error only).
std::vector<CLI::Option*> addSubjectOptions(CLI::App& s, SimulateOptions& o,
                                            const SimulateOptions& defaults, bool all) {
    // --threads is registered but left out of `added`, so plan never treats a thread count as a
    // change to the simulation.
    Population& p = o.population;
    std::vector<CLI::Option*> added;
    added.push_back(addOption(s, "--seed", "N",
                              "random seed (default " + std::to_string(defaults.seed) +
                                  "); the same seed gives the same\n"
                                  "output whatever the number of threads",
                              [&o](Text t) { o.seed = seedNumber(t); }));
    addOption(s, "--threads", "T", "worker threads, 1 to 64 (default: one per processor)",
              [&o](Text t) { o.threads = wholeInt(t, 1, kMaxThreads); });
    // With all false (accuracy-table), only --seed, --threads and --raw-error exist, and the
    // population, spread and slip rates keep the values already in o.
    if (all) {
        added.push_back(addOption(s, "--population", "normal|uniform|mep-model",
                                  "true thresholds: normal(mean, SD) clipped to min..max,\n"
                                  "or uniform in min..max (default " +
                                      populationName(defaults.population.shape) +
                                      "); or the\n"
                                      "statistical MEP model's population (see simulate)",
                                  [&p](Text t) { p.shape = populationShape(t); }));
        added.push_back(addOption(s, "--mt-mean", "V",
                                  "their mean in % of stimulator output (default 50)",
                                  [&p](Text t) { p.mean = numberIn(t, 1, 100); }));
        added.push_back(addOption(s, "--mt-sd", "V",
                                  "their SD in % of stimulator output (default 10)",
                                  [&p](Text t) { p.sd = numberIn(t, 0, 100); }));
        added.push_back(addOption(s, "--mt-min", "V",
                                  "the lowest in % of stimulator output (default 20)",
                                  [&p](Text t) { p.lowest = numberIn(t, 1, 100); }));
        added.push_back(addOption(s, "--mt-max", "V",
                                  "the highest in % of stimulator output (default 90)",
                                  [&p](Text t) { p.highest = numberIn(t, 1, 100); }));
        added.push_back(addOption(s, "--spread", "V|LO:HI",
                                  "the subjects' true relative spread in % of the\n"
                                  "threshold, fixed or uniform in LO..HI (default 7; the\n"
                                  "model always assumes 7)",
                                  [&o](Text t) { readSpread(t, o); }));
        added.push_back(addOption(s, "--miss-rate", "P",
                                  "chance that the operator records an MEP as none (0-1)",
                                  [&o](Text t) { o.missRate = numberIn(t, 0, 1); }));
        added.push_back(addOption(s, "--false-mep-rate", "P",
                                  "chance that no MEP is recorded as an MEP (0-1)",
                                  [&o](Text t) { o.falseMepRate = numberIn(t, 0, 1); }));
    }
    // --raw-error is added in both cases, so plan and accuracy-table can both change the spread of
    // the raw estimates of methods 3 and 4.
    added.push_back(addOption(s, "--raw-error", "P",
                              "methods 3 and 4 start from a raw estimate drawn from\n"
                              "normal(true threshold, P % of it), rounded to a whole\n"
                              "percent as typed (default 10)",
                              [&o](Text t) { o.rawErrorPercent = numberIn(t, 0, 100); }));
    return added;
}

void addSimulate(CLI::App& program, SimulateOptions& o, std::vector<StepsGiven>& stepsGiven) {
    // The help shows kSimulateDetails followed directly by kSimulateModel.
    CLI::App* simulate = cli::addCommand(program, "simulate", kSimulateSummary,
                                         std::string(kSimulateDetails) + kSimulateModel);
    CLI::App& s = *simulate;
    // A default-constructed copy, used only for the default numbers printed in the help.
    const SimulateOptions defaults;
    addMethodOptions(s, o, defaults);
    // Values are only collected here; checkSimulate checks them against the population chosen by
    // any option order.
    addOption(s, "--steps", "S",
              "responses per run, 1 to 51 (default 50); with\n"
              "--population mep-model up to 200 for the literature's method",
              [&stepsGiven](Text t) { stepsGiven.push_back(stepsNumber(t)); });
    addSubjectOptions(s, o, defaults, true);
    addOption(s, "--rf-start", "P",
              "where the baseline starts: P % of the true threshold\n"
              "above it (default 20)",
              [&o](Text t) { o.rfStartPercent = numberIn(t, 1, 100); });
    addOption(s, "--csv", "FILE", "write the table as CSV",
              [&o](Text t) { o.csvPath = fileName(t); });
    addOption(s, "--svg", "FILE", "plot the error percentiles against the step",
              [&o](Text t) { o.svgPath = fileName(t); });
    addOption(s, "--subjects-csv", "FILE",
              "write one row per subject: subject,threshold_pct,\n"
              "start_output_pct (the start output of the model population)",
              [&o](Text t) { o.subjectsCsvPath = fileName(t); });
    addOption(s, "--shard", "K/N", "compute only subjects K, K+N, K+2N, ... (K from 0)",
              [&o](Text t) { readShard(t, o); });
    addOption(s, "--results", "FILE", "with --shard: the file for the shard's results",
              [&o](Text t) { o.resultsPath = fileName(t); });
    // The combination checks run once every simulate option has been read.
    simulate->callback([&o, &stepsGiven] { checkSimulate(o, stepsGiven); });
}

constexpr const char* kAccuracyTableSummary = "Make the population accuracy table again";
constexpr const char* kAccuracyTableDetails =
    "Runs every method on the statistical MEP model's population (--population\n"
    "mep-model, 51 answers, no operator slips) and writes the table Korvanel shows\n"
    "its accuracy lines from: per method and step the coverage (the share of\n"
    "subjects whose interval shown at that step holds their true threshold), the\n"
    "median of |error| and the |error| within which 5 %, 10 %, ... 100 % of the\n"
    "subjects lie (nearest rank). The shipped table is\n\n"
    "    korvanel-sim accuracy-table --subjects 25000 --seed 1 \\\n"
    "        --output src/run/population_accuracy.csv\n\n"
    "and the same seed gives it again byte for byte, whatever the thread count.";

void addAccuracyTable(CLI::App& program, AccuracyTableOptions& o) {
    CLI::App* command =
        cli::addCommand(program, "accuracy-table", kAccuracyTableSummary, kAccuracyTableDetails);
    // The struct starts from the table's settings before any reader runs, so each option given
    // changes only its own field. defaults is a separate copy for the help, because o.simulation
    // changes while options are read.
    o.simulation = accuracyTableOptions();
    const SimulateOptions defaults = accuracyTableOptions();
    addOption(*command, "--subjects", "N",
              "virtual subjects, 1 to 200000 (default " + std::to_string(defaults.subjects) + ")",
              [&o](Text t) { o.simulation.subjects = wholeInt(t, 1, kMaxSubjects); });
    // No --population, --steps or --method here: the table always covers the population and
    // methods of accuracyTableOptions.
    addSubjectOptions(*command, o.simulation, defaults, false);
    addOption(*command, "--output", "FILE", "write the table there (default: print it)",
              [&o](Text t) { o.outputPath = fileName(t); });
}

constexpr const char* kPlanSummary = "How many answers each method needs for a target";
constexpr const char* kPlanDetails =
    "Prints, for each method, the number of answers after which the share --share\n"
    "of the population's subjects is within +-P % (--within) of their true\n"
    "threshold, and from then on at every later step, with the coverage there:\n"
    "the share of subjects whose interval (CI) shown at that step holds their\n"
    "true threshold. The figures come from the accuracy table Korvanel ships (the\n"
    "statistical MEP model's population, see accuracy-table); any option that\n"
    "changes a simulation (--subjects, --seed, --population, ...) makes a fresh\n"
    "simulation with those options instead, starting from the table's settings.\n"
    "--share is one of 0.05, 0.1, ... 1.";

void checkPlan(PlanOptions& o, SimulateOptions& simulation,
               const std::vector<CLI::Option*>& simulationOptions) {
    // numberIn already kept --share in 0.05 to 1, but only the points that accuracyShareIndex
    // accepts pass. For example, 0.07 is refused here.
    if (!accuracyShareIndex(o.share)) refuse("--share must be one of 0.05, 0.1, 0.15, ... 1");
    // A fresh simulation is made only when one of the method or subject options appears at least
    // once, even with a value equal to the table's. --within, --share and --threads never count.
    const bool fresh = std::any_of(simulationOptions.begin(), simulationOptions.end(),
                                   [](const CLI::Option* option) { return option->count() > 0; });
    if (fresh) {
        // Checked with no --steps values, so the steps of accuracyTableOptions stay. o.fresh gets
        // a copy of the checked settings.
        checkSimulate(simulation, {});
        o.fresh = simulation;
    }
}

void addPlan(CLI::App& program, PlanOptions& o, SimulateOptions& simulation,
             std::vector<CLI::Option*>& simulationOptions) {
    // simulation and simulationOptions belong to parseArguments, because the plan callback reads
    // them after the parse.
    CLI::App* plan = cli::addCommand(program, "plan", kPlanSummary, kPlanDetails);
    addOption(
        *plan, "--within", "P",
        "the target: within +-P % of the true threshold, 0.5 to 50\n(default 5)",
        [&o](Text t) { o.within = numberIn(t, kSmallestTargetWithin, kLargestTargetWithin); });
    addOption(*plan, "--share", "S",
              "for this share of the subjects, 0.05 to 1 in steps of 0.05\n(default 0.9)",
              [&o](Text t) { o.share = numberIn(t, 0.05, 1); });
    // Starts from the table's settings, so a fresh simulation differs from the shipped table only
    // in the options given.
    simulation = accuracyTableOptions();
    const SimulateOptions defaults = accuracyTableOptions();
    simulationOptions = addMethodOptions(*plan, simulation, defaults);
    const std::vector<CLI::Option*> subjectOptions =
        addSubjectOptions(*plan, simulation, defaults, true);
    // Method and subject options go into one list, which checkPlan scans to decide whether to
    // simulate afresh.
    simulationOptions.insert(simulationOptions.end(), subjectOptions.begin(), subjectOptions.end());
    plan->callback(
        [&o, &simulation, &simulationOptions] { checkPlan(o, simulation, simulationOptions); });
}

void addMerge(CLI::App& program, MergeOptions& o) {
    CLI::App* merge = cli::addCommand(program, "merge", kMergeSummary, kMergeDetails);
    addOption(*merge, "--csv", "FILE", "write the table as CSV",
              [&o](Text t) { o.csvPath = fileName(t); });
    addOption(*merge, "--svg", "FILE", "plot the error percentiles against the step",
              [&o](Text t) { o.svgPath = fileName(t); });
    addOption(*merge, "--subjects-csv", "FILE", "write one row per subject",
              [&o](Text t) { o.subjectsCsvPath = fileName(t); });
    // At least one results file is required. The files are collected in the order given, and the
    // help lets them come in any order.
    merge->add_option("FILES", o.files, "the shards' results files")->required();
}

std::string methodListText(const std::vector<int>& methods) {
    // Joins the methods with commas and no spaces, so {1, 3} gives "1,3", the form methodList
    // reads back.
    std::string text;
    for (int method : methods) {
        if (!text.empty()) text += ',';
        text += std::to_string(method);
    }
    return text;
}

}  // namespace

std::vector<std::string> settingsArguments(const SimulateOptions& o) {
    // Lists the simulate options that make up the settings, each with its value. Methods are
    // written as methodListText writes them. A spread is "LO:HI" only when the bounds differ, so 7
    // and 7 give "7" while 5 and 9 give "5:9". Threads, shard, results and output files are not
    // included.
    const Population& p = o.population;
    const std::string spread = o.spreadLow == o.spreadHigh
                                   ? numberText(o.spreadLow)
                                   : numberText(o.spreadLow) + ":" + numberText(o.spreadHigh);
    return {"--method",         methodListText(o.methods),
            "--subjects",       std::to_string(o.subjects),
            "--steps",          std::to_string(o.steps),
            "--seed",           std::to_string(o.seed),
            "--population",     populationName(p.shape),
            "--mt-mean",        numberText(p.mean),
            "--mt-sd",          numberText(p.sd),
            "--mt-min",         numberText(p.lowest),
            "--mt-max",         numberText(p.highest),
            "--spread",         spread,
            "--miss-rate",      numberText(o.missRate),
            "--false-mep-rate", numberText(o.falseMepRate),
            "--raw-error",      numberText(o.rawErrorPercent),
            "--rf-start",       numberText(o.rfStartPercent)};
}

Command parseArguments(const std::vector<std::string>& arguments) {
    // Every options struct below is a local that the readers and callbacks capture by reference.
    // They stay alive until parseCommandLine returns, which is all the callbacks need.
    CLI::App program(kProgramDescription, "korvanel-sim");
    program.footer(kExitStatus);
    cli::setUpCommands(program);
    ReplayOptions replay;
    std::vector<std::string> answerWords;
    std::string journalFile;
    addReplay(program, replay, answerWords, journalFile);
    SimulateOptions simulate;
    std::vector<StepsGiven> stepsGiven;
    addSimulate(program, simulate, stepsGiven);
    MergeOptions merge;
    addMerge(program, merge);
    PlanOptions plan;
    SimulateOptions planSimulation;
    std::vector<CLI::Option*> planSimulationOptions;
    addPlan(program, plan, planSimulation, planSimulationOptions);
    AccuracyTableOptions accuracyTable;
    addAccuracyTable(program, accuracyTable);

    // When parseCommandLine yields an outcome, whichever alternative it holds is converted to a
    // Command and returned instead of any options struct.
    if (auto outcome = cli::parseCommandLine(program, arguments)) {
        return std::visit([](auto&& o) -> Command { return o; }, std::move(*outcome));
    }
    // Otherwise the subcommand that was given picks the struct to return, and simulate's options
    // are returned in every other case.
    if (program.got_subcommand("replay")) return replay;
    if (program.got_subcommand("merge")) return merge;
    if (program.got_subcommand("accuracy-table")) return accuracyTable;
    if (program.got_subcommand("plan")) return plan;
    return simulate;
}

}  // namespace korvanel::sim

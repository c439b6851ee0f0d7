#include "sim/command_line.h"

#include <charconv>
#include <string_view>

#include "format/number_text.h"
#include "run/methods.h"
#include "run/pest_run.h"

namespace korvanel::sim {
namespace {

// A failed argument: the message for the user.
struct Refusal {
    std::string message;
};

bool isHelp(std::string_view token) {
    return token == "--help" || token == "-h";
}

// Walks the arguments of one command; options come as "--name value" or "--name=value".
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool done() const { return next_ >= arguments_.size(); }

    // The next token; for an option with "=value", the part before "=".
    std::string take() {
        std::string token = arguments_[next_++];
        pendingValue_.reset();
        if (token.rfind("--", 0) == 0) {
            const auto equals = token.find('=');
            if (equals != std::string::npos) {
                pendingValue_ = token.substr(equals + 1);
                token.erase(equals);
            }
        }
        return token;
    }

    // The value of the option just taken.
    std::string value(const std::string& option) {
        if (pendingValue_) {
            std::string v = *pendingValue_;
            pendingValue_.reset();
            return v;
        }
        if (done()) throw Refusal{option + " needs a value"};
        return arguments_[next_++];
    }

    // An option without a value must not be given one.
    void noValue(const std::string& option) const {
        if (pendingValue_) throw Refusal{option + " takes no value"};
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    std::optional<std::string> pendingValue_;
};

long long wholeNumber(const std::string& option, const std::string& text, long long lowest,
                      long long highest) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    const bool tooLarge = result.ec == std::errc::result_out_of_range && result.ptr == end;
    if (!tooLarge && (text.empty() || result.ec != std::errc() || result.ptr != end)) {
        throw Refusal{option + " needs a whole number, not '" + text + "'"};
    }
    if (tooLarge || value < lowest || value > highest) {
        throw Refusal{option + " must be " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not " + text};
    }
    return value;
}

int wholeInt(const std::string& option, const std::string& text, int lowest, int highest) {
    return static_cast<int>(wholeNumber(option, text, lowest, highest));
}

std::uint64_t seedNumber(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        throw Refusal{"--seed needs a whole number from 0 to 18446744073709551615, not '" + text +
                      "'"};
    }
    return value;
}

double number(const std::string& option, const std::string& text) {
    const std::optional<double> value = parseNumber(text);
    if (!value) throw Refusal{option + " needs a number, not '" + text + "'"};
    return *value;
}

double numberIn(const std::string& option, const std::string& text, double lowest, double highest) {
    const double value = number(option, text);
    if (value < lowest || value > highest) {
        throw Refusal{option + " must lie in " + numberText(lowest) + " to " + numberText(highest) +
                      ", not " + text};
    }
    return value;
}

int methodNumber(const std::string& text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kMethodCount) return text[0] - '0';
    throw Refusal{"unknown method '" + text + "' (methods are 1, 2, 3 and 4)"};
}

std::vector<int> methodList(const std::string& text) {
    if (text == "all") return {1, 2, 3, 4};
    std::vector<int> methods;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto comma = text.find(',', from);
        const std::string part = text.substr(from, comma - from);
        const int method = methodNumber(part);
        bool known = false;
        for (int m : methods)
            known = known || m == method;
        if (!known) methods.push_back(method);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return methods;
}

void addAnswers(const std::string& token, std::vector<int>& answers) {
    for (char c : token) {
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
                throw Refusal{std::string("answer '") + c +
                              "' is not y or 1 (MEP) or n or 0 (no MEP)"};
        }
    }
}

Command parseReplay(ArgumentReader& reader) {
    ReplayOptions options;
    while (!reader.done()) {
        const std::string token = reader.take();
        if (isHelp(token)) return HelpRequest{};
        if (token == "--method") {
            options.method = methodNumber(reader.value(token));
        } else if (token == "--mt") {
            options.motorThreshold =
                numberIn(token, reader.value(token), kLowestMotorThreshold, kHighestMotorThreshold);
        } else if (token == "--cancel") {
            reader.noValue(token);
            options.cancel = true;
        } else if (!token.empty() && token[0] == '-') {
            throw Refusal{"unknown option '" + token + "' for replay"};
        } else {
            addAnswers(token, options.answers);
        }
    }
    if (options.method == 0) throw Refusal{"replay needs --method 1, 2, 3 or 4"};
    const bool asks = asksForMotorThreshold(options.method);
    if (asks && options.motorThreshold.has_value() == options.cancel) {
        throw Refusal{"method " + std::to_string(options.method) +
                      " needs either --mt V (the raw threshold estimate) or --cancel"};
    }
    if (!asks && (options.motorThreshold || options.cancel)) {
        throw Refusal{"--mt and --cancel belong to methods 3 and 4 only"};
    }
    if (options.answers.empty()) throw Refusal{"replay needs the answers, e.g. nyny or 0101"};
    if (static_cast<int>(options.answers.size()) > PestRun::kMaxSteps) {
        throw Refusal{"a run holds at most " + std::to_string(PestRun::kMaxSteps) +
                      " answers, not " + std::to_string(options.answers.size())};
    }
    return options;
}

void readSpread(const std::string& text, SimulateOptions& options) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        options.spreadLow = options.spreadHigh = numberIn("--spread", text, 0.1, 100);
        return;
    }
    options.spreadLow = numberIn("--spread", text.substr(0, colon), 0.1, 100);
    options.spreadHigh = numberIn("--spread", text.substr(colon + 1), 0.1, 100);
    if (options.spreadLow > options.spreadHigh) {
        throw Refusal{"--spread LO:HI needs LO <= HI, not " + text};
    }
}

Command parseSimulate(ArgumentReader& reader) {
    SimulateOptions options;
    while (!reader.done()) {
        const std::string token = reader.take();
        if (isHelp(token)) return HelpRequest{};
        if (token == "--method") {
            options.methods = methodList(reader.value(token));
        } else if (token == "--subjects") {
            options.subjects = wholeInt(token, reader.value(token), 1, kMaxSubjects);
        } else if (token == "--steps") {
            options.steps = wholeInt(token, reader.value(token), 1, PestRun::kMaxSteps);
        } else if (token == "--seed") {
            options.seed = seedNumber(reader.value(token));
        } else if (token == "--threads") {
            options.threads = wholeInt(token, reader.value(token), 1, kMaxThreads);
        } else if (token == "--population") {
            const std::string shape = reader.value(token);
            if (shape == "normal") {
                options.population.shape = Population::Shape::Normal;
            } else if (shape == "uniform") {
                options.population.shape = Population::Shape::Uniform;
            } else {
                throw Refusal{"--population is normal or uniform, not '" + shape + "'"};
            }
        } else if (token == "--mt-mean") {
            options.population.mean = numberIn(token, reader.value(token), 1, 100);
        } else if (token == "--mt-sd") {
            options.population.sd = numberIn(token, reader.value(token), 0, 100);
        } else if (token == "--mt-min") {
            options.population.lowest = numberIn(token, reader.value(token), 1, 100);
        } else if (token == "--mt-max") {
            options.population.highest = numberIn(token, reader.value(token), 1, 100);
        } else if (token == "--spread") {
            readSpread(reader.value(token), options);
        } else if (token == "--miss-rate") {
            options.missRate = numberIn(token, reader.value(token), 0, 1);
        } else if (token == "--false-mep-rate") {
            options.falseMepRate = numberIn(token, reader.value(token), 0, 1);
        } else if (token == "--raw-error") {
            options.rawErrorPercent = numberIn(token, reader.value(token), 0, 100);
        } else if (token == "--rf-start") {
            options.rfStartPercent = numberIn(token, reader.value(token), 1, 100);
        } else if (token == "--csv") {
            options.csvPath = reader.value(token);
            if (options.csvPath.empty()) throw Refusal{"--csv needs a file name"};
        } else if (token == "--svg") {
            options.svgPath = reader.value(token);
            if (options.svgPath.empty()) throw Refusal{"--svg needs a file name"};
        } else if (!token.empty() && token[0] == '-') {
            throw Refusal{"unknown option '" + token + "' for simulate"};
        } else {
            throw Refusal{"unexpected argument '" + token + "' for simulate"};
        }
    }
    if (options.population.lowest > options.population.highest) {
        throw Refusal{"--mt-min must not lie above --mt-max"};
    }
    return options;
}

}  // namespace

Command parseArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return UsageError{"no command given"};
    const std::string& command = arguments.front();
    if (isHelp(command) || command == "help") return HelpRequest{};
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    ArgumentReader reader(rest);
    try {
        if (command == "replay") return parseReplay(reader);
        if (command == "simulate") return parseSimulate(reader);
    } catch (const Refusal& refusal) {
        return UsageError{refusal.message};
    }
    return UsageError{"unknown command '" + command + "'"};
}

std::string usageText() {
    return "usage: korvanel-sim replay --method M [--mt V | --cancel] ANSWERS\n"
           "       korvanel-sim simulate [--method 1..4|all] [--subjects N] [--steps S]\n"
           "                             [--seed N] [--threads T] [more options]\n"
           "       korvanel-sim --help\n";
}

std::string helpText() {
    return usageText() + R"(
korvanel-sim runs the threshold search of Korvanel without its window, with the
same engine and run procedure.

replay --method M [--mt V | --cancel] ANSWERS
  Replays one run and prints, step by step, what the main window shows: the next
  output to try, the history line, from step 4 on the MT estimate and its
  interval, and the bells as they ring; at the end the history section of the
  run report, newest line first. ANSWERS are the operator's keys in order,
  y or 1 for an MEP and n or 0 for none, in one or more words (0101, n y n y);
  at most 51. Methods 3 and 4 start from a raw threshold estimate: --mt V as
  typed into the motor-threshold dialog (0 to 100), or --cancel as if it were
  cancelled.

simulate [options]
  Runs every chosen method on the same virtual subjects and prints, for every
  step, the median and 90th percentile of the absolute error of the estimate
  (in % of the subject's true threshold), the share of subjects within +-5 %,
  the coverage (share whose interval shown at that step contains the true
  threshold) and the progress stage reached; then the baseline.

  --method 1..4|all     methods to run, also a list such as 1,3 (default all)
  --subjects N          virtual subjects, 1 to 200000 (default 1000)
  --steps S             responses per run, 1 to 51 (default 50)
  --seed N              random seed (default 1); the same seed gives the same
                        output whatever the number of threads
  --threads T           worker threads, 1 to 64 (default: one per processor)
  --population normal|uniform
                        true thresholds: normal(mean, SD) clipped to min..max,
                        or uniform in min..max (default normal)
  --mt-mean V --mt-sd V --mt-min V --mt-max V
                        in % of stimulator output (default 50, 10, 20, 90)
  --spread V | LO:HI    the subjects' true relative spread in % of the
                        threshold, fixed or uniform in LO..HI (default 7; the
                        model always assumes 7)
  --miss-rate P         chance that the operator records an MEP as none (0-1)
  --false-mep-rate P    chance that no MEP is recorded as an MEP (0-1)
  --raw-error P         methods 3 and 4 start from a raw estimate drawn from
                        normal(true threshold, P % of it), rounded to a whole
                        percent as typed (default 10)
  --rf-start P          where the baseline starts: P % of the true threshold
                        above it (default 20)
  --csv FILE            write the table as CSV
  --svg FILE            plot the error percentiles against the step

  A virtual subject with true threshold x and spread r answers a pulse at the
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
  for an even count); the 90th percentile is the value at rank ceil(0.9 N).

Exit status: 0 done, 1 a file could not be written, 2 bad arguments.
)";
}

}  // namespace korvanel::sim

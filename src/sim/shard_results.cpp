/*
 * Writes one shard's outcomes as a checksummed text file and reads any number of such files back
 * into one run. shardResultsText emits the lines in the header's order and ends with a checksum of
 * everything above it. readShard walks a file line by line through Reader, checking each line's
 * kind, field count and every value's range, and throws a Refusal at the first problem.
 * mergeShards reads every file, requires equal settings and shard counts and each index once, then
 * interleaves the subjects back to their places and turns any Refusal into a message.
 */
#include "sim/shard_results.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "format/number_text.h"
#include "run/pest_run.h"

namespace korvanel::sim {
namespace {

// The first line must equal this text exactly.
constexpr std::string_view kMagic = "korvanel-sim results 2";
// Shards of this form carry no checksum; what they hold cannot be checked.
constexpr std::string_view kMagicWithoutChecksum = "korvanel-sim results 1";
constexpr std::string_view kChecksumKind = "checksum";

// FNV-1a, 64 bits, of every byte before the checksum line: one changed, added or missing byte
// changes it. It guards against edits and damage, not against someone who means to forge.
std::uint64_t checksumOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // The cast to unsigned char makes bytes above 127 enter the hash as 128 to 255, not as
        // negative values.
        hash ^= static_cast<unsigned char>(c);
        // XOR before the multiply is the order that makes this FNV-1a.
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Sixteen lower-case hexadecimal digits.
std::string checksumText(std::uint64_t checksum) {
    std::array<char, 16> digits{};
    // Digits are filled from the right, lowest nibble last: the value 0x1f gives fourteen zeros
    // followed by 1f.
    for (std::size_t i = digits.size(); i-- > 0;) {
        digits[i] = "0123456789abcdef"[checksum & 0xf];
        checksum >>= 4;
    }
    return std::string(digits.data(), digits.size());
}
constexpr double kLargestThreshold = 1000;  // % of output; far above any subject's
constexpr double kLargestError = 1e7;       // % of the threshold
// These bounds only limit what reading accepts; a value outside them is refused by the merge.
constexpr int kLargestBaselinePulses = 100000;

void appendNumber(std::string& text, double value) {
    std::array<char, 32> buffer{};
    // std::to_chars with no format or precision gives the shortest text that reads back as the
    // same double, and 32 characters hold any such text.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    text.append(buffer.data(), result.ptr);
}

void appendField(std::string& text, double value) {
    text += '\t';
    appendNumber(text, value);
}

// Whole fields are written through to_string, so they contain no decimal point or exponent, which
// whole() requires when reading.
void appendField(std::string& text, long long value) {
    text += '\t';
    text += std::to_string(value);
}

// A refusal of the file, caught by mergeShards and turned into its message.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a file's lines and fields, with the file's name and line number for every refusal.
class Reader {
public:
    // Only a reference to the file is kept, so the file must outlive the reader.
    Reader(const ResultsFile& file) : file_(file) {}

    // The next line split at TABs; refuses a missing line or one of another kind.
    std::vector<std::string_view> line(std::string_view kind) {
        // position_ always sits at the start of a line, or at the end of the bytes.
        if (position_ >= file_.bytes.size())
            refuse("the file ends early; '" + std::string(kind) + "' expected");
        const std::size_t end = file_.bytes.find('\n', position_);
        // A final line without its newline is refused, so a file cut off mid-line fails here.
        if (end == std::string::npos) refuse("the last line is not ended");
        const std::string_view text(file_.bytes.data() + position_, end - position_);
        position_ = end + 1;
        ++number_;
        std::vector<std::string_view> fields;
        std::size_t from = 0;
        // The line is split at every TAB, keeping empty fields: "a\t\tb" gives a, an empty field
        // and b. A line with no TAB gives one field, so fields[0] always exists.
        while (true) {
            const std::size_t tab = text.find('\t', from);
            // When no TAB is left, npos as the length takes the rest of the line.
            fields.push_back(text.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (fields[0] != kind) refuse("'" + std::string(kind) + "' expected");
        return fields;
    }

    bool atEnd() const { return position_ >= file_.bytes.size(); }
    // The bytes read so far, whole lines.
    std::string_view readSoFar() const {
        // The checksum is computed over this prefix, so it has to be taken before the checksum
        // line is read.
        return std::string_view(file_.bytes).substr(0, position_);
    }

    [[noreturn]] void refuse(const std::string& why) const {
        throw Refusal(file_.name + ": line " + std::to_string(number_ + 1) + ": " + why);
    }

    double number(std::string_view text, double lowest, double highest) const {
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Empty text, trailing characters such as "1.5x", infinities, NaN and values outside
        // [lowest, highest] are all refused. from_chars accepts no leading spaces or +, so " 1"
        // and "+1" fail too.
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
            !std::isfinite(value) || value < lowest || value > highest) {
            refuse("'" + std::string(text) + "' is no number from " + numberText(lowest) + " to " +
                   numberText(highest));
        }
        return value;
    }

    long long whole(std::string_view text, long long lowest, long long highest) const {
        long long value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Parsing stops at a dot, so "3.0" leaves characters unread and is refused.
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
            value < lowest || value > highest) {
            refuse("'" + std::string(text) + "' is no whole number from " + std::to_string(lowest) +
                   " to " + std::to_string(highest));
        }
        return value;
    }

    void expectFields(const std::vector<std::string_view>& fields, std::size_t count) const {
        if (fields.size() != count) {
            refuse(std::to_string(count) + " fields expected, not " +
                   std::to_string(fields.size()));
        }
    }

private:
    const ResultsFile& file_;
    std::size_t position_ = 0;
    int number_ = 0;  // lines read
};

// settings holds the settings line's words without its kind and is compared word for word between
// files. index and count come from the shard line, and outcomes are in file order: subject index,
// index + count, and so on.
struct Shard {
    std::vector<std::string> settings;
    SimulateOptions options;
    int index = 0;
    int count = 0;
    std::vector<SubjectOutcome> outcomes;
};

Shard readShard(const ResultsFile& file) {
    Reader reader(file);
    Shard shard;
    // This check comes before the first line is read, so a form-1 file gets its own message
    // instead of a first-line mismatch.
    if (file.bytes.starts_with(std::string(kMagicWithoutChecksum) + "\n")) {
        reader.refuse(
            "written by an older korvanel-sim, without a checksum, so its numbers cannot be "
            "checked; run this shard again");
    }
    const std::vector<std::string_view> magic = reader.line(kMagic);
    reader.expectFields(magic, 1);

    const std::vector<std::string_view> settings = reader.line("settings");
    // The words are parsed as if they followed "simulate" on a command line, so the settings pass
    // the same checks as those of a new run.
    std::vector<std::string> arguments = {"simulate"};
    for (std::size_t i = 1; i < settings.size(); ++i)
        arguments.emplace_back(settings[i]);
    const Command command = parseArguments(arguments);
    const auto* options = std::get_if<SimulateOptions>(&command);
    if (!options) reader.refuse("the settings are not those of a simulation");
    shard.settings.assign(arguments.begin() + 1, arguments.end());
    // The parsed options must write back to the very same words; equal runs then carry equal word
    // lists, which is what mergeShards compares.
    if (settingsArguments(*options) != shard.settings)
        reader.refuse("the settings are not written as korvanel-sim writes them");
    shard.options = *options;

    const std::vector<std::string_view> header = reader.line("shard");
    reader.expectFields(header, 3);
    // The count is read before the index because the index's range depends on it: with a count of
    // 4 the index must be 0 to 3.
    shard.count = static_cast<int>(reader.whole(header[2], 1, kMaxShards));
    shard.index = static_cast<int>(reader.whole(header[1], 0, shard.count - 1));

    const std::vector<Series> series = seriesOf(shard.options);
    const auto subjects = static_cast<long long>(shard.options.subjects);
    // Subject lines must come for exactly these indices: shard 1 of 4 with 10 subjects holds
    // subjects 1, 5 and 9.
    for (long long index = shard.index; index < subjects; index += shard.count) {
        const std::vector<std::string_view> subject = reader.line("subject");
        reader.expectFields(subject, 7);
        if (reader.whole(subject[1], 0, subjects - 1) != index)
            reader.refuse("subject " + std::to_string(index) + " expected");
        SubjectOutcome outcome;
        outcome.threshold = reader.number(subject[2], 0, kLargestThreshold);
        // The range check lets 0 through, but a threshold must be strictly positive.
        if (!(outcome.threshold > 0)) reader.refuse("a threshold must lie above 0");
        outcome.startOutput = reader.number(subject[3], 0, mep::gridOutput(mep::kGridPoints));
        outcome.candidates = static_cast<int>(reader.whole(subject[4], 1, mep::kMaxCandidates));
        outcome.baselineError = reader.number(subject[5], -kLargestError, kLargestError);
        outcome.baselinePulses =
            static_cast<int>(reader.whole(subject[6], 0, kLargestBaselinePulses));
        // There is one line per series, in seriesOf's order: a method line for a series whose
        // method is above 0, and a literature line otherwise.
        for (const Series& s : series) {
            const auto steps = static_cast<std::size_t>(s.steps);
            std::vector<std::string_view> fields;
            std::size_t first = 1;
            if (s.method > 0) {
                fields = reader.line("method");
                // Before its step errors, a method line has its kind, M, the covered field and
                // three stage counts, so it has 6 + steps fields and its errors start at index 6.
                reader.expectFields(fields, 6 + steps);
                if (reader.whole(fields[1], 1, 4) != s.method)
                    reader.refuse("method " + std::to_string(s.method) + " expected");
                const std::string_view covered = fields[2];
                // With 3 steps, covered must be three characters, each 0 or 1, such as 101.
                if (covered.size() != steps || covered.find_first_not_of("01") != covered.npos)
                    reader.refuse("one 0 or 1 per step expected");
                std::vector<unsigned char> flags;
                for (char c : covered)
                    flags.push_back(c == '1');
                outcome.covered.push_back(std::move(flags));
                std::array<int, 3> stages{};
                for (std::size_t k = 0; k < stages.size(); ++k)
                    stages[k] =
                        static_cast<int>(reader.whole(fields[3 + k], 0, PestRun::kMaxSteps));
                outcome.stageSteps.push_back(stages);
                first = 6;
            } else {
                fields = reader.line("literature");
                // A literature line holds only its kind and one error per step, so its errors
                // start at index 1.
                reader.expectFields(fields, 1 + steps);
            }
            std::vector<double> errors;
            errors.reserve(steps);
            for (std::size_t k = first; k < fields.size(); ++k)
                errors.push_back(reader.number(fields[k], -kLargestError, kLargestError));
            outcome.errors.push_back(std::move(errors));
        }
        shard.outcomes.push_back(std::move(outcome));
    }
    const std::vector<std::string_view> end = reader.line("end");
    reader.expectFields(end, 2);
    // The end line's count must equal the number of subject lines read, which the loop fixed from
    // subjects, index and count.
    if (reader.whole(end[1], 0, subjects) != static_cast<long long>(shard.outcomes.size()))
        reader.refuse("the subject count does not match");
    // The checksum covers every byte up to and including the end line's newline, the same span the
    // writer hashes.
    const std::string expected = checksumText(checksumOf(reader.readSoFar()));
    const std::vector<std::string_view> checksum = reader.line(kChecksumKind);
    reader.expectFields(checksum, 2);
    if (checksum[1] != expected) {
        throw Refusal(file.name +
                      ": the checksum does not match the content: the file was changed or cut "
                      "short after korvanel-sim wrote it");
    }
    // Even an empty trailing line is refused here.
    if (!reader.atEnd()) reader.refuse("nothing may follow the checksum line");
    return shard;
}

}  // namespace

std::string shardResultsText(const SimulateOptions& options,
                             const std::vector<SubjectOutcome>& outcomes) {
    const std::vector<Series> series = seriesOf(options);
    std::string text(kMagic);
    text += "\nsettings";
    for (const std::string& word : settingsArguments(options)) {
        text += '\t';
        text += word;
    }
    text += "\nshard";
    appendField(text, static_cast<long long>(options.shardIndex));
    // A shard count below 1 is written as 1, on both the shard line and the subject indices.
    appendField(text, static_cast<long long>(std::max(options.shardCount, 1)));
    text += '\n';
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const SubjectOutcome& o = outcomes[k];
        text += "subject";
        // The subject index is shardIndex + k * count: outcome 2 of shard 1 of 4 is subject 9.
        appendField(text, static_cast<long long>(options.shardIndex) +
                              static_cast<long long>(k) * std::max(options.shardCount, 1));
        appendField(text, o.threshold);
        appendField(text, o.startOutput);
        appendField(text, static_cast<long long>(o.candidates));
        appendField(text, o.baselineError);
        appendField(text, static_cast<long long>(o.baselinePulses));
        text += '\n';
        for (std::size_t m = 0; m < series.size(); ++m) {
            if (series[m].method > 0) {
                text += "method";
                appendField(text, static_cast<long long>(series[m].method));
                // The covered flags follow one TAB as a single field, with no separators between
                // them.
                text += '\t';
                for (unsigned char covered : o.covered[m])
                    text += covered ? '1' : '0';
                for (int stage : o.stageSteps[m])
                    appendField(text, static_cast<long long>(stage));
            } else {
                text += "literature";
            }
            for (double error : o.errors[m])
                appendField(text, error);
            text += '\n';
        }
    }
    text += "end";
    appendField(text, static_cast<long long>(outcomes.size()));
    text += '\n';
    // The checksum is taken over the text so far, so it has to be the last thing appended.
    text += std::string(kChecksumKind) + '\t' + checksumText(checksumOf(text)) + '\n';
    return text;
}

std::variant<MergedRun, std::string> mergeShards(const std::vector<ResultsFile>& files) {
    try {
        if (files.empty()) return std::string("no results files");
        std::vector<Shard> shards;
        for (const ResultsFile& file : files) {
            shards.push_back(readShard(file));
            const Shard& shard = shards.back();
            // Each file is compared with the first as soon as it is read, so the message names the
            // first file that differs.
            if (shard.settings != shards.front().settings) {
                return file.name + ": other settings than " + files.front().name;
            }
            if (shard.count != shards.front().count) {
                return file.name + ": one of " + std::to_string(shard.count) + " shards, " +
                       files.front().name + " one of " + std::to_string(shards.front().count);
            }
        }
        const auto count = static_cast<std::size_t>(shards.front().count);
        // Every index was checked to lie below this same count, so it stays inside byIndex. A
        // repeated index names both files.
        std::vector<const ResultsFile*> byIndex(count, nullptr);
        for (std::size_t f = 0; f < shards.size(); ++f) {
            const auto index = static_cast<std::size_t>(shards[f].index);
            if (byIndex[index]) {
                return files[f].name + ": shard " + std::to_string(index) + " is also " +
                       byIndex[index]->name;
            }
            byIndex[index] = &files[f];
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (!byIndex[k]) {
                return "shard " + std::to_string(k) + " of " + std::to_string(count) +
                       " is missing";
            }
        }
        MergedRun run;
        run.options = shards.front().options;
        // Every slot is filled, because each index 0 to count - 1 appears once and each shard
        // holds all of its subjects.
        run.outcomes.resize(static_cast<std::size_t>(run.options.subjects));
        for (Shard& shard : shards) {
            for (std::size_t k = 0; k < shard.outcomes.size(); ++k) {
                // Outcome k of shard i goes back to subject i + k * count, which undoes the
                // writer's interleaving.
                run.outcomes[static_cast<std::size_t>(shard.index) + k * count] =
                    std::move(shard.outcomes[k]);
            }
        }
        return run;
    } catch (const Refusal& refusal) {
        return std::string(refusal.what());
    }
}

}  // namespace korvanel::sim

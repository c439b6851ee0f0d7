/*
 * Turns a set of read journals into the files of a BIDS dataset, returned as path-and-text pairs
 * for the caller to write. bidsExport summarizes each journal and drops those that cannot be read,
 * hold no answer or are marked not valid. The kept runs then pass through four steps in a fixed
 * order: participant labels, session labels keyed by participant label, sorting with run numbers,
 * and a pointer from each run to its session's threshold run. The text builders read each Run to
 * produce a TSV pulse table from the journal rows and a JSON sidecar from the summary, details and
 * marks.
 */
#include "records/bids_export.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "format/number_text.h"
#include "format/short_name.h"
#include "journal/run_details.h"
#include "platform/path_text.h"
#include "records/json_text.h"
#include "records/run_listing.h"
#include "records/summary_csv.h"
#include "records/terminal_text.h"
#include "run/readouts.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBidsVersion = "1.9.0";
constexpr const char* kUnnamedLabel = "unnamed";
constexpr const char* kNotAvailable = "n/a";  // BIDS's word for a value that is not known

// The per-pulse table: the pulse's number, then the journal's columns (journal/journal_columns.h).
constexpr const char* kPulseColumn = "pulse";
constexpr const char* kPulseDescription = "The pulse's number in the run, from 1.";

constexpr const char* kTaskDescription =
    "Motor threshold found with an adaptive maximum-likelihood threshold search: one "
    "TMS pulse per row at the output shown, and the operator's judgement whether it evoked a "
    "response meeting the criterion.";

constexpr const char* kReadme =
    "Motor thresholds exported from Korvanel\n"
    "=======================================\n"
    "\n"
    "Each run of a participant's motor-threshold search is behavioural data of the task\n"
    "\"motorthreshold\": one row per TMS pulse with the output, the response and the\n"
    "estimate after it. The sidecar of each run describes the columns, gives the run's\n"
    "details and the threshold found (IntensitySet, in percent of the stimulator's maximum\n"
    "output). Runs recorded without a subject identifier are under sub-unknown.\n";

// One exported run; source points into the caller's journals vector, so a Run is valid only while
// that vector is.
struct Run {
    const JournalFile* source = nullptr;
    RunEntry entry;
    std::string participant;                // labels
    std::string session;                    // empty: no session level
    int number = 0;                         // 0: the only run of its participant and session
    const Run* sessionThreshold = nullptr;  // the run marked as its session's threshold
};

// Each run learns which run of its participant and session, of the same muscle in the same
// state, is marked as that session's threshold (the latest so marked, should several be): an
// active run never gets a resting run's threshold, nor one muscle another's.
void markSessionThresholds(std::vector<Run>& runs) {
    // Every pair of runs is compared, and a later match overwrites an earlier one. Because this
    // runs after sorting, the last marked run in start order wins. The estimate check matters
    // because sidecar dereferences the marked run's estimate.
    for (Run& run : runs) {
        for (const Run& other : runs) {
            if (other.participant == run.participant && other.session == run.session &&
                shareASessionThreshold(other.entry.header.details, run.entry.header.details) &&
                other.entry.marks.sessionThreshold && other.entry.estimate)
                run.sessionThreshold = &other;
        }
    }
}

// Each identifier gets its label; those that are labels already keep them, the others get
// theirs in sorted order, told apart from the ones taken.
std::map<std::string, std::string> uniqueLabels(const std::set<std::string>& identifiers,
                                                std::set<std::string> taken) {
    std::map<std::string, std::string> labels;
    for (const std::string& id : identifiers) {
        // The first pass lets identifiers that are already valid labels claim themselves before
        // any derived label can take them. Example: for {"S-014", "S014"}, "S014" keeps "S014", so
        // "S-014" later becomes "S014x2".
        if (!id.empty() && bidsLabel(id) == id && taken.insert(id).second) labels[id] = id;
    }
    for (const std::string& id : identifiers) {
        if (labels.contains(id)) continue;
        const std::string base = bidsLabel(id).empty() ? kUnnamedLabel : bidsLabel(id);
        std::string label = base;
        // The plain base is tried first, then base+"x2", base+"x3", and so on. Example: base
        // "S014" with "S014" and "S014x2" already taken yields "S014x3".
        for (int n = 2; !taken.insert(label).second; ++n)
            label = base + "x" + std::to_string(n);
        labels[id] = label;
    }
    return labels;
}

void labelParticipants(std::vector<Run>& runs) {
    std::set<std::string> subjects;
    std::set<std::string> reserved;
    for (const Run& run : runs) {
        const std::string& subject = run.entry.header.details.subject;
        // The label "unknown" is reserved only when some run lacks a subject. A subject actually
        // named "unknown" then becomes "unknownx2"; otherwise it keeps "unknown".
        if (subject.empty())
            reserved.insert(kUnknownParticipant);
        else
            subjects.insert(subject);
    }
    const auto labels = uniqueLabels(subjects, reserved);
    for (Run& run : runs) {
        const std::string& subject = run.entry.header.details.subject;
        run.participant = subject.empty() ? kUnknownParticipant : labels.at(subject);
    }
}

void labelSessions(std::vector<Run>& runs) {
    std::map<std::string, std::set<std::string>> sessionsOf;
    for (const Run& run : runs) {
        const RunDetails& details = run.entry.header.details;
        // Runs without a subject get no session even if they name one, which keeps "unknown" free
        // of a session level.
        if (!details.subject.empty() && !details.session.empty())
            sessionsOf[run.participant].insert(details.session);
    }
    std::map<std::string, std::map<std::string, std::string>> labels;
    // Session labels only need to be unique within one participant, so each participant starts
    // from an empty taken set.
    for (const auto& [participant, sessions] : sessionsOf)
        labels[participant] = uniqueLabels(sessions, {});
    for (Run& run : runs) {
        const RunDetails& details = run.entry.header.details;
        if (!details.subject.empty() && !details.session.empty())
            run.session = labels[run.participant].at(details.session);
    }
}

auto startKey(const Run& run) {
    const LocalDateTime& t = run.entry.header.startedAt;
    // The file name breaks ties between runs with the same start second, so the order, and with it
    // the run numbers, does not depend on input order.
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second,
                           utf8Of(run.entry.file.filename()));
}

// Sorts the runs by participant, session and start, numbering those that share the first two.
void numberRuns(std::vector<Run>& runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.participant != b.participant) return a.participant < b.participant;
        if (a.session != b.session) return a.session < b.session;
        return startKey(a) < startKey(b);
    });
    // The sort makes each participant-and-session group contiguous. Only groups of two or more are
    // numbered 1, 2, 3 and so on; a lone run keeps 0 and gets no run entity in its name.
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t end = first;
        while (end < runs.size() && runs[end].participant == runs[first].participant &&
               runs[end].session == runs[first].session)
            ++end;
        if (end - first > 1) {
            for (std::size_t i = first; i < end; ++i)
                runs[i].number = static_cast<int>(i - first + 1);
        }
        first = end;
    }
}

// "sub-S014/ses-1/beh/sub-S014_ses-1_task-motorthreshold_run-1_beh", without extension.
fs::path runStem(const Run& run) {
    // Without a session, the beh folder sits directly under the subject folder and the name has no
    // ses part.
    fs::path folder = "sub-" + run.participant;
    std::string name = "sub-" + run.participant;
    if (!run.session.empty()) {
        folder /= "ses-" + run.session;
        name += "_ses-" + run.session;
    }
    name += std::string("_task-") + kBidsTask;
    if (run.number > 0) name += "_run-" + std::to_string(run.number);
    return folder / "beh" / (name + "_beh");
}

std::string tsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) line += '\t';
        line += field;
    }
    return line + "\n";
}

std::string pulseTable(const Journal& journal) {
    std::vector<std::string> names{kPulseColumn};
    for (const JournalColumn& column : kJournalRowColumns)
        names.emplace_back(column.name);
    std::string text = tsvLine(names);
    int pulse = 0;
    // Rows are numbered from 1 in journal order, and every row has one field per header column,
    // with "n/a" for a column whose value is absent.
    for (const JournalRow& row : journal.allRows()) {
        std::vector<std::string> fields{std::to_string(++pulse)};
        for (const JournalColumn& column : kJournalRowColumns) {
            const std::optional<double> value = column.get(row);
            fields.push_back(value ? journalValueText(column, *value) : kNotAvailable);
        }
        text += tsvLine(fields);
    }
    return text;
}

Json columnDescription(const char* description, const char* units = nullptr,
                       std::span<const JournalColumnLevel> levels = {}) {
    Json json = Json::object();
    json.add("Description", Json::string(description));
    // Units and Levels appear only when the column has them, and Levels maps each stored value to
    // its meaning.
    if (units != nullptr) json.add("Units", Json::string(units));
    if (!levels.empty()) {
        Json meanings = Json::object();
        for (const JournalColumnLevel& level : levels)
            meanings.add(level.value, Json::string(level.meaning));
        json.add("Levels", meanings);
    }
    return json;
}

std::string orNotAvailable(const std::string& text) {
    return text.empty() ? kNotAvailable : text;
}

// How the response was judged, for the criteria the details dialog offers; typed criteria
// say nothing about it.
std::string measurementMethod(const std::string& criterion) {
    // Only the first three criterion choices map to a method; any other text the operator typed
    // yields "n/a".
    if (criterion == kCriterionChoices[0] || criterion == kCriterionChoices[1]) return "EMG";
    if (criterion == kCriterionChoices[2]) return "visual";
    return kNotAvailable;
}

Json intensitySet(const RunEntry& run) {
    const std::string& criterion = run.header.details.criterion;
    const ThresholdKind kind = thresholdKind(run.header.details);
    Json threshold = Json::object();
    // Relies on the run having an estimate. The value written is shownEstimate of it, the same
    // figure the program displays.
    threshold.add("IntensityID", Json::string(kind.intensityId))
        .add("Value", Json::number(shownEstimate(*run.estimate)))
        .add("Units", Json::string(kUnitsOfOutput))
        .add("Type", Json::string(kind.type))
        .add("Criterion", Json::string(orNotAvailable(criterion)))
        .add("MuscleState", Json::string(orNotAvailable(run.header.details.muscleState)))
        .add("Algorithm",
             Json::string("adaptive maximum-likelihood threshold search, method " +
                          std::to_string(run.header.method) + ": " + run.header.caption))
        .add("MeasurementMethod", Json::string(measurementMethod(criterion)));
    // IntensitySet is an array, here always holding a single entry.
    return Json::array({threshold});
}

Json runDetails(const RunEntry& run) {
    Json details = Json::object();
    for (const SummaryField& field : summaryFields(run)) {
        // Empty summary fields are left out of KorvanelRun rather than written as empty strings.
        // Fields flagged as numbers go through numberOrZero into JSON numbers.
        if (field.text.empty()) continue;
        details.add(field.name, field.isNumber ? Json::number(numberOrZero(field.text))
                                               : Json::string(field.text));
    }
    return details;
}

// Whether the threshold is the end of a whole run: not when the program stopped during it, or
// when it stopped short of the first stage (too few answers for the estimate to have settled).
Json runCompleteness(const Run& run) {
    // Rows are read from the whole journal, not only from the summary entry, so that a stage
    // reached before a Reset still counts.
    const std::vector<JournalRow> rows = run.source->journal.allRows();
    const bool interrupted = run.entry.end == RunEnd::interrupted;
    // Answers after a Reset go on in the same trial log: a stage reached before it counts.
    const bool firstStage =
        std::any_of(rows.begin(), rows.end(), [](const JournalRow& row) { return row.stage >= 1; });
    std::string description = "The run ended as the operator ended it";
    if (interrupted) description = "The run was interrupted (the program stopped during it)";
    // Example: an uninterrupted run with no row at stage 1 or above reads "The run ended as the
    // operator ended it before reaching its first stage: too few answers for the estimate to have
    // settled."
    description += firstStage ? " and had reached its first stage."
                              : " before reaching its first stage: too few answers for the "
                                "estimate to have settled.";
    Json completeness = Json::object();
    completeness.add("Interrupted", Json::boolean(interrupted))
        .add("ReachedFirstStage", Json::boolean(firstStage))
        .add("Description", Json::string(description));
    return completeness;
}

std::string sidecar(const Run& run) {
    Json json = Json::object();
    json.add("TaskName", Json::string(kBidsTask));
    json.add("TaskDescription", Json::string(kTaskDescription));
    json.add(kPulseColumn, columnDescription(kPulseDescription));
    for (const JournalColumn& column : kJournalRowColumns)
        json.add(column.name, columnDescription(column.description, column.units, column.levels));
    json.add("IntensitySet", intensitySet(run.entry));
    json.add("RunCompleteness", runCompleteness(run));
    if (run.sessionThreshold) {
        Json threshold = Json::object();
        // IsThisRun compares addresses, which holds because sessionThreshold points into the same
        // runs vector that is being exported.
        threshold.add("Value", Json::number(shownEstimate(*run.sessionThreshold->entry.estimate)))
            .add("Units", Json::string(kUnitsOfOutput))
            .add("File", Json::string(utf8Of(run.sessionThreshold->entry.file.filename())))
            .add("IsThisRun", Json::boolean(run.sessionThreshold == &run))
            .add("Description",
                 Json::string("The run the operator marked as this session's threshold."));
        json.add("SessionThreshold", threshold);
    }
    json.add("KorvanelRun", runDetails(run.entry));
    return json.text();
}

std::string datasetDescription(std::string_view version) {
    Json generatedBy = Json::object();
    generatedBy.add("Name", Json::string("Korvanel"))
        .add("Version", Json::string(std::string(version)))
        .add("Description", Json::string("Motor-threshold runs exported from their journals"));
    Json json = Json::object();
    json.add("Name", Json::string("Motor thresholds"))
        .add("BIDSVersion", Json::string(kBidsVersion))
        .add("DatasetType", Json::string("raw"))
        .add("GeneratedBy", Json::array({generatedBy}));
    return json.text();
}

std::string participantsTable(const std::vector<Run>& runs) {
    std::map<std::string, std::string> identifiers;  // label -> identifier as given
    for (const Run& run : runs)
        // a control character (a tab or a line break would also break the cell) is written as
        // its escape; the letters of an identifier are otherwise kept
        identifiers[run.participant] =
            terminalText(orNotAvailable(run.entry.header.details.subject));
    std::string text = tsvLine({"participant_id", "subject_identifier"});
    for (const auto& [label, identifier] : identifiers)
        text += tsvLine({"sub-" + label, identifier});
    return text;
}

std::string participantsDescription() {
    Json identifier = Json::object();
    identifier.add("Description",
                   Json::string("The subject identifier as it was given in Korvanel; n/a for "
                                "runs recorded without one."));
    Json json = Json::object();
    json.add("subject_identifier", identifier);
    return json.text();
}

}  // namespace

ThresholdKind thresholdKind(const RunDetails& details) {
    const std::string& state = details.muscleState;
    // The muscle-state test comes first, so the second muscle-state choice yields amt whatever the
    // criterion.
    if (state == kMuscleStateChoices[1]) return {"amt", "active_motor"};
    if (state == kMuscleStateChoices[0] && details.criterion == kCriterionChoices[0])
        return {"rmt", "resting_motor"};
    // Example: the first state with the third criterion matches nothing above and falls through to
    // mt.
    if (state != kMuscleStateChoices[1] && details.criterion == kCriterionChoices[1])
        return {"si1mv", "mep_1mv"};
    return {"mt", "motor"};
}

std::string bidsLabel(std::string_view text) {
    std::string label;
    for (const char c : text) {
        // Comparisons on single chars keep only ASCII letters and digits, so the bytes of any
        // multibyte UTF-8 character are dropped. Example: "S_014é" gives "S014".
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit) label += c;
    }
    return cutWithHash(label, kMaxBidsLabel, "");
}

BidsExport bidsExport(const std::vector<JournalFile>& journals, std::string_view version,
                      const BidsOptions& options) {
    BidsExport exported;
    std::vector<Run> runs;
    for (const JournalFile& journal : journals) {
        RunEntry entry = summarizeJournal(journal.file, journal.journal, {});
        entry.marks = journal.marks;
        const std::string name = utf8Of(journal.file.filename());
        // The tests run in this order, so an unreadable journal is reported as unreadable even if
        // it would also have failed the later tests.
        if (!entry.isRun()) {
            exported.leftOut.push_back(name + ": cannot be read: " + entry.problem);
        } else if (entry.answers == 0) {
            exported.leftOut.push_back(name + ": holds no answer");
        } else if (!entry.isValid() && !options.includeNotValid) {
            exported.leftOut.push_back(name + ": marked not valid" +
                                       (entry.marks.notValidReason.empty()
                                            ? std::string()
                                            : " (" + entry.marks.notValidReason + ")"));
        } else {
            Run& run = runs.emplace_back();
            run.source = &journal;
            run.entry = entry;
        }
    }
    // These four steps must run in this order. Session labels are keyed by participant label,
    // numbering sorts on both labels, and the threshold pointers are taken last because sorting
    // moves the runs.
    labelParticipants(runs);
    labelSessions(runs);
    numberRuns(runs);
    markSessionThresholds(runs);

    // The four dataset-level files come first, followed by a TSV and a JSON file for each run in
    // sorted order.
    exported.files.push_back({"dataset_description.json", datasetDescription(version)});
    exported.files.push_back({"README", kReadme});
    exported.files.push_back({"participants.tsv", participantsTable(runs)});
    exported.files.push_back({"participants.json", participantsDescription()});
    std::set<std::string> participants;
    for (const Run& run : runs) {
        const fs::path stem = runStem(run);
        exported.files.push_back({fs::path(stem).concat(".tsv"), pulseTable(run.source->journal)});
        exported.files.push_back({fs::path(stem).concat(".json"), sidecar(run)});
        participants.insert(run.participant);
        // withoutSubject counts runs while participants counts distinct labels, so three
        // subjectless runs give withoutSubject 3 but add just one participant.
        if (run.participant == kUnknownParticipant) ++exported.withoutSubject;
    }
    exported.runs = runs.size();
    exported.participants = participants.size();
    return exported;
}

std::string exportSummary(const BidsExport& exported, const fs::path& folder) {
    // Chooses singular or plural. Example: count(1, "run", "runs") gives "1 run", and count(0, …)
    // gives "0 runs".
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "Exported " + count(exported.runs, "run", "runs") + " of " +
                       count(exported.participants, "participant", "participants") + " to " +
                       utf8Of(folder) + ".\n";
    if (exported.withoutSubject > 0) {
        text += count(exported.withoutSubject, "run has", "runs have") +
                " no subject identifier and " + (exported.withoutSubject == 1 ? "is" : "are") +
                " exported as the participant \"" + kUnknownParticipant + "\".\n";
    }
    // Each left-out reason already starts with the file name, so this line reads for example "Left
    // out a.txt: holds no answer".
    for (const std::string& reason : exported.leftOut)
        text += "Left out " + reason + "\n";
    return text;
}

}  // namespace korvanel

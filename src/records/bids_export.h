#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/run_marks.h"
#include "platform/durable_file.h"

namespace korvanel {

// Runs exported as a BIDS dataset, the folder layout labs share data in:
//
//   dataset_description.json   name, BIDS version, GeneratedBy Korvanel and its version
//   README                     what the dataset holds
//   participants.tsv/.json     one line per participant, with the identifier as given
//   sub-S014/
//     ses-1/beh/
//       sub-S014_ses-1_task-motorthreshold_run-1_beh.tsv    one row per pulse
//       sub-S014_ses-1_task-motorthreshold_run-1_beh.json   its columns, the run's details
//       sub-S014_ses-1_task-motorthreshold_run-2_beh.tsv      and its threshold
//       ...
//   sub-unknown/beh/
//       sub-unknown_task-motorthreshold_beh.tsv/.json       a run without a subject
//
// Each run's pulses are behavioural data of the task "motorthreshold" (a datatype the standard
// validator knows, so the dataset passes it as it is), and the sidecar gives the threshold in
// the terms of the draft brain-stimulation extension: an IntensitySet entry with IntensityID,
// Value (the final estimate as shown), Units "%MSO", Type, Criterion, Algorithm and
// MeasurementMethod. The type is what the details say was measured (thresholdKind): a resting
// motor threshold only for a muscle at rest with the 50 µV criterion. The sidecar's
// "RunCompleteness" says whether the run was interrupted and whether it reached its first
// stage, so a threshold from a cut-short run is never taken for a finished one.
//
// Labels hold letters and digits only: the subject identifier "S-014" is the participant
// "S014", the session "week 2" the session "week2". An identifier that keeps no letter or digit
// is labelled "unnamed"; one whose label another identifier has already got is told apart by
// "x2", "x3", ... after it, and participants.tsv names every identifier as it was given. Runs
// without a subject identifier (journals written before runs had details) are the participant
// "unknown", without a session level; a run without a session has none either. Several runs of
// one participant and session are run-1, run-2, ... in the order they were started.

// A journal as it was read from its file, with the marks beside it (journal/run_marks.h).
struct JournalFile {
    std::filesystem::path file;
    Journal journal;
    RunMarks marks = {};
};

// What the export takes: runs marked not valid are left out unless asked for.
struct BidsOptions {
    bool includeNotValid = false;
};

struct BidsExport {
    std::vector<FolderFile> files;
    std::size_t runs = 0;
    std::size_t participants = 0;
    std::size_t withoutSubject = 0;    // runs exported as the participant "unknown"
    std::vector<std::string> leftOut;  // "<file name>: why", for journals that are not exported
};

inline constexpr const char* kBidsTask = "motorthreshold";
inline constexpr const char* kUnknownParticipant = "unknown";

// What a run's threshold is, in the terms of the draft: its IntensityID and Type.
struct ThresholdKind {
    const char* intensityId;
    const char* type;
};
// "rmt"/"resting_motor" for a muscle at rest with the 50 µV criterion; "amt"/"active_motor"
// for a pre-activated muscle; "si1mv"/"mep_1mv" for the output that evokes 1 mV MEPs at rest
// (or with the state not given); otherwise "mt"/"motor", the criterion saying which.
ThresholdKind thresholdKind(const RunDetails& details);

// The longest label a file or folder name gets, so that every name of the dataset stays well
// within what a file system takes.
inline constexpr std::size_t kMaxBidsLabel = 64;

// The letters and digits (ASCII) of `text`, in order; a longer label than kMaxBidsLabel keeps
// its first 56 and ends in 8 hexadecimal digits of a hash of the whole label.
std::string bidsLabel(std::string_view text);

// The dataset of the runs in `journals` (in any order); `version` is Korvanel's. A journal that
// is no run or holds no answer is left out, with the reason.
//
// Marks: a run marked not valid is left out (with the reason) unless `options` asks for it;
// the marks are in its sidecar (KorvanelRun). A run marked as its session's threshold gives
// the session's threshold to every run of that participant and session exported
// ("SessionThreshold": its value and file).
BidsExport bidsExport(const std::vector<JournalFile>& journals, std::string_view version,
                      const BidsOptions& options = {});

// What the operator is told after exporting to `folder`: how many runs of how many
// participants, how many had no subject identifier, and what was left out.
std::string exportSummary(const BidsExport& exported, const std::filesystem::path& folder);

}  // namespace korvanel

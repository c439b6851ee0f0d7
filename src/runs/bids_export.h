#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/durable_file.h"
#include "run/journal_reader.h"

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
// Value (the final estimate as shown), Units "%MSO", Type "resting_motor", Criterion,
// Algorithm and MeasurementMethod.
//
// Labels hold letters and digits only: the subject identifier "S-014" is the participant
// "S014", the session "week 2" the session "week2". An identifier that keeps no letter or digit
// is labelled "unnamed"; one whose label another identifier has already got is told apart by
// "x2", "x3", ... after it, and participants.tsv names every identifier as it was given. Runs
// without a subject identifier (journals written before runs had details) are the participant
// "unknown", without a session level; a run without a session has none either. Several runs of
// one participant and session are run-1, run-2, ... in the order they were started.

// A journal as it was read from its file.
struct JournalFile {
    std::filesystem::path file;
    Journal journal;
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

// The longest label a file or folder name gets, so that every name of the dataset stays well
// within what a file system takes.
inline constexpr std::size_t kMaxBidsLabel = 64;

// The letters and digits (ASCII) of `text`, in order; a longer label than kMaxBidsLabel keeps
// its first 56 and ends in 8 hexadecimal digits of a hash of the whole label.
std::string bidsLabel(std::string_view text);

// The dataset of the runs in `journals` (in any order); `version` is Korvanel's. A journal that
// is no run or holds no answer is left out, with the reason.
BidsExport bidsExport(const std::vector<JournalFile>& journals, std::string_view version);

// What the operator is told after exporting to `folder`: how many runs of how many
// participants, how many had no subject identifier, and what was left out.
std::string exportSummary(const BidsExport& exported, const std::filesystem::path& folder);

}  // namespace korvanel

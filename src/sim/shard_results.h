#pragma once

// The results file of one shard of a simulation (`simulate --shard K/N --results FILE`) and the
// merge of all N of them into the outcomes of the whole run.
//
// The file is text, one record a line, fields separated by TAB; numbers are written in the
// shortest form that reads back as the same double, so a merge gives the tables byte for byte:
//   korvanel-sim results 2
//   settings  <the simulate arguments that give the run again>
//   shard     K  N
//   then per subject, in order K, K + N, ...:
//   subject   index  threshold  start_output  candidates  baseline_error  baseline_pulses
//   method    M  covered (one 0 or 1 per step)  stage1  stage2  stage3  error per step...
//             (one line per chosen method, in order)
//   literature  error per pulse...      (model population only)
//   end       subjects in the file
//   checksum  16 hexadecimal digits: FNV-1a (64 bits) of every byte above this line
// A shard whose checksum does not match (edited by hand, cut short) is refused by the merge,
// and so is one of the first form ("results 1"), which had no checksum: its numbers cannot be
// checked, and the shard is made again from its settings.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/command_line.h"
#include "sim/simulate.h"

namespace korvanel::sim {

// A results file is at most this large; more subjects need more shards.
inline constexpr std::size_t kMaxResultsBytes = std::size_t{1} << 30;

std::string shardResultsText(const SimulateOptions& options,
                             const std::vector<SubjectOutcome>& outcomes);

// One results file as read: its name (for messages) and its bytes.
struct ResultsFile {
    std::string name;
    std::string bytes;
};

// The whole run put together from its shards.
struct MergedRun {
    SimulateOptions options;
    std::vector<SubjectOutcome> outcomes;  // subject 0 first
};

// Checks every file (its form, every value's range, the same settings and shard count in all,
// every shard once) and puts the subjects in order; or says what is wrong, naming the file and
// the line.
std::variant<MergedRun, std::string> mergeShards(const std::vector<ResultsFile>& files);

}  // namespace korvanel::sim

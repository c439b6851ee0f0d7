/*
 * Reads each chosen journal and sorts it into a run to export or a run still being written, and
 * builds the operator's message that names the left-out runs. readRunsToExport checks a writer's
 * lock around each read. inProgressLeftOutText only formats the file names it is handed.
 */
#include "records/runs_to_export.h"

#include "journal/journal_reader.h"
#include "platform/durable_file.h"

namespace korvanel {

RunsToExport readRunsToExport(const std::vector<RunEntry>& chosen) {
    RunsToExport runs;
    for (const RunEntry& listed : chosen) {
        // The lock is tested both before and after the read. A writer seen at either moment puts
        // the file among the runs in progress, and the journal just read is dropped.
        const bool lockedBefore = isLockedByAWriter(listed.file);
        Journal journal = readJournalFile(listed.file);
        if (lockedBefore || isLockedByAWriter(listed.file)) {
            runs.inProgress.push_back(listed.file);
            continue;
        }
        // The summary comes from the same reading as the journal entry. The marks read here are
        // copied into that entry, so both exports see one reading.
        RunEntry entry = summarizeJournal(listed.file, journal, listed.time);
        readEntryMarks(entry);
        runs.journals.push_back({listed.file, std::move(journal), entry.marks});
        runs.entries.push_back(std::move(entry));
    }
    return runs;
}

std::string inProgressLeftOutText(const std::vector<std::string>& fileNames) {
    if (fileNames.empty()) return {};
    const bool one = fileNames.size() == 1;
    // Two names give "Left out 2 runs in progress (...):", then each name on its own line indented
    // by two spaces, then a final line end.
    std::string text = "Left out " + std::to_string(fileNames.size()) +
                       (one ? " run in progress (a Korvanel is still writing its journal; export "
                              "it again once it has ended):"
                            : " runs in progress (a Korvanel is still writing their journals; "
                              "export them again once they have ended):");
    for (const std::string& name : fileNames)
        text += "\n  " + name;
    return text + "\n";
}

}  // namespace korvanel

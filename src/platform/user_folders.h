#pragma once

// The folders the program finds through the system: where this user's journals go and where
// the running program lies.
//
// The journals live in the user's own data folder: on Linux and other POSIX systems
// "korvanel/runs" below $XDG_DATA_HOME, or below $HOME/.local/share when that is unset; on
// Windows "Korvanel\runs" in the user's local application data folder
// (%LOCALAPPDATA%\Korvanel\runs), as the system's known-folder call names it.

#include <filesystem>

namespace korvanel {

// The POSIX rule: "korvanel/runs" in $XDG_DATA_HOME when that names an absolute folder, else in
// $HOME/.local/share. Empty when neither names an absolute folder other than the root folder:
// a journal is never written into the root of the file system, whatever the environment lacks.
// Pass std::getenv's values (null when unset).
std::filesystem::path journalFolder(const char* xdgDataHome, const char* home);

// This user's journal folder on this system, as described above; empty when there is none.
std::filesystem::path userJournalFolder();

// Why a run has no journal when userJournalFolder found no folder.
#if defined(_WIN32)
inline constexpr const char* kNoDataFolderReason =
    "There is no folder for the journals: the system names no local application data folder "
    "for this user";
#else
inline constexpr const char* kNoDataFolderReason =
    "There is no folder for the journals: neither XDG_DATA_HOME nor HOME names the user's "
    "folder";
#endif

// The folder of the running program's executable, links resolved, as the system knows it;
// empty when it cannot be told. Never from argv[0], the search path or the working folder.
std::filesystem::path executableFolder();

}  // namespace korvanel

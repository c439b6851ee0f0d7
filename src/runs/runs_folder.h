#pragma once

#include <filesystem>

namespace korvanel {

// The name the program goes by, which names its per-user data folder.
inline constexpr const char* kApplicationName = "korvanel";

// The folder of the run journals, the one the program writes and the run browser and
// korvanel-runs read: "korvanel/runs" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share on Linux). Needs no application object.
std::filesystem::path runsFolder();

}  // namespace korvanel

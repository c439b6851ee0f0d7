#pragma once

// A command-line program's arguments as UTF-8 text, on every system: on Windows from the wide
// command line, never from the narrow code page that main's argv holds there.

#include <string>
#include <vector>

namespace korvanel {

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace korvanel

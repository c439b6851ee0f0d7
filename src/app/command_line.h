#pragma once

#include <optional>
#include <string>

namespace korvanel {

// What the program prints and how it ends when it is started with --version or --help, before
// any window (or display) is needed.
struct CommandLineAnswer {
    std::string text;  // for standard output
    int status = 0;
};

// The program takes no options of its own besides these two (the toolkit's own, such as
// -platform, are left to it). --version or --help as the first argument is answered; anything
// else gives nothing and the program starts.
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv);

}  // namespace korvanel

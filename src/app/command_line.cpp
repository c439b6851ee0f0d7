/*
 * Answers --version and --help, checked only in the first argument, with text for standard output
 * and status 0; any other first argument, or none, yields nothing.
 */
#include "app/command_line.h"

#include <string_view>

namespace korvanel {

std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv) {
    // With no first argument, or a null one, there is nothing to answer and the program goes on to
    // start.
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--version")
        return CommandLineAnswer{std::string("korvanel ") + KORVANEL_VERSION + "\n"};
    if (first == "--help" || first == "-h") {
        return CommandLineAnswer{
            "Usage: korvanel [--version | --help]\n"
            "Finds a subject's TMS motor threshold with an adaptive maximum-likelihood search.\n"
            "Started without options it opens its window; it keeps its preferences in the\n"
            "file PREFS of the folder it is started in. See korvanel(1).\n"};
    }
    return std::nullopt;
}

}  // namespace korvanel

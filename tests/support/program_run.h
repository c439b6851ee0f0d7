#pragma once

// One of our programs run as a separate process through the shell, as a user or a script
// would run it.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvanel::testing_support {

struct Finished {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs `command` (a shell command line) and collects what it wrote and how it ended.
inline Finished runCommand(const std::string& command) {
    static int runs = 0;
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() /
        ("korvanel-program-" + std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".err");
    Finished finished;
    FILE* pipe = ::popen((command + " 2>'" + errFile.string() + "'").c_str(), "r");
    if (pipe == nullptr) return finished;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        finished.out.append(buffer, n);
    const int wait = ::pclose(pipe);
    finished.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    finished.err = text.str();
    std::filesystem::remove(errFile);
    return finished;
}

}  // namespace korvanel::testing_support

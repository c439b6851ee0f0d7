// The installed program itself, run as a separate process.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

Finished runProgram(const std::string& arguments) {
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() /
        ("korvanel-sim-test-" + std::to_string(::getpid()) + ".err");
    const std::string command = std::string("'") + KORVANEL_SIM_EXECUTABLE + "' " + arguments +
                                " 2>'" + errFile.string() + "'";
    Finished finished;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return finished;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        finished.out.append(buffer, n);
    }
    const int wait = ::pclose(pipe);
    finished.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    finished.err = text.str();
    std::filesystem::remove(errFile);
    return finished;
}

TEST(Executable, BadArgumentsEndWithStatusTwoAndUsage) {
    for (const char* arguments : {"simulate --steps 52", "replay --method 2",
                                  "simulate --subjects -3", "simulate --method 9", "frobnicate"}) {
        const Finished f = runProgram(arguments);
        EXPECT_EQ(f.status, 2) << arguments;
        EXPECT_EQ(f.out, "") << arguments;
        EXPECT_NE(f.err.find("Usage: korvanel-sim"), std::string::npos) << arguments;
    }
}

TEST(Executable, HelpEndsWithStatusZero) {
    const Finished f = runProgram("--help");
    EXPECT_EQ(f.status, 0);
    EXPECT_NE(f.out.find("Usage: korvanel-sim"), std::string::npos);
    EXPECT_EQ(f.err, "");
}

TEST(Executable, ReplaysTheWorkedSeries) {
    const Finished f = runProgram("replay --method 2 n y n y y");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("  MT Estimate: 54.64\n  CI: 47.43 - 60.52\n"), std::string::npos)
        << f.out;
    EXPECT_NE(f.out.find("\n05  054.64  1.0   047.30  058.54\n04  057.29"), std::string::npos)
        << f.out;
}

TEST(Executable, SimulatesAndWritesTheTable) {
    const std::filesystem::path csv = std::filesystem::temp_directory_path() /
                                      ("korvanel-sim-test-" + std::to_string(::getpid()) + ".csv");
    const Finished f = runProgram("simulate --subjects 20 --steps 5 --method 2 --seed 3 --csv '" +
                                  csv.string() + "'");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("Method 2: Threshold estimation in the range from 20% to 80%"),
              std::string::npos);
    std::ifstream file(csv);
    std::string header;
    std::getline(file, header);
    EXPECT_EQ(header.substr(0, 12), "method,step,");
    std::filesystem::remove(csv);
}

}  // namespace

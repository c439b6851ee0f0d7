#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "run/run_journal.h"
#include "runs/runs_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The folder the program writes its journals to, from the same environment.
    const auto folder = korvanel::journalFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return korvanel::runRuns(arguments, folder, std::cout, std::cerr);
}

#include <iostream>
#include <string>
#include <vector>

#include "runs/runs_folder.h"
#include "runs/runs_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvanel::runRuns(arguments, korvanel::runsFolder(), std::cout, std::cerr);
}

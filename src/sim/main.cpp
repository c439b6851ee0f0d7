#include <iostream>
#include <string>
#include <vector>

#include "sim/sim_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvanel::sim::runSim(arguments, std::cout, std::cerr);
}

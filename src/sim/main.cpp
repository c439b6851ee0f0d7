#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "sim/sim_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = korvanel::programArguments(argc, argv);
    korvanel::writeStandardStreamsAsBytes();
    // Numbers go out with a point whatever locale the process runs under.
    std::cout.imbue(std::locale::classic());
    std::cerr.imbue(std::locale::classic());
    return korvanel::sim::runSim(arguments, std::cout, std::cerr);
}

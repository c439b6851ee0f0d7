#include <cstdlib>
#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "records/runs_main.h"
#include "run/run_journal.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The folder the program writes its journals to, from the same environment.
    const auto folder = korvanel::userJournalFolder();
    // Numbers go out with a point whatever locale the process runs under.
    std::cout.imbue(std::locale::classic());
    std::cerr.imbue(std::locale::classic());
    return korvanel::runRuns(arguments, folder, std::cout, std::cerr);
}

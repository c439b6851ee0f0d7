#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "journal/run_journal.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "records/runs_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = korvanel::programArguments(argc, argv);
    korvanel::writeStandardStreamsAsBytes();
    // The folder the program writes its journals to.
    const auto folder = korvanel::userJournalFolder();
    // Numbers go out with a point whatever locale the process runs under.
    std::cout.imbue(std::locale::classic());
    std::cerr.imbue(std::locale::classic());
    return korvanel::runRuns(arguments, folder, std::cout, std::cerr);
}

#include "platform/program_arguments.h"

namespace korvanel {

// POSIX hands the arguments over as the bytes they were typed as: UTF-8 on a UTF-8 system.
std::vector<std::string> programArguments(int argc, char** argv) {
    if (argc <= 1 || argv == nullptr) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace korvanel

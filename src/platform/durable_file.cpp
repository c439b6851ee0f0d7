#include "platform/durable_file.h"

#include <system_error>

namespace korvanel {

std::string tooLargeReason(std::size_t maxBytes) {
    return "Too large (more than " + std::to_string(maxBytes) + " bytes)";
}

// The generic category reads an errno value the same on every system; the system category of
// a Windows build would read it as a Windows error number ("Out of paper" for ENOSPC).
std::string systemReason(int code) {
    return std::generic_category().message(code);
}

}  // namespace korvanel

#include "platform/user_folders.h"

namespace korvanel {
namespace {

// Whether an environment value names a folder a journal may go below: an absolute path other
// than the root folder itself.
bool namesUserFolder(const char* value) {
    if (value == nullptr) return false;
    const std::filesystem::path folder(value);
    return folder.is_absolute() && folder.lexically_normal() != folder.root_path();
}

}  // namespace

std::filesystem::path journalFolder(const char* xdgDataHome, const char* home) {
    std::filesystem::path data;
    if (namesUserFolder(xdgDataHome)) {
        data = xdgDataHome;
    } else if (namesUserFolder(home)) {
        data = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return data.lexically_normal() / "korvanel" / "runs";
}

}  // namespace korvanel

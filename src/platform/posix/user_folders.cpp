#include "platform/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#endif

namespace korvanel {

std::filesystem::path userJournalFolder() {
    return journalFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

#if defined(__APPLE__)
// macOS has no /proc: the loader tells the executable's path (untested: no macOS build here).
std::filesystem::path executableFolder() {
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (size == 0 || _NSGetExecutablePath(path.data(), &size) != 0) return {};
    path.resize(path.find('\0'));
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error || !file.is_absolute()) return {};
    return file.parent_path();
}
#else
// The kernel's own link to the running executable, with every link resolved.
std::filesystem::path executableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    const std::filesystem::path file(path);
    if (!file.is_absolute()) return {};
    return file.parent_path();
}
#endif

}  // namespace korvanel

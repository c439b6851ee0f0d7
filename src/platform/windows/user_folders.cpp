#include "platform/user_folders.h"

// windows.h first: the other Windows headers build on its types.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <system_error>

namespace korvanel {

// %LOCALAPPDATA%\Korvanel\runs, as the system names the user's local application data folder
// (not from the environment, which a Windows process need not have).
std::filesystem::path userJournalFolder() {
    PWSTR folder = nullptr;
    const HRESULT found =
        ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::filesystem::path data;
    if (SUCCEEDED(found) && folder != nullptr) data = std::filesystem::path(folder);
    ::CoTaskMemFree(folder);  // also after a failure, as the call's contract asks
    if (data.empty() || !data.is_absolute()) return {};
    return data.lexically_normal() / L"Korvanel" / L"runs";
}

// The path the system loaded the executable from, links resolved.
std::filesystem::path executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    // A longer path is cut short and reported with ERROR_INSUFFICIENT_BUFFER: try a larger
    // buffer, up to the longest path Windows has.
    for (DWORD size = MAX_PATH; size <= 32'768; size *= 2) {
        path.resize(size);
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            std::error_code error;
            const std::filesystem::path file =
                std::filesystem::weakly_canonical(std::filesystem::path(path), error);
            if (error || !file.is_absolute()) return {};
            return file.parent_path();
        }
    }
    return {};
}

}  // namespace korvanel

#include "platform/program_arguments.h"

// windows.h first: the other Windows headers build on its types.
#include <windows.h>

#include <shellapi.h>

namespace korvanel {
namespace {

std::string utf8OfWide(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));  // without the closing NUL
    return utf8;
}

}  // namespace

// The narrow argv of a Windows program holds the arguments in the code page of the process, with
// "?" for every character that page lacks; the wide command line holds them whole.
std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    for (int n = 1; n < count; ++n)
        arguments.push_back(utf8OfWide(wide[n]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace korvanel

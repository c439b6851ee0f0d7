#pragma once

// The process locale of a desktop that writes numbers differently from the "C" locale, as
// QApplication sets it from the environment: the C library's (snprintf, strtod) and the C++
// global one (unimbued streams). Tests of anything that writes or reads numbers run under each
// of these and must give exactly what they give under "C".

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvanel::testing_support {

// A decimal comma with a dot between thousands, and a decimal comma with a narrow space between
// thousands (scripts/setup generates both). Windows' C library names them by language and
// country with their code page.
#ifdef _WIN32
inline constexpr std::array<const char*, 2> kForeignNumberLocales = {"German_Germany.1252",
                                                                     "French_France.1252"};
#else
inline constexpr std::array<const char*, 2> kForeignNumberLocales = {"de_DE.UTF-8", "fr_FR.UTF-8"};
#endif

// Puts the named locale in force for the life of the object and restores the one before.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) : savedC_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, name) == nullptr) return;
#ifdef _WIN32
        // MinGW's C++ library knows no named locale: there the C library's is the process
        // locale, and the C++ global one stays "C".
        inForce_ = true;
        return;
#endif
        try {
            savedCpp_ = std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, savedC_.c_str());
            return;
        }
        inForce_ = true;
    }
    ~ProcessLocale() {
        if (!inForce_) return;
        if (savedCpp_) std::locale::global(*savedCpp_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // False when this machine does not have the locale.
    bool inForce() const { return inForce_; }

private:
    std::string savedC_;
    std::optional<std::locale> savedCpp_;
    bool inForce_ = false;
};

// 47.5 as the C library writes it in the process locale now ("47,5" under a decimal comma):
// proof that a locale test runs where the fault it guards against would show.
inline std::string libraryDecimal() {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 47.5);
    return text;
}

// For a test that CMake runs again under a foreign locale (korvanel_add_foreign_locale_runs):
// why the process does not run under the locale LC_ALL names, once QApplication has set the
// process locale from the environment; empty when it does (or when LC_ALL names "C").
inline std::string environmentLocaleMissing() {
    const char* wanted = std::getenv("LC_ALL");
    if (wanted == nullptr || wanted[0] == 'C' || std::string(wanted) == "POSIX") return {};
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric != nullptr && std::string(numeric) != "C") return {};
    return std::string("the locale ") + wanted +
           " is not installed on this machine (scripts/setup makes it)";
}

}  // namespace korvanel::testing_support

// In initTestCase() of a test that also runs under foreign locales: skips it, saying why, when
// the machine lacks the locale the environment names.
#define KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE()                                           \
    do {                                                                                     \
        const std::string missing = ::korvanel::testing_support::environmentLocaleMissing(); \
        if (!missing.empty()) QSKIP(missing.c_str());                                        \
    } while (false)

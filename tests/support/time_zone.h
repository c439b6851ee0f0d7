#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace korvanel::testing_support {

// Sets the process's time zone (TZ) for as long as the object lives, then puts back the one
// before, so that local times and their UTC offsets do not depend on the machine's zone.
class TimeZone {
public:
    // Why this system cannot take a zone by its name ("Europe/Berlin"), or nothing when it can.
    static std::optional<std::string> whyUnavailable() {
#if defined(_WIN32)
        return "Windows reads no tz database zone name from TZ";
#else
        return std::nullopt;
#endif
    }
#if defined(_WIN32)
    explicit TimeZone(const char*) {}
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
#else
    explicit TimeZone(const char* zone) {
        if (const char* before = ::getenv("TZ")) saved_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
    ~TimeZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
#endif

private:
    std::optional<std::string> saved_;
};

}  // namespace korvanel::testing_support

#pragma once

#include <sstream>
#include <string>

namespace korvanel::testing_support {

// The journal `text` as a program of `format` wrote it: before format 3 without the time of
// each answer and the start's UTC offset, before format 2 also without a format line, details
// and end lines.
inline std::string asFormat(const std::string& text, int format) {
    std::istringstream lines(text);
    std::string line;
    std::string converted;
    while (std::getline(lines, line)) {
        if (format < 3 && line.starts_with("# format,")) {
            if (format == 1) continue;
            line = "# format," + std::to_string(format);
        } else if (format < 2 && (line.starts_with("# subject,") || line.starts_with("# ended,"))) {
            continue;
        } else if (format < 3 && line.starts_with("# started,")) {
            line = line.substr(0, std::string("# started,2026-12-13 14:30:05").size());
        } else if (format < 3 && !line.starts_with("#")) {
            line = line.substr(0, line.rfind(','));  // the last column, time_ms
        }
        converted += line + "\n";
    }
    return converted;
}

}  // namespace korvanel::testing_support

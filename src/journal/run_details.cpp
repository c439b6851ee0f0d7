/*
 * Looks up, tests and trims run details by walking the member pointers of kDetailFields, and turns
 * a subject identifier into a file-name prefix. Because each function reads the table, a field
 * added there is covered by all of them.
 */
#include "journal/run_details.h"

#include <algorithm>

#include "format/short_name.h"

namespace korvanel {
namespace {

// Long enough for any study's identifiers, short enough to keep a file name readable.
constexpr std::size_t kMaxFileSafeSubject = 40;

// ASCII only, so every byte of a multi-byte UTF-8 character fails and becomes part of an "_" run.
bool isFileSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

const DetailField* detailFieldByKey(std::string_view key) {
    const auto found = std::find_if(kDetailFields.begin(), kDetailFields.end(),
                                    [key](const DetailField& field) { return field.key == key; });
    return found == kDetailFields.end() ? nullptr : &*found;
}

bool hasAnyDetail(const RunDetails& details) {
    return std::any_of(kDetailFields.begin(), kDetailFields.end(),
                       [&](const DetailField& field) { return !(details.*field.member).empty(); });
}

std::string fileSafeSubject(std::string_view subject) {
    std::string safe;
    for (char c : subject) {
        // No "_" is added before the first kept character, and a run of rejected characters adds
        // just one.
        if (isFileSafe(c)) {
            safe += c;
        } else if (!safe.empty() && safe.back() != '_') {
            safe += '_';
        }
    }
    // A leading "-" would read as an option to command-line tools.
    const std::size_t first = safe.find_first_not_of("-_");
    // Nothing but "-" and "_" was kept.
    if (first == std::string::npos) return {};
    safe.erase(0, first);
    // The string now starts with a kept character, so this search finds one and "+ 1" keeps it.
    safe.erase(safe.find_last_not_of("-_") + 1);
    return cutWithHash(safe, kMaxFileSafeSubject, "-");
}

std::string firstCharacters(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const bool continuation = (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
        // Continuation bytes are not counted, so the cut falls at a lead byte: "aé" with a maximum
        // of 1 returns "a" when it reaches the lead byte of "é".
        if (!continuation && characters++ == maxCharacters) return std::string(utf8.substr(0, at));
    }
    return std::string(utf8);
}

RunDetails withinDetailLimits(RunDetails details) {
    for (const DetailField& field : kDetailFields) {
        std::string& value = details.*field.member;
        value = firstCharacters(value, field.maxCharacters);
    }
    return details;
}

}  // namespace korvanel

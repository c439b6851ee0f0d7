#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvanel {

// Who was measured, where and how: the subject and session details an operator gives before a
// run. They travel with the run into its journal (one header line each) and its report, and
// never change during a run. Every field is free text; an empty field is simply not set.
struct RunDetails {
    std::string subject;  // an identifier such as "S014", never the person's name
    std::string session;
    std::string muscle;       // the target muscle, "FDI", "APB", ...
    std::string muscleState;  // "rest" or "active" (pre-activated while the threshold is sought)
    std::string hemisphere;   // "left" or "right"
    std::string criterion;    // what counted as a response, "MEP ≥ 50 µV peak-to-peak", ...
    std::string stimulator;
    std::string coil;
    std::string operatorName;  // who ran the session
    std::string notes;         // may hold line breaks

    bool operator==(const RunDetails&) const = default;
};

// The most characters a detail holds: plenty for an identifier or a name, and small enough
// that every journal the program writes stays far below what its reader takes.
inline constexpr std::size_t kMaxDetailCharacters = 200;
inline constexpr std::size_t kMaxNotesCharacters = 4000;

// One detail: the key that names it in journals and settings, the label the operator reads,
// where it lives in RunDetails and how many characters it may hold. kDetailFields lists them
// all, in the order they are shown and written.
struct DetailField {
    const char* key;
    const char* label;
    std::string RunDetails::*member;
    std::size_t maxCharacters;
};

inline constexpr std::array<DetailField, 10> kDetailFields{{
    {"subject", "Subject", &RunDetails::subject, kMaxDetailCharacters},
    {"session", "Session", &RunDetails::session, kMaxDetailCharacters},
    {"muscle", "Target muscle", &RunDetails::muscle, kMaxDetailCharacters},
    {"muscle_state", "Muscle state", &RunDetails::muscleState, kMaxDetailCharacters},
    {"hemisphere", "Hemisphere", &RunDetails::hemisphere, kMaxDetailCharacters},
    {"criterion", "Criterion", &RunDetails::criterion, kMaxDetailCharacters},
    {"stimulator", "Stimulator", &RunDetails::stimulator, kMaxDetailCharacters},
    {"coil", "Coil", &RunDetails::coil, kMaxDetailCharacters},
    {"operator", "Operator", &RunDetails::operatorName, kMaxDetailCharacters},
    {"notes", "Notes", &RunDetails::notes, kMaxNotesCharacters},
}};

// The first `maxCharacters` characters of UTF-8 text (a character cut in half is dropped).
std::string firstCharacters(std::string_view utf8, std::size_t maxCharacters);

// The details with each field cut to the characters it may hold.
RunDetails withinDetailLimits(RunDetails details);

// The field with this journal key, or nullptr.
const DetailField* detailFieldByKey(std::string_view key);

// Whether any detail is set.
bool hasAnyDetail(const RunDetails& details);

// The choices the dialog offers; the operator may type others.
inline constexpr std::array<const char*, 5> kMuscleChoices{"FDI", "APB", "ADM", "biceps", "other"};
inline constexpr std::array<const char*, 2> kHemisphereChoices{"left", "right"};
inline constexpr std::array<const char*, 2> kMuscleStateChoices{"rest", "active"};
inline constexpr std::array<const char*, 3> kCriterionChoices{
    "MEP ≥ 50 µV peak-to-peak", "MEP ≥ 1 mV peak-to-peak", "visible twitch"};

// The subject identifier as the start of a file name: letters, digits, "-" and "_" kept,
// every other run of characters (blanks, slashes, dots, non-ASCII, ...) becomes one "_", and
// "-" and "_" at either end are dropped; at most 40 characters: a longer one keeps its first
// 31 and ends in "-" and 8 hexadecimal digits of a hash of the whole identifier, so two that
// begin alike stay apart. Empty when nothing usable is left.
std::string fileSafeSubject(std::string_view subject);

}  // namespace korvanel

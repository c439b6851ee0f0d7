#pragma once

// The preferences file: one line of thirteen TAB-separated fields, no line break anywhere.
//
//   PESTPREFS <TAB> voice <TAB> bell <TAB> click <TAB> success key <TAB> failure key <TAB>
//   success all-keys <TAB> failure all-keys <TAB> method 1 <TAB> method 2 <TAB> method 3 <TAB>
//   method 4 <TAB> ENDOFFILE
//
// kPrefsFields below is the only description of that layout: the writer, the reader, the new
// file and the tests all walk it, so a field cannot drift between them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/methods.h"

namespace korvanel {

// What a preferences file holds. Zero everywhere is what a file with the signature alone reads
// as; newFilePrefs() gives the values of a new file.
struct PrefsValues {
    int voiceVolume = 0;  // 0..100 on the sliders; handed on unchanged, the sliders clamp
    int bellVolume = 0;
    int clickVolume = 0;
    int successKey = 0;  // character codes: 121 for y, 89 for Y, 13 for Return
    int failKey = 0;
    bool successAll = false;  // every key but the failure key means success
    bool failAll = false;     // every key but the success key means failure
    // The four default-method flags exactly as the file has them; several, or none, may be set.
    // The radio-button group turns them into one selection: see selectedMethod().
    std::array<bool, kMethodCount> methodFlags{};

    bool operator==(const PrefsValues&) const = default;
};

enum class PrefsFieldKind {
    signature,   // must read exactly as its text, or the file is not ours
    number,      // plain decimal integer
    flag,        // "1" set, anything else not set
    methodFlag,  // a flag of methodFlags
    terminator,  // written, never read
};

struct PrefsField {
    PrefsFieldKind kind;
    // The text of this field in a new file; for the signature and the terminator also the one
    // text they ever have.
    std::string_view newFileText;
    int PrefsValues::*number = nullptr;  // kind number
    bool PrefsValues::*flag = nullptr;   // kind flag
    int method = kNoMethod;              // kind methodFlag: 1..4
};

inline constexpr int kPrefsFieldCount = 13;

// Field n of the file is kPrefsFields[n - 1].
inline constexpr std::array<PrefsField, kPrefsFieldCount> kPrefsFields = {{
    {PrefsFieldKind::signature, "PESTPREFS"},
    {PrefsFieldKind::number, "0", &PrefsValues::voiceVolume},
    {PrefsFieldKind::number, "100", &PrefsValues::bellVolume},
    {PrefsFieldKind::number, "100", &PrefsValues::clickVolume},
    {PrefsFieldKind::number, "121", &PrefsValues::successKey},  // y
    {PrefsFieldKind::number, "110", &PrefsValues::failKey},     // n
    {PrefsFieldKind::flag, "0", nullptr, &PrefsValues::successAll},
    {PrefsFieldKind::flag, "0", nullptr, &PrefsValues::failAll},
    {PrefsFieldKind::methodFlag, "0", nullptr, nullptr, 1},
    {PrefsFieldKind::methodFlag, "1", nullptr, nullptr, 2},
    {PrefsFieldKind::methodFlag, "0", nullptr, nullptr, 3},
    {PrefsFieldKind::methodFlag, "0", nullptr, nullptr, 4},
    {PrefsFieldKind::terminator, "ENDOFFILE"},
}};

// The file's layout is fixed: its default-method flags are one per method, in method order.
inline constexpr bool methodFlagsInMethodOrder() {
    int flags = 0;
    for (const PrefsField& field : kPrefsFields) {
        if (field.kind != PrefsFieldKind::methodFlag) continue;
        if (field.method != ++flags) return false;
    }
    return flags == kMethodCount;
}
static_assert(methodFlagsInMethodOrder(), "one PREFS default-method flag per method, in order");

inline constexpr char kPrefsSeparator = '\t';

// The file text for these values: every field of kPrefsFields in order, a TAB after each of
// fields 1 to 12, nothing after field 13, no line break.
std::string writePrefsText(const PrefsValues& values);

// The content of a new file, and the values it holds (volumes 0, 100, 100; keys y and n; no
// all-keys flag; method 2).
std::string newPrefsFileText();
PrefsValues newFilePrefs();

// Reads file text. Fields are split at every TAB; a line break is ordinary text inside its
// field; fields past the end of the text are empty. Nothing when field 1 is not exactly
// "PESTPREFS" (the file is not ours and must change nothing). Number fields read as decimal
// numbers truncated toward zero ("110.9" gives 110, "-3.7" gives -3); empty or non-numeric text
// gives 0, and numbers beyond the range of int stop at its ends. A flag is set only by the
// exact text "1". Field 13, and anything after it, is never looked at.
std::optional<PrefsValues> readPrefsText(std::string_view text);

// The method a radio-button group ends with when the four flags are applied to it in order:
// the last set flag wins; kNoMethod when none is set.
int selectedMethod(const PrefsValues& values);

}  // namespace korvanel

/*
 * Converts PrefsValues to the one-line preferences text and back by walking kPrefsFields. Writing
 * emits each field's text with a TAB between fields. Reading splits the text into at most thirteen
 * views, rejects the whole text unless field 1 matches the signature, and fills each value through
 * the member pointer of its table entry. selectedMethod collapses the four stored flags into a
 * single method.
 */
#include "prefs/prefs_codec.h"

#include <cmath>
#include <limits>
#include <string>

#include "format/number_text.h"

namespace korvanel {
namespace {

// The first table entry is the signature, and its new-file text is the only text field 1 may hold.
const PrefsField& signatureField() {
    return kPrefsFields.front();
}

int readNumberField(std::string_view text) {
    // The number is truncated toward zero before any range check, so "-3.7" becomes -3.0 and
    // "110.9" becomes 110.0.
    const double value = std::trunc(numberOrZero(text));
    // Beyond int, the conversion itself would be undefined: stop at the ends.
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    // The comparisons are done in double. Both int limits convert to double exactly, so a value
    // such as 3e9 meets the upper test and gives INT_MAX without a cast out of range.
    if (value <= static_cast<double>(lowest)) return lowest;
    if (value >= static_cast<double>(highest)) return highest;
    return static_cast<int>(value);
}

bool readFlagField(std::string_view text) {
    return text == "1";
}

// Field n (1-based) of the text; empty past the last field present.
class FieldSplitter {
public:
    // At most thirteen fields are taken. The last field ends at the next TAB or the end of the
    // text, and anything after a thirteenth TAB is dropped. For example, "A\tB" gives fields "A"
    // and "B", and fields 3 to 13 stay as empty views.
    explicit FieldSplitter(std::string_view text) {
        std::size_t start = 0;
        for (std::size_t n = 0; n < fields_.size(); ++n) {
            const std::size_t tab = text.find(kPrefsSeparator, start);
            if (tab == std::string_view::npos) {
                fields_[n] = text.substr(start);
                break;
            }
            fields_[n] = text.substr(start, tab - start);
            start = tab + 1;
        }
    }

    // n must be 1..kPrefsFieldCount; field n is stored at index n - 1.
    std::string_view field(int n) const { return fields_[static_cast<std::size_t>(n - 1)]; }

private:
    std::array<std::string_view, kPrefsFieldCount> fields_{};
};

}  // namespace

std::string writePrefsText(const PrefsValues& values) {
    std::string text;
    for (std::size_t i = 0; i < kPrefsFields.size(); ++i) {
        const PrefsField& field = kPrefsFields[i];
        switch (field.kind) {
            case PrefsFieldKind::signature:
            case PrefsFieldKind::terminator: text += field.newFileText; break;
            // The member pointer selects which int of values this entry writes; only number
            // entries set it.
            case PrefsFieldKind::number: text += std::to_string(values.*field.number); break;
            case PrefsFieldKind::flag: text += values.*field.flag ? '1' : '0'; break;
            case PrefsFieldKind::methodFlag:
                text += values.methodFlags[static_cast<std::size_t>(field.method - 1)] ? '1' : '0';
                break;
        }
        // The separator goes only between fields, so the text ends with the terminator's text and
        // has no trailing TAB or line break.
        if (i + 1 < kPrefsFields.size()) text += kPrefsSeparator;
    }
    return text;
}

std::string newPrefsFileText() {
    std::string text;
    for (std::size_t i = 0; i < kPrefsFields.size(); ++i) {
        text += kPrefsFields[i].newFileText;
        if (i + 1 < kPrefsFields.size()) text += kPrefsSeparator;
    }
    return text;
}

PrefsValues newFilePrefs() {
    // The new file carries its own signature, so reading it always gives values.
    return readPrefsText(newPrefsFileText()).value_or(PrefsValues{});
}

std::optional<PrefsValues> readPrefsText(std::string_view text) {
    const FieldSplitter fields(text);
    if (fields.field(1) != signatureField().newFileText) return std::nullopt;

    PrefsValues values;
    // Reading starts at field 2 because field 1 was checked above. The terminator is visited but
    // never stored.
    for (int n = 2; n <= kPrefsFieldCount; ++n) {
        const PrefsField& field = kPrefsFields[static_cast<std::size_t>(n - 1)];
        const std::string_view fieldText = fields.field(n);
        switch (field.kind) {
            case PrefsFieldKind::signature:
            case PrefsFieldKind::terminator: break;
            case PrefsFieldKind::number: values.*field.number = readNumberField(fieldText); break;
            case PrefsFieldKind::flag: values.*field.flag = readFlagField(fieldText); break;
            case PrefsFieldKind::methodFlag:
                values.methodFlags[static_cast<std::size_t>(field.method - 1)] =
                    readFlagField(fieldText);
                break;
        }
    }
    return values;
}

int selectedMethod(const PrefsValues& values) {
    int method = kNoMethod;
    for (int m = 1; m <= kMethodCount; ++m) {
        // Each set flag overwrites method, so the last set flag wins. For example, flags 0,1,0,1
        // give 4, the same as checking those buttons one after another in an exclusive group.
        if (values.methodFlags[static_cast<std::size_t>(m - 1)]) method = m;
    }
    return method;
}

}  // namespace korvanel

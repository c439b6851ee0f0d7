/*
 * Tests the formatting helpers: formatNumber with digit patterns, roundHalfAwayFromZero,
 * numberText and parseNumber with their round trip, paddedNumber, the key naming functions over
 * the whole int range, and cutWithHash. The pattern, text and parse tables are plain arrays of
 * small structs, shared between suites. The parametrized suites run them under the default locale,
 * and ForeignLocale runs them again under locales with a decimal comma, expecting the same strings
 * and values. Each case struct has a PrintTo so gtest shows a readable parameter in failure
 * messages.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "format/key_names.h"
#include "format/number_pattern.h"
#include "format/number_text.h"
#include "format/rounding.h"
#include "format/short_name.h"
#include "support/case_name.h"
#include "support/process_locale.h"

namespace korvanel {
namespace {

struct PatternCase {
    double value;
    const char* pattern;
    const char* expected;
    friend void PrintTo(const PatternCase& c, std::ostream* out) {
        *out << c.value << " as \"" << c.pattern << '"';
    }
};

class NumberPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(NumberPattern, FormatsAsTheOperatorReadsIt) {
    // The streamed message names the value and the pattern, so a failing row is easy to find.
    const PatternCase& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected)
        << c.value << " with \"" << c.pattern << "\"";
}

// Read from the rows: a 0 is a digit that is always shown and a # one shown only when needed, so 4
// as "00" gives "04" and 0 as "##0" gives "0". Integer digits beyond the pattern are never cut
// (123 as "00"). Halves round away from zero (46.5 to 47, -2.5 to -3). 1.005 gives "1.00" because
// its double lies just below 1.005, while 0.125 is exact. 99.996 carries into a third integer
// digit, and -0.001 rounds to zero and loses its sign.
const PatternCase kPatternCases[] = {PatternCase{7, "##0", "7"},
                                     PatternCase{0, "##0", "0"},
                                     PatternCase{101, "##0", "101"},
                                     PatternCase{4, "00", "04"},
                                     PatternCase{12, "00", "12"},
                                     PatternCase{123, "00", "123"},
                                     PatternCase{1, "0.0", "1.0"},
                                     PatternCase{0, "0.0", "0.0"},
                                     PatternCase{45.5, "000.00", "045.50"},
                                     PatternCase{38.2, "000.00", "038.20"},
                                     PatternCase{4.5, "00.00", "04.50"},
                                     PatternCase{4.5, "#00.00", "04.50"},
                                     PatternCase{105, "#00.00", "105.00"},
                                     PatternCase{0, "#00.00", "00.00"},
                                     PatternCase{47.5, "##0", "48"},
                                     PatternCase{46.5, "##0", "47"},
                                     PatternCase{0.125, "0.00", "0.13"},
                                     PatternCase{1.005, "0.00", "1.00"},
                                     PatternCase{99.996, "00.00", "100.00"},
                                     PatternCase{-5, "##0", "-5"},
                                     PatternCase{-4.5, "00.00", "-04.50"},
                                     PatternCase{-0.001, "00.00", "00.00"},
                                     PatternCase{-2.5, "##0", "-3"},
                                     PatternCase{1e6, "##0", "1000000"}};

INSTANTIATE_TEST_SUITE_P(Examples, NumberPattern, testing::ValuesIn(kPatternCases));

// 44.4999 staying at 44 shows that only an exact half goes up. -2.5 to -3 shows the rounding is
// symmetric about zero rather than towards plus infinity.
TEST(Rounding, HalvesGoAwayFromZero) {
    EXPECT_EQ(roundHalfAwayFromZero(47.5), 48);
    EXPECT_EQ(roundHalfAwayFromZero(44.5), 45);
    EXPECT_EQ(roundHalfAwayFromZero(44.4999), 44);
    EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
}

struct TextCase {
    double value;
    const char* expected;
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.value; }
};

class NumberText : public testing::TestWithParam<TextCase> {};

TEST_P(NumberText, ShortestPlainForm) {
    EXPECT_EQ(numberText(GetParam().value), GetParam().expected);
}

// Plain decimal, never an exponent (1e-7 is written in full), with no trailing ".0" on whole
// numbers. Negative zero is written as "0".
const TextCase kTextCases[] = {
    TextCase{54.64, "54.64"}, TextCase{37, "37"},          TextCase{49.75, "49.75"},
    TextCase{101, "101"},     TextCase{-5, "-5"},          TextCase{0, "0"},
    TextCase{-0.0, "0"},      TextCase{1e-7, "0.0000001"}, TextCase{37.6, "37.6"}};

INSTANTIATE_TEST_SUITE_P(Examples, NumberText, testing::ValuesIn(kTextCases));

TEST(NumberText, ReadsBackAsTheSameNumber) {
    // Sums such as 0.1 + 0.2 have no short exact decimal, so numberText must give enough digits
    // for parseNumber to return the identical double. EXPECT_EQ on doubles compares exactly, with
    // no tolerance.
    for (double v : {0.1 + 0.2, 82.0 + 0.01 * 109, 1.0 / 3, 12345.678, -0.75}) {
        const auto back = parseNumber(numberText(v));
        ASSERT_TRUE(back.has_value()) << numberText(v);
        EXPECT_EQ(*back, v);
    }
}

// value is read only for rows where valid is true.
struct ParseCase {
    const char* text;
    bool valid;
    double value;
    friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }
};

class ParseNumber : public testing::TestWithParam<ParseCase> {};

// Per the table: a comma counts as the decimal point, surrounding spaces are ignored, and a single
// sign or a leading point is allowed. Empty or blank text, inner spaces, trailing letters, doubled
// signs, inf, nan and values beyond double range such as 1e400 all give no value.
TEST_P(ParseNumber, AcceptsOnlyFiniteNumbers) {
    const ParseCase& c = GetParam();
    const auto parsed = parseNumber(c.text);
    // ASSERT stops the test before an empty optional would be dereferenced.
    ASSERT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
    if (c.valid) {
        EXPECT_EQ(*parsed, c.value);
    }
}

// clang-format off
const ParseCase kParseCases[] = {
    {.text = "47",    .valid = true,  .value = 47},
    {.text = "47.5",  .valid = true,  .value = 47.5},
    {.text = "47,5",  .valid = true,  .value = 47.5},
    {.text = "  47 ", .valid = true,  .value = 47},
    {.text = "-5",    .valid = true,  .value = -5},
    {.text = "+12",   .valid = true,  .value = 12},
    {.text = ".5",    .valid = true,  .value = 0.5},
    {.text = "",      .valid = false, .value = 0},
    {.text = "   ",   .valid = false, .value = 0},
    {.text = "abc",   .valid = false, .value = 0},
    {.text = "47abc", .valid = false, .value = 0},
    {.text = "4 7",   .valid = false, .value = 0},
    {.text = "inf",   .valid = false, .value = 0},
    {.text = "nan",   .valid = false, .value = 0},
    {.text = "1e400", .valid = false, .value = 0},
    {.text = "--5",   .valid = false, .value = 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumber, testing::ValuesIn(kParseCases));

// Any text that parseNumber would refuse, the empty string included, reads as 0.
TEST(ParseNumber, LenientReadingGivesZeroForNoNumber) {
    EXPECT_EQ(numberOrZero(""), 0);
    EXPECT_EQ(numberOrZero("x"), 0);
    EXPECT_EQ(numberOrZero("7"), 7);
}

TEST(PaddedNumber, FillsWithZerosInFrontOfTheDigits) {
    EXPECT_EQ(paddedNumber(42, 4), "0042");
    EXPECT_EQ(paddedNumber(2026, 4), "2026");
    EXPECT_EQ(paddedNumber(12345, 4), "12345") << "a wider number is never cut";
    EXPECT_EQ(paddedNumber(0, 2), "00");
    EXPECT_EQ(paddedNumber(-7, 2), "-07");
    // The most negative long long has no positive counterpart in long long, yet all 19 of its
    // digits must follow the sign.
    EXPECT_EQ(paddedNumber(std::numeric_limits<long long>::min(), 1), "-9223372036854775808");
}

// A desktop in Germany or France runs the program with a decimal comma in the process locale;
// every number must still be written and read exactly as under "C".
class ForeignLocale : public testing::TestWithParam<const char*> {};

TEST_P(ForeignLocale, NumbersAreWrittenAndReadAsUnderC) {
    const testing_support::ProcessLocale locale(GetParam());
    // A machine without the locale skips the test rather than failing it.
    if (!locale.inForce()) GTEST_SKIP() << "the locale " << GetParam() << " is not installed";
    // Guards that the locale really changes how numbers are written; otherwise the loops below
    // would only repeat the default-locale tests.
    ASSERT_EQ(testing_support::libraryDecimal(), "47,5") << "the locale must be in force";
    // The very tables of the default-locale suites, so both must give identical results.
    for (const PatternCase& c : kPatternCases) {
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
    }
    for (const TextCase& c : kTextCases) {
        EXPECT_EQ(numberText(c.value), c.expected) << c.value;
    }
    for (const ParseCase& c : kParseCases) {
        const auto parsed = parseNumber(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(*parsed, c.value) << '"' << c.text << '"';
        }
    }
    for (double v : {0.1 + 0.2, 1.0 / 3, 12345.678}) {
        // The optional compares equal to v only when it holds a value equal to v, so a failed
        // parse also fails here.
        EXPECT_EQ(parseNumber(numberText(v)), v) << numberText(v);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ForeignLocale,
                         testing::ValuesIn(testing_support::kForeignNumberLocales),
                         [](const testing::TestParamInfo<const char*>& row) {
                             // Test names may hold only letters, digits and underscores, so the
                             // locale name is cut at its first dot: a name like "de_DE.UTF-8"
                             // becomes "de_DE".
                             std::string name = row.param;
                             return name.substr(0, name.find('.'));
                         });

struct KeyCase {
    int code;
    const char* name;
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << "code " << c.code; }
};

class KeyName : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyName, NamesTheKey) {
    EXPECT_EQ(keyName(GetParam().code), GetParam().name);
}

// From the rows: 13, 9 and 32 have word names, both 8 and 127 read DELETE, and 28 to 31 are the
// arrows. Other valid code points give their own UTF-8 text. 0, negatives, a surrogate and codes
// past 0x10FFFF give an empty name. 1200001 to 1200024 are F1 to F24 and 1200101 to 1200109 the
// named keys, while the codes just outside each range and both ends of int are empty.
INSTANTIATE_TEST_SUITE_P(
    Codes, KeyName,
    testing::Values(KeyCase{13, "ENTER"}, KeyCase{9, "TAB"}, KeyCase{32, "SPACE"},
                    KeyCase{8, "DELETE"}, KeyCase{127, "DELETE"}, KeyCase{28, "LEFT"},
                    KeyCase{29, "RIGHT"}, KeyCase{30, "UP"}, KeyCase{31, "DOWN"}, KeyCase{121, "y"},
                    KeyCase{89, "Y"}, KeyCase{49, "1"}, KeyCase{27, "\x1b"},
                    KeyCase{233, "\xc3\xa9"}, KeyCase{0x20AC, "\xe2\x82\xac"}, KeyCase{0, ""},
                    KeyCase{-1, ""}, KeyCase{0xD800, ""}, KeyCase{0x110000, ""},
                    // Keys that type no character, by the codes the preferences file keeps.
                    KeyCase{1200001, "F1"}, KeyCase{1200005, "F5"}, KeyCase{1200012, "F12"},
                    KeyCase{1200024, "F24"}, KeyCase{1200000, ""}, KeyCase{1200025, ""},
                    KeyCase{1200101, "INSERT"}, KeyCase{1200102, "HOME"}, KeyCase{1200103, "END"},
                    KeyCase{1200104, "PAGE UP"}, KeyCase{1200105, "PAGE DOWN"},
                    KeyCase{1200106, "CLEAR"}, KeyCase{1200107, "PAUSE"}, KeyCase{1200108, "PRINT"},
                    KeyCase{1200109, "MENU"}, KeyCase{1200110, ""},
                    // Any 32-bit code a preferences file may hold names safely.
                    KeyCase{std::numeric_limits<int>::min(), ""},
                    KeyCase{std::numeric_limits<int>::min() + 1, ""},
                    KeyCase{std::numeric_limits<int>::max(), ""}));

// No code of a key without a character is a character, so none can stand for a typed key.
TEST(KeyName, KeysWithoutCharacterLieBeyondUnicode) {
    // functionKey(1) and functionKey(kFunctionKeyCount) are the two ends of the function-key
    // range, checked together with each named key. All must lie above 0x10FFFF, the last Unicode
    // code point, so none of them can collide with a typed character.
    for (int code :
         {keycode::functionKey(1), keycode::functionKey(keycode::kFunctionKeyCount),
          keycode::kInsert, keycode::kHome, keycode::kEnd, keycode::kPageUp, keycode::kPageDown,
          keycode::kClear, keycode::kPause, keycode::kPrint, keycode::kMenu}) {
        EXPECT_GT(code, 0x10FFFF);
        EXPECT_EQ(characterOf(code), "") << code;
        EXPECT_FALSE(keyName(code).empty()) << code;
    }
}

struct KeyCodeCase {
    const char* name;
    int code;
    bool namesAKey;
    friend void PrintTo(const KeyCodeCase& c, std::ostream* out) { *out << c.name; }
};

class NamesAKey : public testing::TestWithParam<KeyCodeCase> {};

// A response key read from a file may hold any 32-bit number; only codes a key can send count.
TEST_P(NamesAKey, OnlyCodesAKeyCanSend) {
    // From the table: the Unicode noncharacters (0xFDD0 to 0xFDEF, 0xFFFE, 0x10FFFF) and
    // surrogates are refused, while 0xFDF0 and 0x10FFFD, right beside them, are accepted. Codes
    // for keys without a character count only within their named ranges, so 1200200 is refused.
    EXPECT_EQ(namesAKey(GetParam().code), GetParam().namesAKey);
}

// clang-format off
const KeyCodeCase kKeyCodeCases[] = {
    {.name = "Lowest",             .code = std::numeric_limits<int>::min(), .namesAKey = false},
    {.name = "Highest",            .code = std::numeric_limits<int>::max(), .namesAKey = false},
    {.name = "Zero",               .code = 0,                               .namesAKey = false},
    {.name = "MinusOne",           .code = -1,                              .namesAKey = false},
    {.name = "BeyondTheNamedKeys", .code = 1200200,                         .namesAKey = false},
    {.name = "LastCodePoint",      .code = 0x10FFFF,                        .namesAKey = false},
    {.name = "NoncharacterFFFE",   .code = 0xFFFE,                          .namesAKey = false},
    {.name = "NoncharacterFDD0",   .code = 0xFDD0,                          .namesAKey = false},
    {.name = "Surrogate",          .code = 0xDC00,                          .namesAKey = false},
    {.name = "JustBeyondUnicode",  .code = 0x110000,                        .namesAKey = false},
    {.name = "LetterY",            .code = 'y',                             .namesAKey = true},
    {.name = "Return",             .code = 13,                              .namesAKey = true},
    {.name = "Tab",                .code = 9,                               .namesAKey = true},
    {.name = "Space",              .code = 32,                              .namesAKey = true},
    {.name = "Euro",               .code = 0x20AC,                          .namesAKey = true},
    {.name = "FDEFPlusOne",        .code = 0xFDF0,                          .namesAKey = true},
    {.name = "LastPrivateUse",     .code = 0x10FFFD,                        .namesAKey = true},
    {.name = "F24",                .code = 1200024,                         .namesAKey = true},
    {.name = "Menu",               .code = 1200109,                         .namesAKey = true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Codes, NamesAKey, testing::ValuesIn(kKeyCodeCases),
                         testing_support::CaseName());

// Names cut to a limit keep their start and end in a hash of the whole, so two that begin
// alike stay apart; names within the limit stay as they are.
TEST(CutWithHash, KeepsShortNamesAndTellsLongOnesApart) {
    // A name no longer than the limit comes back unchanged, including one of exactly 12 characters
    // at a limit of 12.
    EXPECT_EQ(cutWithHash("S014", 12, "-"), "S014");
    EXPECT_EQ(cutWithHash("ABCDEFGHIJKL", 12, "-"), "ABCDEFGHIJKL");
    // Worked numbers: with limit 40 and separator "-", the result keeps 31 characters of the name,
    // then the separator, then 8 lowercase hex digits of the 32-bit hash, giving 31 + 1 + 8 = 40.
    const std::string a = cutWithHash(std::string(300, 'A'), 40, "-");
    // b differs from a only in its last character, which the kept start does not include, so only
    // the hash tells the two apart.
    const std::string b = cutWithHash(std::string(299, 'A') + "B", 40, "-");
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(b.size(), 40u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 32), std::string(31, 'A') + "-");
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 32), std::string::npos) << a;
    EXPECT_EQ(a, cutWithHash(std::string(300, 'A'), 40, "-"));  // the same every time
    // With an empty separator the result still comes to exactly the limit.
    EXPECT_EQ(cutWithHash(std::string(70, 'x'), 64, "").size(), 64u);
    // The 32-bit FNV-1a hash of "aaaaaaaaaa".
    EXPECT_EQ(cutWithHash("aaaaaaaaaa", 9, ""), "a11da06df");
}

}  // namespace
}  // namespace korvanel

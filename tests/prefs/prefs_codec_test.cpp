/*
 * Checks the preferences text format in both directions, along with the helpers that turn stored
 * numbers into what the dialogs show. writePrefsText and newPrefsFileText must produce PESTPREFS,
 * eleven tab-separated values and ENDOFFILE. readPrefsText must turn any text back into values, or
 * into nothing when the first field is not exactly PESTPREFS. The reader cases pin down how
 * forgiving it is: fields it cannot find read as zero or false, the terminator and anything after
 * the last value are ignored, and values are passed on without range checks. selectedMethod and
 * the key captions are checked against their own tables.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>

#include "prefs/key_caption.h"
#include "prefs/prefs_codec.h"
#include "support/case_name.h"

namespace korvanel {

// Lets GoogleTest print a PrefsValues in failure messages instead of raw bytes. It lives in
// korvanel so that argument-dependent lookup finds it. The four method flags print with no
// separator, for example 0100.
void PrintTo(const PrefsValues& v, std::ostream* out) {
    *out << "{volumes " << v.voiceVolume << "/" << v.bellVolume << "/" << v.clickVolume << ", keys "
         << v.successKey << "/" << v.failKey << ", all-keys " << v.successAll << "/" << v.failAll
         << ", methods " << v.methodFlags[0] << v.methodFlags[1] << v.methodFlags[2]
         << v.methodFlags[3] << "}";
}

namespace {

// The exact bytes of a new file, written out by hand.
const std::string kNewFile = "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE";

// The arguments follow the file's field order, so each expected row reads like the text it
// matches.
PrefsValues prefs(int voice, int bell, int click, int successKey, int failKey, bool successAll,
                  bool failAll, std::array<bool, 4> methods) {
    PrefsValues v;
    v.voiceVolume = voice;
    v.bellVolume = bell;
    v.clickVolume = click;
    v.successKey = successKey;
    v.failKey = failKey;
    v.successAll = successAll;
    v.failAll = failAll;
    v.methodFlags = methods;
    return v;
}

const PrefsValues kNewFileValues = prefs(0, 100, 100, 121, 110, false, false, {0, 1, 0, 0});
// Every field is zero or false, which is what a file holding only the signature reads as.
const PrefsValues kAllZero{};

// A complete file from its twelve fields after the signature.
std::string fileWith(const std::string& fields2to12) {
    // Takes the eleven values as one tab-joined string and adds the signature in front and the
    // terminator behind.
    return "PESTPREFS\t" + fields2to12 + "\tENDOFFILE";
}

// 49 bytes is the 9-byte signature, plus the eleven values each with its leading tab (2+4+4+4+4
// and six of 2, 30 in all), plus the tab and the 9-byte terminator.
TEST(PrefsWriter, NewFileIsTheExact49Bytes) {
    EXPECT_EQ(newPrefsFileText(), kNewFile);
    EXPECT_EQ(newPrefsFileText().size(), 49u);
    EXPECT_EQ(writePrefsText(newFilePrefs()), kNewFile);
    EXPECT_EQ(newFilePrefs(), kNewFileValues);
}

TEST(PrefsWriter, WritesEveryFieldInOrderWithOneTabBetween) {
    EXPECT_EQ(writePrefsText(prefs(7, 8, 9, 65, 13, true, false, {1, 0, 0, 1})),
              "PESTPREFS\t7\t8\t9\t65\t13\t1\t0\t1\t0\t0\t1\tENDOFFILE");
    // The writer does no range checks: 150, -1, a negative key and INT_MAX are all written as they
    // stand.
    EXPECT_EQ(writePrefsText(prefs(150, -1, 0, -5, INT_MAX, false, true, {0, 0, 0, 0})),
              "PESTPREFS\t150\t-1\t0\t-5\t2147483647\t0\t1\t0\t0\t0\t0\tENDOFFILE");
}

struct FileCase {
    std::string name;
    std::string file;
    std::optional<PrefsValues> expected;  // nothing: not a preferences file, nothing changes
    friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

class PrefsReader : public testing::TestWithParam<FileCase> {};

// The whole file text goes in and optional values come out, so the comparison needs PrefsValues to
// compare field by field.
TEST_P(PrefsReader, ReadsTheFileAsTheOperatorWroteIt) {
    EXPECT_EQ(readPrefsText(GetParam().file), GetParam().expected);
}

// Numbers are cut toward zero (110.9 gives 110) and may have blanks or line breaks around them. A
// flag is set only by the exact text 1, so "1\n", "01", " 1" and "1.0" all read as false. Trailing
// letters make a field 0 (12abc), and so do hex and exponent forms (0x1F, 1e2). Numbers beyond int
// stop at INT_MAX and INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsReader,
    testing::Values(
        FileCase{"NewFile", kNewFile, kNewFileValues},
        FileCase{"OnlySignature", "PESTPREFS", kAllZero},
        FileCase{"SignatureAndOneTab", "PESTPREFS\t", kAllZero},
        FileCase{"WrongSignature", "PESTPREF\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE",
                 std::nullopt},
        FileCase{"SignatureInLowerCase", "pestprefs\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0",
                 std::nullopt},
        FileCase{"SignatureWithTrailingBlank", "PESTPREFS \t0\t100", std::nullopt},
        FileCase{"SignatureFollowedByLineBreak", "PESTPREFS\n\t0\t100", std::nullopt},
        FileCase{"EmptySignature", "\tPESTPREFS\t0\t100\t100\t121\t110", std::nullopt},
        FileCase{"EmptyFile", "", std::nullopt},
        FileCase{"NoTerminator", "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0",
                 kNewFileValues},
        FileCase{"NoTerminatorButLastTab", "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\t",
                 kNewFileValues},
        FileCase{"ExtraTextAfterTerminator", kNewFile + "\tmore\tfields\nand lines",
                 kNewFileValues},
        FileCase{"LineBreakAfterTerminator", kNewFile + "\r\n", kNewFileValues},
        FileCase{"OtherTerminator", "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tEND",
                 kNewFileValues},
        FileCase{"LineBreakBeforeTabUnsetsFlag",
                 fileWith("0\t100\t100\t121\t110\t1\n\t0\t0\t1\t0\t0"),
                 prefs(0, 100, 100, 121, 110, false, false, {0, 1, 0, 0})},
        FileCase{"CarriageReturnBeforeTabUnsetsMethod",
                 fileWith("0\t100\t100\t121\t110\t0\t0\t0\t1\r\n\t0\t0"),
                 prefs(0, 100, 100, 121, 110, false, false, {0, 0, 0, 0})},
        FileCase{"KeyCodeWithDecimals", fileWith("0\t100\t100\t121\t110.9\t0\t0\t0\t1\t0\t0"),
                 kNewFileValues},
        FileCase{"NumbersTruncateTowardZero",
                 fileWith("37.9\t-3.7\t0.2\t-0.5\t89\t0\t0\t0\t1\t0\t0"),
                 prefs(37, -3, 0, 0, 89, false, false, {0, 1, 0, 0})},
        FileCase{"BlanksAndLineBreaksAroundNumbers",
                 fileWith(" 37 \t100\n\t\r\n5\t121\t110\t0\t0\t0\t1\t0\t0"),
                 prefs(37, 100, 5, 121, 110, false, false, {0, 1, 0, 0})},
        FileCase{"MethodsZeroOneOneZero", fileWith("0\t100\t100\t121\t110\t0\t0\t0\t1\t1\t0"),
                 prefs(0, 100, 100, 121, 110, false, false, {0, 1, 1, 0})},
        FileCase{"BothAllKeysFlags", fileWith("0\t100\t100\t121\t110\t1\t1\t0\t1\t0\t0"),
                 prefs(0, 100, 100, 121, 110, true, true, {0, 1, 0, 0})},
        FileCase{"NonNumericTextReadsAsZero", fileWith("abc\t12abc\t0x1F\t1e2\t\t0\t0\t0\t1\t0\t0"),
                 prefs(0, 0, 0, 0, 0, false, false, {0, 1, 0, 0})},
        FileCase{"FlagsOnlyByExactOne", fileWith("0\t100\t100\t121\t110\t01\t 1\ttrue\t2\t1.0\t-1"),
                 prefs(0, 100, 100, 121, 110, false, false, {0, 0, 0, 0})},
        FileCase{"NumbersBeyondIntStopAtItsEnds",
                 fileWith("99999999999\t-99999999999\t100\t121\t110\t0\t0\t0\t1\t0\t0"),
                 prefs(INT_MAX, INT_MIN, 100, 121, 110, false, false, {0, 1, 0, 0})},
        FileCase{"VolumesOutOfRangeHandedOnUnchanged",
                 fileWith("150\t-20\t100\t121\t110\t0\t0\t0\t0\t0\t1"),
                 prefs(150, -20, 100, 121, 110, false, false, {0, 0, 0, 1})},
        FileCase{"ShortFileLeavesTheRestEmpty", "PESTPREFS\t50\t60\t70\t89",
                 prefs(50, 60, 70, 89, 0, false, false, {0, 0, 0, 0})}),
    testing_support::CaseName());

struct MethodCase {
    std::string name;
    std::array<bool, 4> flags;
    int method;
    friend void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }
};

class SelectedMethod : public testing::TestWithParam<MethodCase> {};

// selectedMethod returns the 1-based position of the last true flag, so {1,0,0,1} gives 4 and
// {0,1,1,0} gives 3. It returns kNoMethod only when all four flags are false.
TEST_P(SelectedMethod, LastSetFlagWins) {
    PrefsValues v;
    v.methodFlags = GetParam().flags;
    EXPECT_EQ(selectedMethod(v), GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(Flags, SelectedMethod,
                         testing::Values(MethodCase{"None", {0, 0, 0, 0}, kNoMethod},
                                         MethodCase{"First", {1, 0, 0, 0}, 1},
                                         MethodCase{"Second", {0, 1, 0, 0}, 2},
                                         MethodCase{"SecondAndThird", {0, 1, 1, 0}, 3},
                                         MethodCase{"FirstAndLast", {1, 0, 0, 1}, 4},
                                         MethodCase{"All", {1, 1, 1, 1}, 4}),
                         testing_support::CaseName());

// A caption puts five blanks after "KEY =" and before the key name, or six after Reset Defaults.
// Codes 32 and 13 get the names SPACE and ENTER, while 121 shows as y.
TEST(KeyCaption, FiveBlanksBeforeTheKeyNameSixAfterReset) {
    EXPECT_EQ(keyCaption(121), "KEY =     y");
    EXPECT_EQ(keyCaption(32), "KEY =     SPACE");
    EXPECT_EQ(keyCaption(13), "KEY =     ENTER");
    EXPECT_EQ(resetKeyCaption(121), "KEY =      y");
    EXPECT_EQ(resetKeyCaption(110), "KEY =      n");
}

}  // namespace
}  // namespace korvanel

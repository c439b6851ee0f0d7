/*
 * Checks the rules for the operator's response keys and the table of threshold methods. Each table
 * of cases feeds a parameterized suite, and CaseName names every instance after its row.
 * classifyKey, keyLine, answersShareAKey, sharedKeyMessage and keysRefusal all take a ResponseKeys
 * and read only its two codes and two flags. The remaining tests hold fixedSeedRange,
 * seedsFromMotorThreshold, methodRow and everyMethod to the kMethods rows and to the GuideTables
 * of each method.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/guide_tables.h"
#include "engine/methods.h"
#include "run/response_keys.h"
#include "support/case_name.h"

namespace korvanel {
namespace {

// One row of the classifyKey table. PrintTo prints only the name, so a failing row is reported by
// name and not as a byte dump.
struct KeyCase {
    const char* name;
    bool successall, failall;
    int successkey, failkey;
    int pressed;
    KeyMeaning expected;
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class ClassifyKey : public testing::TestWithParam<KeyCase> {};

// Across the table: without flags only the two keys count, and any other code is ignored.
// successall turns other codes into successes, but the failure key stays a failure and code 0 is
// still ignored. With both flags every row expects ignored. When both answers share one key, it is
// a failure unless failall is set. Letters match in either case.
TEST_P(ClassifyKey, FollowsTheKeysAndFlags) {
    const KeyCase& c = GetParam();
    // ResponseKeys is built in the order success key, fail key, successall, failall. This differs
    // from the field order of KeyCase, so the flags cannot be passed positionally from a row in
    // declaration order.
    const ResponseKeys keys{c.successkey, c.failkey, c.successall, c.failall};
    EXPECT_EQ(classifyKey(c.pressed, keys), c.expected);
}

constexpr auto S = KeyMeaning::success;
constexpr auto F = KeyMeaning::failure;
constexpr auto I = KeyMeaning::ignored;

// clang-format off
const KeyCase kKeyCases[] = {
    {.name = "DefaultSuccess", .successall = false, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = '1', .expected = S},
    {.name = "DefaultFailure", .successall = false, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = '0', .expected = F},
    {.name = "DefaultOther", .successall = false, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = '2', .expected = I},
    {.name = "NoCharacter", .successall = true, .failall = false, .successkey = '1', .failkey = '0',
     .pressed = 0, .expected = I},
    {.name = "SuccessAllFailureKey", .successall = true, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = '0', .expected = F},
    {.name = "SuccessAllOther", .successall = true, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = 'x', .expected = S},
    {.name = "SuccessAllSuccessKey", .successall = true, .failall = false, .successkey = '1',
     .failkey = '0', .pressed = '1', .expected = S},
    {.name = "FailAllSuccessKey", .successall = false, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = '1', .expected = S},
    {.name = "FailAllOther", .successall = false, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = 'q', .expected = F},
    {.name = "FailAllFailureKey", .successall = false, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = '0', .expected = F},
    {.name = "BothFlagsSuccessKey", .successall = true, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = '1', .expected = I},
    {.name = "BothFlagsFailureKey", .successall = true, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = '0', .expected = I},
    {.name = "BothFlagsOther", .successall = true, .failall = true, .successkey = '1',
     .failkey = '0', .pressed = 'x', .expected = I},
    {.name = "SameKeysNoFlags", .successall = false, .failall = false, .successkey = 'y',
     .failkey = 'y', .pressed = 'y', .expected = F},
    {.name = "SameKeysSuccessAll", .successall = true, .failall = false, .successkey = 'y',
     .failkey = 'y', .pressed = 'y', .expected = F},
    {.name = "SameKeysFailAll", .successall = false, .failall = true, .successkey = 'y',
     .failkey = 'y', .pressed = 'y', .expected = S},
    {.name = "CapsLockStillAnswers", .successall = false, .failall = false, .successkey = 'y',
     .failkey = 'n', .pressed = 'Y', .expected = S},
    {.name = "UpperCaseKeyTakesLowerCase", .successall = false, .failall = false, .successkey = 'Y',
     .failkey = 'N', .pressed = 'n', .expected = F},
    {.name = "Return", .successall = false, .failall = false, .successkey = 13, .failkey = 32,
     .pressed = 13, .expected = S},
    {.name = "Space", .successall = false, .failall = false, .successkey = 13, .failkey = 32,
     .pressed = 32, .expected = F},
    {.name = "ArrowCode", .successall = false, .failall = false, .successkey = 28, .failkey = 29,
     .pressed = 29, .expected = F},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ClassifyKey, testing::ValuesIn(kKeyCases),
                         testing_support::CaseName());

// Code 32 is named SPACE and 13 is named ENTER; other codes print as their character, so 49 shows
// as 1. A set "all" flag replaces its own side with ANY. Five spaces separate the two sides.
TEST(KeyLine, NamesTheKeysOrAny) {
    EXPECT_EQ(keyLine({49, 48, false, false}), "Success = 1     Failure = 0");
    EXPECT_EQ(keyLine({32, 13, false, false}), "Success = SPACE     Failure = ENTER");
    EXPECT_EQ(keyLine({121, 110, true, false}), "Success = ANY     Failure = n");
    EXPECT_EQ(keyLine({121, 110, false, true}), "Success = y     Failure = ANY");
}

// One row for answersShareAKey: the keys and whether they count as one key for both answers.
struct SharedKeyCase {
    const char* name;
    ResponseKeys keys;
    bool shared;
    friend void PrintTo(const SharedKeyCase& c, std::ostream* out) { *out << c.name; }
};

class AnswersShareAKey : public testing::TestWithParam<SharedKeyCase> {};

// Only one key for both answers, with no "all other keys" side: every press would be a failure.
TEST_P(AnswersShareAKey, WhenOneKeyWouldMeanBoth) {
    // Equal codes are shared, and so are a letter and its other case, including the Latin-1 pair
    // 0xC9 and 0xE9. Either "all" flag makes the keys unshared even when the codes are equal.
    EXPECT_EQ(answersShareAKey(GetParam().keys), GetParam().shared);
}

// The lowest int is used twice to show that equal codes count as shared even at the bottom of the
// range.
constexpr int kMinCode = std::numeric_limits<int>::min();

// clang-format off
const SharedKeyCase kSharedKeyCases[] = {
    {.name = "SameCode",
     .keys = {.successkey = 121, .failkey = 121, .successall = false, .failall = false},
     .shared = true},
    {.name = "SameLetterOtherCase",
     .keys = {.successkey = 89, .failkey = 121, .successall = false, .failall = false},
     .shared = true},
    {.name = "SameLatinLetterOtherCase",
     .keys = {.successkey = 0xC9, .failkey = 0xE9, .successall = false, .failall = false},
     .shared = true},
    {.name = "SameFunctionKey",
     .keys = {.successkey = 1200005, .failkey = 1200005, .successall = false, .failall = false},
     .shared = true},
    {.name = "LowestCodeTwice",
     .keys = {.successkey = kMinCode, .failkey = kMinCode, .successall = false, .failall = false},
     .shared = true},
    {.name = "Different",
     .keys = {.successkey = 121, .failkey = 110, .successall = false, .failall = false},
     .shared = false},
    {.name = "DigitsAreNoLetters",
     .keys = {.successkey = 49, .failkey = 17, .successall = false, .failall = false},
     .shared = false},
    {.name = "SuccessAnyOtherKey",
     .keys = {.successkey = 121, .failkey = 121, .successall = true, .failall = false},
     .shared = false},
    {.name = "FailureAnyOtherKey",
     .keys = {.successkey = 121, .failkey = 121, .successall = false, .failall = true},
     .shared = false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, AnswersShareAKey, testing::ValuesIn(kSharedKeyCases),
                         testing_support::CaseName());

TEST(AnswersShareAKey, TheMessageNamesTheKeyAndPrefs) {
    // 89 and 121 are the same letter in two cases. The message names it in upper case in
    // parentheses, points to the "no MEP" answer and sends the operator to Prefs.
    const std::string message = sharedKeyMessage({89, 121, false, false});
    EXPECT_NE(message.find("(Y)"), std::string::npos) << message;
    EXPECT_NE(message.find("\"no MEP\""), std::string::npos) << message;
    EXPECT_NE(message.find("Prefs"), std::string::npos) << message;
}

struct NoKeyCase {
    const char* name;
    ResponseKeys keys;
    bool refused;
    // Only a substring is checked. "same key" marks the row refused for sharing rather than for a
    // code no key sends.
    const char* said;  // a part of the message, when refused
    friend void PrintTo(const NoKeyCase& c, std::ostream* out) { *out << c.name; }
};

class KeysRefusal : public testing::TestWithParam<NoKeyCase> {};

// START refuses keys of which one answer could never be given: a code no key sends on a side
// without "all other keys", or one key for both answers.
TEST_P(KeysRefusal, WhenAnAnswerCouldNeverBeGiven) {
    // Codes no key sends, as the rows show: 0, -1, the int extremes, 1200200 and 1114111. Named
    // keys such as 1200005 and 1200024 pass. A side with its "all" flag set may carry such a code,
    // since other keys still give that answer.
    const NoKeyCase& c = GetParam();
    const std::optional<std::string> refusal = keysRefusal(c.keys);
    ASSERT_EQ(refusal.has_value(), c.refused);
    // answerKeyNamesNoKey must be true for every refused row except the shared-key row. This keeps
    // the two kinds of refusal apart.
    EXPECT_EQ(answerKeyNamesNoKey(c.keys), c.refused && std::string(c.said) != "same key");
    // An accepted row has no message to search, so the checks below are skipped.
    if (!refusal) return;
    EXPECT_NE(refusal->find(c.said), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("Prefs"), std::string::npos) << *refusal;
}

// Pairs with kMinCode so that both int extremes are refused, each quoted as "(code N)".
constexpr int kMaxCode = std::numeric_limits<int>::max();

// clang-format off
const NoKeyCase kNoKeyCases[] = {
    {.name = "Default",
     .keys = {.successkey = 49, .failkey = 48, .successall = false, .failall = false},
     .refused = false, .said = ""},
    {.name = "SuccessLowest",
     .keys = {.successkey = kMinCode, .failkey = 110, .successall = false, .failall = false},
     .refused = true, .said = "(code -2147483648)"},
    {.name = "FailureHighest",
     .keys = {.successkey = 121, .failkey = kMaxCode, .successall = false, .failall = false},
     .refused = true, .said = "(code 2147483647)"},
    {.name = "SuccessZero",
     .keys = {.successkey = 0, .failkey = 110, .successall = false, .failall = false},
     .refused = true, .said = "success key in the preferences"},
    {.name = "FailureMinusOne",
     .keys = {.successkey = 121, .failkey = -1, .successall = false, .failall = false},
     .refused = true, .said = "\"no MEP\""},
    {.name = "BeyondTheNamedKeys",
     .keys = {.successkey = 1200200, .failkey = 110, .successall = false, .failall = false},
     .refused = true, .said = "(code 1200200)"},
    {.name = "LastCodePoint",
     .keys = {.successkey = 121, .failkey = 1114111, .successall = false, .failall = false},
     .refused = true, .said = "(code 1114111)"},
    {.name = "BothNoKey",
     .keys = {.successkey = -1, .failkey = -1, .successall = false, .failall = false},
     .refused = true, .said = "failure key in the preferences"},
    {.name = "NoKeyButAnyOtherKey",
     .keys = {.successkey = 0, .failkey = 110, .successall = true, .failall = false},
     .refused = false, .said = ""},
    {.name = "FailureNoKeyWhileSuccessAny",
     .keys = {.successkey = 121, .failkey = 0, .successall = true, .failall = false},
     .refused = true, .said = "(code 0)"},
    {.name = "SharedKey",
     .keys = {.successkey = 121, .failkey = 121, .successall = false, .failall = false},
     .refused = true, .said = "same key"},
    {.name = "FunctionKeys",
     .keys = {.successkey = 1200005, .failkey = 1200024, .successall = false, .failall = false},
     .refused = false, .said = ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, KeysRefusal, testing::ValuesIn(kNoKeyCases),
                         testing_support::CaseName());

// Methods 1 and 2 have fixed seeds, 0 to 100 and 20 to 80. Method 3 has none and takes its seeds
// from a motor threshold. Method 4 asks for that threshold; method 2 and kNoMethod do not.
TEST(Methods, SeedRanges) {
    EXPECT_EQ(fixedSeedRange(1)->lower, 0);
    EXPECT_EQ(fixedSeedRange(1)->upper, 100);
    EXPECT_EQ(fixedSeedRange(2)->lower, 20);
    EXPECT_EQ(fixedSeedRange(2)->upper, 80);
    EXPECT_FALSE(fixedSeedRange(3));
    EXPECT_TRUE(asksForMotorThreshold(4));
    EXPECT_FALSE(asksForMotorThreshold(2));
    EXPECT_FALSE(asksForMotorThreshold(kNoMethod));

    // Method 3 spans the threshold by 15 on each side: 10 gives -5 to 25 with no clamp at zero,
    // and 47.5 gives 32.5 unrounded.
    const SeedRange three = seedsFromMotorThreshold(3, 10);
    EXPECT_EQ(three.lower, -5);
    EXPECT_EQ(three.upper, 25);
    const SeedRange threeHalf = seedsFromMotorThreshold(3, 47.5);
    EXPECT_EQ(threeHalf.lower, 32.5) << "method 3 does not round";
    // Method 4 spans by 9: 47 gives 38 to 56.
    const SeedRange four = seedsFromMotorThreshold(4, 47);
    EXPECT_EQ(four.lower, 38);
    EXPECT_EQ(four.upper, 56);
    // A cancelled threshold prompt falls back to 20 to 80, the same range method 2 fixes.
    EXPECT_EQ(cancelledSeedRange().lower, 20);
    EXPECT_EQ(cancelledSeedRange().upper, 80);
    EXPECT_EQ(methodCaption(2),
              "Threshold estimation in the range from 20% to 80% stimulator output");
}

// Every row of the methods table is a whole method: a caption, a seed rule, stages in order
// that the guide steps follow, guide tables of its own in the engine, and a plot colour no other
// method has. A row added without its tables fails here.
TEST(Methods, EveryRowIsAWholeMethod) {
    const GuideTables tables;
    std::set<std::string> captions;
    std::set<std::string> colours;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.number);
        // methodRow must return the address of the row itself, not a copy.
        EXPECT_EQ(methodRow(method.number), &method);
        // insert reports false for a repeat, so a second method with the same caption or colour
        // fails here.
        EXPECT_TRUE(captions.insert(method.caption).second);
        EXPECT_TRUE(colours.insert(method.plotColour).second);
        EXPECT_EQ(method.plotColour[0], '#');
        EXPECT_EQ(fixedSeedRange(method.number).has_value(),
                  method.seedRule == SeedRule::fixedRange);
        // Stage steps must rise strictly, and the last must lie within the filled steps of the
        // guide tables.
        EXPECT_LT(method.stages[0], method.stages[1]);
        EXPECT_LT(method.stages[1], method.stages[2]);
        EXPECT_LE(method.stages[2], GuideTables::kFilledSteps);
        int lowerFilled = 0;
        int upperFilled = 0;
        // Counts the nonzero entries over steps 1 to kFilledSteps inclusive. The upper table must
        // be filled at every step; the lower one at more than half, using integer halving.
        for (int step = 1; step <= GuideTables::kFilledSteps; ++step) {
            lowerFilled += tables.lre(method.number, step) != 0;
            upperFilled += tables.hre(method.number, step) != 0;
        }
        EXPECT_EQ(upperFilled, GuideTables::kFilledSteps);
        EXPECT_GT(lowerFilled, GuideTables::kFilledSteps / 2);
    }
    // Both ends just outside 1 to kMethodCount give no row.
    EXPECT_EQ(methodRow(kNoMethod), nullptr);
    EXPECT_EQ(methodRow(kMethodCount + 1), nullptr);
    std::vector<int> numbers;
    for (int m = 1; m <= kMethodCount; ++m)
        numbers.push_back(m);
    // everyMethod must list exactly 1 to kMethodCount in ascending order, with no gaps.
    EXPECT_EQ(everyMethod(), numbers);
}

}  // namespace
}  // namespace korvanel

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

struct KeyCase {
    const char* name;
    bool successall, failall;
    int successkey, failkey;
    int pressed;
    KeyMeaning expected;
};

class ClassifyKey : public testing::TestWithParam<KeyCase> {};

TEST_P(ClassifyKey, FollowsTheKeysAndFlags) {
    const KeyCase& c = GetParam();
    const ResponseKeys keys{c.successkey, c.failkey, c.successall, c.failall};
    EXPECT_EQ(classifyKey(c.pressed, keys), c.expected);
}

constexpr auto S = KeyMeaning::success;
constexpr auto F = KeyMeaning::failure;
constexpr auto I = KeyMeaning::ignored;

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyKey,
    testing::Values(KeyCase{"DefaultSuccess", false, false, '1', '0', '1', S},
                    KeyCase{"DefaultFailure", false, false, '1', '0', '0', F},
                    KeyCase{"DefaultOther", false, false, '1', '0', '2', I},
                    KeyCase{"NoCharacter", true, false, '1', '0', 0, I},
                    KeyCase{"SuccessAllFailureKey", true, false, '1', '0', '0', F},
                    KeyCase{"SuccessAllOther", true, false, '1', '0', 'x', S},
                    KeyCase{"SuccessAllSuccessKey", true, false, '1', '0', '1', S},
                    KeyCase{"FailAllSuccessKey", false, true, '1', '0', '1', S},
                    KeyCase{"FailAllOther", false, true, '1', '0', 'q', F},
                    KeyCase{"FailAllFailureKey", false, true, '1', '0', '0', F},
                    KeyCase{"BothFlagsSuccessKey", true, true, '1', '0', '1', I},
                    KeyCase{"BothFlagsFailureKey", true, true, '1', '0', '0', I},
                    KeyCase{"BothFlagsOther", true, true, '1', '0', 'x', I},
                    KeyCase{"SameKeysNoFlags", false, false, 'y', 'y', 'y', F},
                    KeyCase{"SameKeysSuccessAll", true, false, 'y', 'y', 'y', F},
                    KeyCase{"SameKeysFailAll", false, true, 'y', 'y', 'y', S},
                    KeyCase{"CapsLockStillAnswers", false, false, 'y', 'n', 'Y', S},
                    KeyCase{"UpperCaseKeyTakesLowerCase", false, false, 'Y', 'N', 'n', F},
                    KeyCase{"Return", false, false, 13, 32, 13, S},
                    KeyCase{"Space", false, false, 13, 32, 32, F},
                    KeyCase{"ArrowCode", false, false, 28, 29, 29, F}),
    testing_support::CaseName());

TEST(KeyLine, NamesTheKeysOrAny) {
    EXPECT_EQ(keyLine({49, 48, false, false}), "Success = 1     Failure = 0");
    EXPECT_EQ(keyLine({32, 13, false, false}), "Success = SPACE     Failure = ENTER");
    EXPECT_EQ(keyLine({121, 110, true, false}), "Success = ANY     Failure = n");
    EXPECT_EQ(keyLine({121, 110, false, true}), "Success = y     Failure = ANY");
}

struct SharedKeyCase {
    const char* name;
    ResponseKeys keys;
    bool shared;
};

class AnswersShareAKey : public testing::TestWithParam<SharedKeyCase> {};

// Only one key for both answers, with no "all other keys" side: every press would be a failure.
TEST_P(AnswersShareAKey, WhenOneKeyWouldMeanBoth) {
    EXPECT_EQ(answersShareAKey(GetParam().keys), GetParam().shared);
}

constexpr int kMinCode = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Table, AnswersShareAKey,
    testing::Values(SharedKeyCase{"SameCode", {121, 121, false, false}, true},
                    SharedKeyCase{"SameLetterOtherCase", {89, 121, false, false}, true},
                    SharedKeyCase{"SameLatinLetterOtherCase", {0xC9, 0xE9, false, false}, true},
                    SharedKeyCase{"SameFunctionKey", {1200005, 1200005, false, false}, true},
                    SharedKeyCase{"LowestCodeTwice", {kMinCode, kMinCode, false, false}, true},
                    SharedKeyCase{"Different", {121, 110, false, false}, false},
                    SharedKeyCase{"DigitsAreNoLetters", {49, 17, false, false}, false},
                    SharedKeyCase{"SuccessAnyOtherKey", {121, 121, true, false}, false},
                    SharedKeyCase{"FailureAnyOtherKey", {121, 121, false, true}, false}),
    testing_support::CaseName());

TEST(AnswersShareAKey, TheMessageNamesTheKeyAndPrefs) {
    const std::string message = sharedKeyMessage({89, 121, false, false});
    EXPECT_NE(message.find("(Y)"), std::string::npos) << message;
    EXPECT_NE(message.find("\"no MEP\""), std::string::npos) << message;
    EXPECT_NE(message.find("Prefs"), std::string::npos) << message;
}

struct NoKeyCase {
    const char* name;
    ResponseKeys keys;
    bool refused;
    const char* said;  // a part of the message, when refused
};

class KeysRefusal : public testing::TestWithParam<NoKeyCase> {};

// START refuses keys of which one answer could never be given: a code no key sends on a side
// without "all other keys", or one key for both answers.
TEST_P(KeysRefusal, WhenAnAnswerCouldNeverBeGiven) {
    const NoKeyCase& c = GetParam();
    const std::optional<std::string> refusal = keysRefusal(c.keys);
    ASSERT_EQ(refusal.has_value(), c.refused);
    EXPECT_EQ(answerKeyNamesNoKey(c.keys), c.refused && std::string(c.said) != "same key");
    if (!refusal) return;
    EXPECT_NE(refusal->find(c.said), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("Prefs"), std::string::npos) << *refusal;
}

constexpr int kMaxCode = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, KeysRefusal,
    testing::Values(
        NoKeyCase{"Default", {49, 48, false, false}, false, ""},
        NoKeyCase{"SuccessLowest", {kMinCode, 110, false, false}, true, "(code -2147483648)"},
        NoKeyCase{"FailureHighest", {121, kMaxCode, false, false}, true, "(code 2147483647)"},
        NoKeyCase{"SuccessZero", {0, 110, false, false}, true, "success key in the preferences"},
        NoKeyCase{"FailureMinusOne", {121, -1, false, false}, true, "\"no MEP\""},
        NoKeyCase{"BeyondTheNamedKeys", {1200200, 110, false, false}, true, "(code 1200200)"},
        NoKeyCase{"LastCodePoint", {121, 1114111, false, false}, true, "(code 1114111)"},
        NoKeyCase{"BothNoKey", {-1, -1, false, false}, true, "failure key in the preferences"},
        NoKeyCase{"NoKeyButAnyOtherKey", {0, 110, true, false}, false, ""},
        NoKeyCase{"FailureNoKeyWhileSuccessAny", {121, 0, true, false}, true, "(code 0)"},
        NoKeyCase{"SharedKey", {121, 121, false, false}, true, "same key"},
        NoKeyCase{"FunctionKeys", {1200005, 1200024, false, false}, false, ""}),
    testing_support::CaseName());

TEST(Methods, SeedRanges) {
    EXPECT_EQ(fixedSeedRange(1)->lower, 0);
    EXPECT_EQ(fixedSeedRange(1)->upper, 100);
    EXPECT_EQ(fixedSeedRange(2)->lower, 20);
    EXPECT_EQ(fixedSeedRange(2)->upper, 80);
    EXPECT_FALSE(fixedSeedRange(3));
    EXPECT_TRUE(asksForMotorThreshold(4));
    EXPECT_FALSE(asksForMotorThreshold(2));
    EXPECT_FALSE(asksForMotorThreshold(kNoMethod));

    const SeedRange three = seedsFromMotorThreshold(3, 10);
    EXPECT_EQ(three.lower, -5);
    EXPECT_EQ(three.upper, 25);
    const SeedRange threeHalf = seedsFromMotorThreshold(3, 47.5);
    EXPECT_EQ(threeHalf.lower, 32.5) << "method 3 does not round";
    const SeedRange four = seedsFromMotorThreshold(4, 47);
    EXPECT_EQ(four.lower, 38);
    EXPECT_EQ(four.upper, 56);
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
        EXPECT_EQ(methodRow(method.number), &method);
        EXPECT_TRUE(captions.insert(method.caption).second);
        EXPECT_TRUE(colours.insert(method.plotColour).second);
        EXPECT_EQ(method.plotColour[0], '#');
        EXPECT_EQ(fixedSeedRange(method.number).has_value(),
                  method.seedRule == SeedRule::fixedRange);
        EXPECT_LT(method.stages[0], method.stages[1]);
        EXPECT_LT(method.stages[1], method.stages[2]);
        EXPECT_LE(method.stages[2], GuideTables::kFilledSteps);
        int lowerFilled = 0;
        int upperFilled = 0;
        for (int step = 1; step <= GuideTables::kFilledSteps; ++step) {
            lowerFilled += tables.lre(method.number, step) != 0;
            upperFilled += tables.hre(method.number, step) != 0;
        }
        EXPECT_EQ(upperFilled, GuideTables::kFilledSteps);
        EXPECT_GT(lowerFilled, GuideTables::kFilledSteps / 2);
    }
    EXPECT_EQ(methodRow(kNoMethod), nullptr);
    EXPECT_EQ(methodRow(kMethodCount + 1), nullptr);
    std::vector<int> numbers;
    for (int m = 1; m <= kMethodCount; ++m)
        numbers.push_back(m);
    EXPECT_EQ(everyMethod(), numbers);
}

}  // namespace
}  // namespace korvanel

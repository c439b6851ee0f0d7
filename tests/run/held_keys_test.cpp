#include "run/held_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/case_name.h"

namespace korvanel {
namespace {

// Plays a script of key events and returns the answers in order, each answer the key's
// letter. Tokens, separated by blanks: "y+760" key y down at 760 ms, "y-800" key y up at
// 800 ms (time 0: no time stamp), "C" the wait for a repeat ran out, "Fy" y's press was taken
// for something else. After every token `check` sees the token and the answers so far.
template <class Check>
std::string play(const std::string& script, Check check) {
    HeldKeys keys;
    std::string answers;
    std::istringstream tokens(script);
    std::string token;
    while (tokens >> token) {
        HeldKeys::Outcome outcome;
        if (token == "C") {
            outcome = keys.confirm();
        } else if (token[0] == 'F') {
            keys.forget(token[1]);
        } else {
            const int key = token[0];
            const auto time = static_cast<HeldKeys::Time>(std::stoul(token.substr(2)));
            outcome = token[1] == '+' ? keys.press(key, time) : keys.release(key, key, time);
        }
        for (int code : outcome.answers)
            answers += static_cast<char>(code);
        check(token, answers, keys);
    }
    return answers;
}

std::string play(const std::string& script) {
    return play(script, [](const std::string&, const std::string&, const HeldKeys&) {});
}

struct ScriptCase {
    const char* name;
    const char* script;
    const char* answers;
    friend void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }
};

class HeldKeyScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(HeldKeyScripts, GiveTheAnswersOfTheKeysReleased) {
    EXPECT_EQ(play(GetParam().script), GetParam().answers) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HeldKeyScripts,
    testing::Values(
        ScriptCase{"OneTap", "y+100 y-180 C", "y"},
        // X's repeats of a held key: release and press with the same time stamp.
        ScriptCase{"HeldKeyWithUnmarkedRepeats",
                   "y+100 y-760 y+760 y-800 y+800 y-840 y+840 y-2100 C", "y"},
        ScriptCase{"HeldKeyRepeatingPressesOnly", "y+100 y+760 y+800 y+840 y-2100 C", "y"},
        ScriptCase{"QuickDoubleTap", "y+100 y-160 y+230 y-290 C", "yy"},
        ScriptCase{"TwoKeysInQuickSuccession", "y+100 y-150 n+151 n-200 C", "yn"},
        ScriptCase{"TwoKeysOverlapping", "y+100 n+120 y-150 n-160 C", "yn"},
        ScriptCase{"OtherKeyWithTheSameTimeStamp", "y+100 y-200 n+200 n-300 C", "yn"},
        ScriptCase{"HeldKeyThenAnother", "y+100 y-760 y+760 y-900 n+950 n-1000 C", "yn"},
        ScriptCase{"ReleaseWithoutPress", "y-100 C", ""},
        // The wait ran out before the repeat's press came: one answer all the same.
        ScriptCase{"RepeatPressAfterTheWait", "y+100 y-760 C y+760 y-800 y+800 y-2100 C", "y"},
        ScriptCase{"RepeatPressAfterTheWaitThenTap", "y+100 y-760 C y+760 y-2100 C y+2400 y-2450 C",
                   "yy"},
        // Return that pressed START: neither its release nor its repeats answer.
        ScriptCase{"ForgottenKeyHeld", "y+100 Fy y-760 y+760 y-800 y+800 y-2100 C", ""},
        ScriptCase{"ForgottenKeyThenTap", "y+100 Fy y-200 C y+400 y-450 C", "y"},
        ScriptCase{"WithoutTimeStamps", "y+0 y-0 y+0 y-0 n+0 n-0", "yyn"}),
    testing_support::CaseName());

// The answer comes on the release once nothing can pair with it: at the next key event or when
// the wait runs out, never at a press.
TEST(HeldKeys, AnswerWaitsForTheNextEventOrTheEndOfTheWait) {
    struct Seen {
        std::string token;
        std::string answers;
        bool waiting;
    };
    std::vector<Seen> seen;
    play("y+100 y-200 n+300 n-350 C",
         [&seen](const std::string& token, const std::string& answers, const HeldKeys& keys) {
             seen.push_back({token, answers, keys.waiting()});
         });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].answers, "");
    EXPECT_FALSE(seen[0].waiting);
    EXPECT_EQ(seen[1].answers, "") << "a release waits for a repeat's press";
    EXPECT_TRUE(seen[1].waiting);
    EXPECT_EQ(seen[2].answers, "y") << "the next key's press confirms it";
    EXPECT_EQ(seen[3].answers, "y");
    EXPECT_TRUE(seen[3].waiting);
    EXPECT_EQ(seen[4].answers, "yn");
    EXPECT_FALSE(seen[4].waiting);
}

// A press that is the second half of a repeat pair is told apart (Return then presses no
// START); a key pressed again while down is no repeat pair, though it gives no second answer.
TEST(HeldKeys, PressTellsARepeatPair) {
    HeldKeys keys;
    EXPECT_FALSE(keys.press('y', 100).repeat);
    EXPECT_FALSE(keys.press('y', 300).repeat);
    keys.release('y', 'y', 760);
    EXPECT_TRUE(keys.press('y', 760).repeat);
    keys.release('y', 'y', 900);
    EXPECT_EQ(keys.confirm().answers, std::vector<int>{'y'});
    EXPECT_TRUE(keys.press('y', 900).repeat) << "came after the wait";
    keys.release('y', 'y', 950);
    EXPECT_TRUE(keys.confirm().answers.empty()) << "the key had answered";
    EXPECT_FALSE(keys.press('y', 1000).repeat);
}

}  // namespace
}  // namespace korvanel

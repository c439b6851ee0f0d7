#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/prefs_codec.h"

namespace korvanel {
namespace {

// Builds texts from pieces that matter to the reader (tabs, line breaks, the two constant
// fields, numbers of every shape) mixed with arbitrary bytes.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    std::string next() {
        std::string text;
        if (chance(2)) text = "PESTPREFS\t";
        const int pieces = pick(0, 40);
        for (int i = 0; i < pieces; ++i)
            text += piece();
        return text;
    }

private:
    std::string piece() {
        static const std::vector<std::string> kPieces = {"\t",          "\t",
                                                         "\t",          "1",
                                                         "0",           "\n",
                                                         "\r",          "\r\n",
                                                         "110.9",       "-",
                                                         ".",           ",",
                                                         " ",           "PESTPREFS",
                                                         "ENDOFFILE",   "99999999999999999999",
                                                         "-2147483649", "1e308",
                                                         "nan",         "inf",
                                                         "0x1F",        std::string(1, '\0')};
        if (chance(3)) {
            std::string bytes;
            const int count = pick(1, 12);
            for (int i = 0; i < count; ++i)
                bytes += static_cast<char>(pick(0, 255));
            return bytes;
        }
        return kPieces[static_cast<std::size_t>(pick(0, static_cast<int>(kPieces.size()) - 1))];
    }
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
};

bool hasSignature(std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\t'));
    return first == "PESTPREFS";
}

// Thousands of odd texts: the reader never crashes (the test build runs under the sanitizers),
// accepts exactly the texts that begin with the signature field, and whatever it reads is
// written back in the one-line form and reads again as the same values.
TEST(PrefsReaderRandom, AnyBytesReadSafelyAndRoundTrip) {
    TextMaker maker(20240611u);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = maker.next();
        const std::optional<PrefsValues> values = readPrefsText(text);
        ASSERT_EQ(values.has_value(), hasSignature(text)) << "text #" << i;
        if (!values) continue;
        ++accepted;
        const std::string written = writePrefsText(*values);
        ASSERT_EQ(std::count(written.begin(), written.end(), '\t'), 12);
        ASSERT_EQ(written.find_first_of("\r\n"), std::string::npos);
        ASSERT_EQ(readPrefsText(written), values) << "text #" << i;
    }
    // Both branches were really exercised.
    EXPECT_GT(accepted, 2000);
    EXPECT_LT(accepted, 18000);
}

// Whatever the values, the written file is one line of thirteen fields that reads back the same.
TEST(PrefsWriterRandom, AnyValuesWriteOneLineThatReadsBack) {
    std::mt19937 random(7u);
    std::uniform_int_distribution<int> anyInt(INT_MIN, INT_MAX);
    std::bernoulli_distribution coin(0.5);
    for (int i = 0; i < 5000; ++i) {
        PrefsValues v;
        v.voiceVolume = anyInt(random);
        v.bellVolume = anyInt(random);
        v.clickVolume = anyInt(random);
        v.successKey = anyInt(random);
        v.failKey = anyInt(random);
        v.successAll = coin(random);
        v.failAll = coin(random);
        for (bool& flag : v.methodFlags)
            flag = coin(random);
        const std::string written = writePrefsText(v);
        ASSERT_EQ(std::count(written.begin(), written.end(), '\t'), 12);
        ASSERT_EQ(written.find_first_of("\r\n"), std::string::npos);
        ASSERT_TRUE(written.starts_with("PESTPREFS\t"));
        ASSERT_TRUE(written.ends_with("\tENDOFFILE"));
        ASSERT_EQ(readPrefsText(written), v);
    }
}

}  // namespace
}  // namespace korvanel

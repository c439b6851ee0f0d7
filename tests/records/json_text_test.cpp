/*
 * Checks the text Json writes: keys stay in the order they were added, each nesting level indents
 * by two spaces, an empty array or object is bare brackets, booleans are unquoted, every text ends
 * with a newline, and strings escape quotes, backslashes and control characters while leaving
 * UTF-8 as it is.
 */
#include "records/json_text.h"

#include <gtest/gtest.h>

namespace korvanel {
namespace {

TEST(JsonText, NestsObjectsAndArraysInTheOrderGiven) {
    Json inner = Json::object();
    inner.add("b", Json::number(54.64)).add("a", Json::number(37));
    Json json = Json::object();
    json.add("z", Json::string("first")).add("list", Json::array({inner, Json::array()}));
    EXPECT_EQ(json.text(),
              "{\n"
              "  \"z\": \"first\",\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"b\": 54.64,\n"
              "      \"a\": 37\n"
              "    },\n"
              "    []\n"
              "  ]\n"
              "}\n");
}

TEST(JsonText, EscapesWhatAStringCannotHoldAndKeepsUtf8) {
    Json json = Json::object();
    json.add("v", Json::string("a \"b\" \\ c\nd\te\x01 MEP ≥ 50 µV"));
    EXPECT_EQ(json.text(), "{\n  \"v\": \"a \\\"b\\\" \\\\ c\\nd\\te\\u0001 MEP ≥ 50 µV\"\n}\n");
}

TEST(JsonText, AnEmptyObjectIsBraces) {
    EXPECT_EQ(Json::object().text(), "{}\n");
}

TEST(JsonText, TruthIsWrittenBare) {
    Json object = Json::object();
    object.add("yes", Json::boolean(true)).add("no", Json::boolean(false));
    EXPECT_EQ(object.text(), "{\n  \"yes\": true,\n  \"no\": false\n}\n");
}

}  // namespace
}  // namespace korvanel

// The lenient JSON reader: one table of texts and what they parse to, plus the
// cases a table row cannot show (nesting depth, ranges cut from a buffer,
// repeated keys).
#include "devices/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Parsed {
    bool ok;
    JsonValue value;
    std::string rest;  // the bytes after the cursor
};

Parsed parse(const std::string& text) {
    Parsed p;
    JsonReader reader{text.data(), text.data() + text.size()};
    p.ok = reader.parseValue(p.value, 0);
    p.rest.assign(reader.cursor, text.data() + text.size());
    return p;
}

std::string nested(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct Case {
    const char* input;
    bool ok;
    JsonType type;
    double number;     // checked for Null, Bool and Number
    const char* text;  // checked for String
    size_t children;   // items or members, checked for Array and Object
    const char* rest;  // checked on success
};

constexpr JsonType N = JsonType::Null, B = JsonType::Bool, D = JsonType::Number, S = JsonType::String,
                   A = JsonType::Array, O = JsonType::Object;

const Case kCases[] = {
    // Containers, empty and with white space inside.
    {"[]", true, A, 0, "", 0, ""},
    {"{}", true, O, 0, "", 0, ""},
    {"[ ]", true, A, 0, "", 0, ""},
    {"{ \n }", true, O, 0, "", 0, ""},
    {" \t\r\n[1, \"a\" ,{}]", true, A, 0, "", 3, ""},
    {"{\"a\":1,\"b\":[2]}", true, O, 0, "", 2, ""},
    {"[1 2]", false, A, 0, "", 0, ""},
    {"[1,]", false, A, 0, "", 0, ""},
    {"[1", false, A, 0, "", 0, ""},
    {"[", false, A, 0, "", 0, ""},
    {"{\"a\":1 \"b\":2}", false, O, 0, "", 0, ""},
    {"{\"a\":1", false, O, 0, "", 0, ""},
    {"{\"a\" 1}", false, O, 0, "", 0, ""},
    {"{\"a\":}", false, O, 0, "", 0, ""},
    {"{a:1}", false, O, 0, "", 0, ""},
    {"{\"a\":1,}", false, O, 0, "", 0, ""},
    // Strings: only \t, \n and \u are decoded; any other escaped byte stands for itself.
    {"\"a\\u0041b\"", true, S, 0, "a?b", 0, ""},
    {"\"\\\"\"", true, S, 0, "\"", 0, ""},
    {"\"\\\\\"", true, S, 0, "\\", 0, ""},
    {"\"\\/\"", true, S, 0, "/", 0, ""},
    {"\"\\r\\b\\f\"", true, S, 0, "rbf", 0, ""},
    {"\"\\t\\n\"", true, S, 0, "\t\n", 0, ""},
    {"\"caf\xC3\xA9\"", true, S, 0, "caf\xC3\xA9", 0, ""},
    {"\"\\\\?\\HID#VID_1B1C\"", true, S, 0, "\\?HID#VID_1B1C", 0, ""},
    {"\"\\u00\"", false, S, 0, "", 0, ""},  // the four skipped bytes swallow the closing quote
    {"\"\\u12", false, S, 0, "", 0, ""},
    {"\"abc", false, S, 0, "", 0, ""},
    {"\"abc\\", false, S, 0, "", 0, ""},
    {"\"x\" trailing", true, S, 0, "x", 0, " trailing"},
    // Words are judged by their first letter.
    {"null", true, N, 0, "", 0, ""},
    {"nul", true, N, 0, "", 0, ""},
    {"tru", true, B, 1, "", 0, ""},
    {"true,", true, B, 1, "", 0, ","},
    {"fals", true, B, 0, "", 0, ""},
    {"nonsense", true, N, 0, "", 0, ""},
    // Numbers follow strtod.
    {"42", true, D, 42, "", 0, ""},
    {"1e3", true, D, 1000, "", 0, ""},
    {"-0.5x", true, D, -0.5, "", 0, "x"},
    {"-", false, N, 0, "", 0, ""},
    {"", false, N, 0, "", 0, ""},
    {"   ", false, N, 0, "", 0, ""},
    {"}", false, N, 0, "", 0, ""},
};

TEST(JsonReaderTest, ParsesTheTableOfTexts) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("input: ") + c.input);
        const Parsed p = parse(c.input);
        ASSERT_EQ(p.ok, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.value.type, c.type);
        EXPECT_EQ(p.rest, c.rest);
        switch (c.type) {
            case S: EXPECT_EQ(p.value.text, c.text); break;
            case A: EXPECT_EQ(p.value.items.size(), c.children); break;
            case O: EXPECT_EQ(p.value.members.size(), c.children); break;
            default: EXPECT_EQ(p.value.number, c.number); break;
        }
    }
}

TEST(JsonReaderTest, NestingStopsAtThirtyThreeLevels) {
    EXPECT_TRUE(parse(nested(33, "")).ok);
    EXPECT_FALSE(parse(nested(33, "0")).ok);
    EXPECT_FALSE(parse(nested(34, "")).ok);
    EXPECT_TRUE(parse(nested(32, "0")).ok);
    // Objects count the same way.
    std::string objects;
    for (int k = 0; k < 33; ++k) objects += "{\"a\":";
    EXPECT_FALSE(parse(objects + "0" + std::string(33, '}')).ok);
}

TEST(JsonReaderTest, NeverReadsPastTheEndOfItsRange) {
    // A range cut from a longer buffer: the digits after the end must not count.
    const std::string buffer = "[12345]";
    JsonReader reader{buffer.data() + 1, buffer.data() + 3};
    JsonValue value;
    ASSERT_TRUE(reader.parseValue(value, 0));
    EXPECT_EQ(value.number, 12);
    EXPECT_EQ(reader.cursor, buffer.data() + 3);

    const std::string words = "trueness";
    JsonReader wordReader{words.data(), words.data() + 2};
    ASSERT_TRUE(wordReader.parseValue(value, 0));
    EXPECT_EQ(wordReader.cursor, words.data() + 2);
}

TEST(JsonReaderTest, NumbersOutOfRangeStayDoubles) {
    const Parsed huge = parse("[1e999,-1e999]");
    ASSERT_TRUE(huge.ok);
    EXPECT_TRUE(std::isinf(huge.value.items.at(0).number));
    EXPECT_LT(huge.value.items.at(1).number, 0);
}

TEST(JsonReaderTest, RepeatedKeysParseIntoTheMemberAlreadyThere) {
    const Parsed p = parse("{\"a\":\"x\",\"b\":{\"c\":1},\"a\":\"y\",\"b\":5}");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.value.find("a")->text, "xy");
    const JsonValue* b = p.value.find("b");
    EXPECT_EQ(b->type, JsonType::Number);
    EXPECT_NE(b->find("c"), nullptr);  // not cleared
}

TEST(JsonReaderTest, FindLooksOnlyAtObjectMembers) {
    const Parsed object = parse("{\"devices\":[1,2],\"device\":\"x\"}");
    ASSERT_TRUE(object.ok);
    ASSERT_NE(object.value.find("devices"), nullptr);
    EXPECT_EQ(object.value.find("devices")->items.size(), 2u);
    EXPECT_EQ(object.value.find("dev"), nullptr);
    const Parsed array = parse("[{\"devices\":1}]");
    ASSERT_TRUE(array.ok);
    EXPECT_EQ(array.value.find("devices"), nullptr);
}

TEST(JsonReaderTest, FailedParseKeepsWhatWasFilledIn) {
    const Parsed p = parse("{\"devices\":[{\"id\":1},{\"id\":2}],\"name\":\"cut");
    EXPECT_FALSE(p.ok);
    ASSERT_NE(p.value.find("devices"), nullptr);
    EXPECT_EQ(p.value.find("devices")->items.size(), 2u);
}

}  // namespace

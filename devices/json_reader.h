#pragma once
// A small, lenient JSON reader for the output of the HeadsetControl program.
// It keeps strings as UTF-8 bytes, decodes only the escapes that output needs,
// bounds the nesting depth, and accepts some texts strict JSON rejects: words
// are judged by their first letter and numbers follow strtod.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class JsonType : int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

// A tree node; it owns its children. Construction gives a Null node and
// destruction frees the whole subtree.
struct JsonValue {
    JsonType type = JsonType::Null;
    double number = 0.0;  // 1.0 for true, 0.0 for false and null
    std::string text;     // UTF-8 as received, escapes decoded
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;  // byte-wise key order

    // The member's value, or null when there is none (also on non-objects).
    const JsonValue* find(const char* key) const;
};

// A cursor over the byte range [cursor, end); reading never goes past end.
struct JsonReader {
    const char* cursor;
    const char* end;

    // Nesting deeper than this fails, so hostile output cannot exhaust the stack.
    static constexpr int32_t kMaxDepth = 33;

    // One value at the cursor (after white space), leaving the cursor after
    // it; text after the value is not examined. The caller starts at depth 0.
    // On failure the value keeps what was filled in so far.
    bool parseValue(JsonValue& value, int32_t depth);
    // The cursor stands on the opening quote; the decoded bytes are appended.
    bool parseString(std::string& text);
    void skipWhitespace();
};

#include "devices/json_reader.h"

#include <cstdlib>

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// strtod skips this white space before a number.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Every byte strtod could take after the white space: signs, digits, the
// point, exponents, hexadecimal floats, "inf", "infinity" and "nan(chars)".
bool mayBelongToNumber(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '_' ||
           c == '(' || c == ')';
}

}  // namespace

const JsonValue* JsonValue::find(const char* key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

void JsonReader::skipWhitespace() {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')) ++cursor;
}

bool JsonReader::parseString(std::string& text) {
    ++cursor;
    while (cursor < end) {
        const char c = *cursor++;
        if (c == '"') return true;
        if (c != '\\' || cursor == end) {
            text += c;
            continue;
        }
        const char escaped = *cursor++;
        if (escaped == 't') {
            text += '\t';
        } else if (escaped == 'n') {
            text += '\n';
        } else if (escaped == 'u') {
            // Non-ASCII names are not worth decoding here; one mark stands for the unit.
            text += '?';
            cursor += end - cursor < 4 ? end - cursor : 4;
        } else {
            text += escaped;
        }
    }
    return false;
}

bool JsonReader::parseValue(JsonValue& value, int32_t depth) {
    if (depth >= kMaxDepth) return false;
    skipWhitespace();
    if (cursor == end) return false;

    switch (*cursor) {
        case '"':
            value.type = JsonType::String;
            return parseString(value.text);

        case '[':
            value.type = JsonType::Array;
            ++cursor;
            skipWhitespace();
            if (cursor < end && *cursor == ']') {
                ++cursor;
                return true;
            }
            for (;;) {
                value.items.emplace_back();
                if (!parseValue(value.items.back(), depth + 1)) return false;
                skipWhitespace();
                if (cursor == end) return false;
                if (*cursor != ',') break;
                ++cursor;
            }
            if (*cursor != ']') return false;
            ++cursor;
            return true;

        case '{':
            value.type = JsonType::Object;
            ++cursor;
            skipWhitespace();
            if (cursor < end && *cursor == '}') {
                ++cursor;
                return true;
            }
            for (;;) {
                skipWhitespace();
                if (cursor == end || *cursor != '"') return false;
                std::string key;
                if (!parseString(key)) return false;
                skipWhitespace();
                if (cursor == end || *cursor++ != ':') return false;
                // A repeated key parses into the member already there, uncleared.
                if (!parseValue(value.members[key], depth + 1)) return false;
                skipWhitespace();
                if (cursor == end) return false;
                const char next = *cursor++;
                if (next == '}') return true;
                if (next != ',') return false;
            }

        case 'f':
        case 'n':
        case 't':
            value.type = *cursor == 'n' ? JsonType::Null : JsonType::Bool;
            value.number = *cursor == 't' ? 1.0 : 0.0;
            while (cursor < end && isAsciiLetter(*cursor)) ++cursor;
            return true;

        default: {
            // strtod knows no end of range: it reads from a terminated copy of
            // the bytes that could form a number, so the result and the length
            // consumed are the same and nothing past end is touched.
            const char* stop = cursor;
            while (stop < end && isCSpace(*stop)) ++stop;
            while (stop < end && mayBelongToNumber(*stop)) ++stop;
            const std::string candidate(cursor, stop);
            char* after = nullptr;
            const double number = std::strtod(candidate.c_str(), &after);
            if (after == candidate.c_str()) return false;
            value.type = JsonType::Number;
            value.number = number;
            cursor += after - candidate.c_str();
            return true;
        }
    }
}

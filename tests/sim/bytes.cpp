/*
 * Text and check-byte helpers for tests. hex parses spaced hex text, toHex prints bytes back in
 * that spaced upper-case form, report passes a parsed prefix through fitToLength with the wanted
 * length, and xorOf folds a byte range with XOR.
 */
#include "tests/sim/bytes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

Bytes hex(std::string_view text) {
    Bytes out;
    size_t i = 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    while (i < text.size()) {
        char c = text[i];
        // Newlines and tabs count as separators too, so multi-line text parses.
        if (c == ' ' || c == ',' || c == ':' || c == '\n' || c == '\t') {
            ++i;
            continue;
        }
        // A 0x prefix is skipped wherever a pair could start, so "0x02" reads as 02.
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            i += 2;
            continue;
        }
        // Digits must come in pairs. An odd leftover digit or any other character, as in "A" or
        // "0G", throws invalid_argument quoting the whole text.
        if (i + 1 >= text.size() || digit(text[i]) < 0 || digit(text[i + 1]) < 0)
            throw std::invalid_argument("bad hex text: " + std::string(text));
        out.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
        i += 2;
    }
    return out;
}

std::string toHex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // buf holds a space, two digits and the terminating null.
        std::snprintf(buf, sizeof(buf), i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

Bytes report(size_t length, std::string_view prefixHex) { return fitToLength(hex(prefixHex), length); }

uint8_t xorOf(const Bytes& bytes, size_t first, size_t last) {
    uint8_t x = 0;
    // The range is clipped to the size; an empty or out-of-range range gives 0.
    for (size_t i = first; i < last && i < bytes.size(); ++i) x ^= bytes[i];
    return x;
}

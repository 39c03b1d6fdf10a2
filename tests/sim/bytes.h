#pragma once
// Byte helpers for tests: reports written as hex text.
#include "devices/hid_device.h"

#include <string>
#include <string_view>

// "00 A1 0x02,ff" -> {0x00, 0xA1, 0x02, 0xFF}. Separators: space, comma, colon.
Bytes hex(std::string_view text);

// {0x00, 0xA1} -> "00 A1".
std::string toHex(const Bytes& bytes);

// A report of exactly length bytes: the given prefix, then zeros.
Bytes report(size_t length, std::string_view prefixHex);

// The XOR of bytes[first, last): the check byte of many vendor frames.
uint8_t xorOf(const Bytes& bytes, size_t first, size_t last);

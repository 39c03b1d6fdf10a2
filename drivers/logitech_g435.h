#pragma once
// Logitech G435 dongle: 64-byte command packets with a CRC-16, the battery
// query framed inside as a "PA" request. Pure pieces, apart from the I/O.
#include "devices/hid_device.h"

#include <cstdint>

inline constexpr size_t kG435PacketLength = 64;

// {command, length, CRC-16/XMODEM little-endian, 60-byte payload}; a longer
// payload is cut, the length byte keeps its full length modulo 256.
Bytes buildG435Packet(uint8_t command, const Bytes& payload);
// "P" "A" a seq b payload, then seq advances through 1..127.
Bytes buildPaRequest(uint8_t& seq, uint8_t a, uint8_t b, const Bytes& payload);
// The first 00 07 00 06 xx 00 lo hi in reply whose value is 2500..4500 mV; -1: none.
int32_t findG435Millivolts(const Bytes& reply);
// Percent on the headset's own curve, rounded to nearest between points.
int32_t g435PercentFromMillivolts(int32_t millivolts);

#pragma once
// Decoding shared by the mice that take the Sum55 frame as a feature report
// and answer with input reports of id 0x09 (drivers/sum55_feature_mice.cpp).
#include "devices/hid_device.h"

#include <cstdint>

// A level found in a Redragon or Fantech report.
struct RedragonLevel {
    int32_t level = -1;  // 1..100 once found
    bool charging = false;
    bool checksumOk = false;  // the first 17 bytes sum to 0x55
};

// Looks for a level (1..100) and a charging flag (0 or 1) at the places these
// firmwares put them: bytes 5/6 or 4/5 of a report starting 0x04, bytes 6/7
// of one whose byte 1 is 0x04. False when none fits.
bool parseRedragonReport(const Bytes& report, RedragonLevel& out);

// The XM2we exchange: the frame as a feature report on the command
// collection, the answer within 400 ms on the reply collection: id 0x09, the
// command, three zeros, a payload length of 1..10 in byte 5, a valid sum.
// payload holds the bytes from offset 6 on.
bool endgameTransact(HidDevice& command, HidDevice& reply, uint8_t commandByte, Bytes& payload);

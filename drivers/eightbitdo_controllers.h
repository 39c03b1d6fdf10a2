#pragma once
// 8BitDo controllers: the vendor commands of their receivers and
// controllers, and the models that only report through game-pad reports.
#include "devices/hid_device.h"

#include <cstdint>
#include <string>

struct EightBitDoModelRow {
    uint16_t pid;
    const wchar_t* name;
    bool readFeature6First;  // the controller sends its battery only after feature report 6 was read
};

// Flush, write the command, then wait up to 300 ms for its reply: true with
// the reply (19 bytes or more, with this reply key) in reply.
bool eightBitDoTransact(HidDevice& device, const Bytes& request, uint8_t replyKey, Bytes& reply);

// The table's name for the pid, else one made from the product string.
std::wstring eightBitDoModelName(const HidInterfaceInfo& info);

// The last level (1..100) an Ultimate 2 reported, -1 before any: the cable
// connection reports none, so it shows this one. Scanning thread only.
extern int32_t lastUltimate2Level;
// Forgets it, as at start-up (for tests).
void resetEightBitDoState();

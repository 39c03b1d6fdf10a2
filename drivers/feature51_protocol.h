#pragma once
// The Feature51 frame: a family of 2.4 GHz mice and receivers with a vendor
// collection on usage page 0x008C takes a command as feature report 0x51 and
// gives its answer back in the same report. Command 0x06 answers with the
// link, the answering device's ids, a status byte, the level and the
// charging flag; command 0x03 says which device is present. How the answer
// is waited for differs per driver; the frame is the same.
#include "devices/hid_device.h"

#include <cstdint>
#include <optional>

constexpr uint8_t kFeature51ReportId = 0x51;
constexpr uint8_t kFeature51DeviceQuery = 0x03;
constexpr uint8_t kFeature51BatteryQuery = 0x06;
constexpr uint16_t kFeature51UsagePage = 0x008C;

// 0x51 and the command, zero-padded to length bytes.
Bytes feature51Request(uint8_t command, size_t length = 2);

// Whether reply is the answer to command: the report id, the command echoed,
// and more than 11 bytes (every field up to the level).
bool isFeature51Answer(const Bytes& reply, uint8_t command);

// The fields of an answer to command 0x06.
struct Feature51Battery {
    uint8_t link = 0;  // 1: the device answers through its receiver
    uint16_t vid = 0, pid = 0;
    uint8_t status = 0;
    uint8_t level = 0;
    uint8_t charging = 0;
};

// Nothing unless reply answers command 0x06 and holds the charging byte.
std::optional<Feature51Battery> decodeFeature51Battery(const Bytes& reply);

#pragma once
// Simulated game controllers that put their battery into the input reports
// they stream unasked: Sony DualShock 4 and DualSense, Nintendo's Switch Pro
// Controller and Valve's Steam controllers. Each streams at its own pace on
// the virtual clock for as long as it is plugged in; change the public state
// between scans and the next reports carry it.
//
//   SimPlayStationPad pad(bus, 0x0CE6, SimPadLink::Bluetooth);
//   pad.battery = 0x23;  // charging, full
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>
#include <string>

enum class SimPadLink { Cable, Bluetooth, Adapter };

// A DualShock 4 (0x05C4, 0x09CC), its wireless adapter (0x0BA0) or a
// DualSense (0x0CE6, 0x0DF2). Over Bluetooth the pad sends its reduced report
// 0x01 until feature report 5 has been read, then its full report.
class SimPlayStationPad {
public:
    SimPlayStationPad(SimBus& bus, uint16_t pid, SimPadLink link, int instance = 0);
    uint8_t battery = 0x1B;    // the battery byte: status in the high nibble, level in the low one
    bool padPaired = true;     // adapter: false sets its "no controller" bit
    bool fullReports = false;  // Bluetooth: set by reading feature report 5
    SimCollection& collection;
    static constexpr uint64_t kPeriodMs = 4;

private:
    Bytes nextReport() const;
    uint16_t pid_;
    SimPadLink link_;
};

// A Switch Pro Controller on its cable, streaming its full report 0x30.
class SimSwitchProPad {
public:
    explicit SimSwitchProPad(SimBus& bus, int instance = 0);
    uint8_t battery = 0x8E;  // byte 2: level in bits 5-7, charging in bit 4
    SimCollection& collection;
    static constexpr uint64_t kPeriodMs = 15;
};

// How a Steam controller paces its stream: state frames every stateEveryMs,
// and its battery frame once a second, the first one batteryFirstMs after it
// is plugged in (or paired).
struct SimSteamPace {
    uint64_t stateEveryMs = 50;
    uint64_t batteryFirstMs = 420;
};

// A Steam controller's vendor collection: on its cable (0x1302), over
// Bluetooth (0x1303), or one slot of a wireless adapter (0x1142, 0x1304,
// 0x1305). A slot without a controller sends nothing. Like every HID
// collection, each open handle keeps the last 32 reports it has not read.
class SimSteamController {
public:
    SimSteamController(SimBus& bus, uint16_t pid, int slot = 1, bool idle = false, int instance = 0,
                       SimSteamPace pace = {});
    uint8_t level = 80;
    bool charging = false;
    SimCollection& collection;
    static constexpr uint64_t kBatteryPeriodMs = 1000;

    // The adapter is pulled out as soon as a host has opened this slot: the
    // open works, the reads on it fail.
    void pulledOutOnceOpened();
    // When a host first opened the slot to read it; nothing when none did.
    std::optional<uint64_t> firstReadOpen() const;

private:
    Bytes batteryFrame() const;
    uint16_t pid_;
};

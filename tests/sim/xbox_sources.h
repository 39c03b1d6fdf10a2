#pragma once
// The two sources of the Xbox controller driver, simulated from the
// controllers' side: Windows.Gaming.Input's raw game controllers (reached
// through Windows Runtime activation) and XInput's four user slots (reached
// through the XInput loader).
//
// Without a SimXboxSources, the bus answers as a machine without either:
// activation fails with REGDB_E_CLASSNOTREG, and the XInput library loads but
// no slot is connected.
//
//   SimXboxSources xbox(bus);
//   xbox.controllers.push_back({.vid = 0x045E, .pid = 0x0B13, .remaining = 2300, .full = 2600, .status = 3});
//   xbox.slots[1] = {.connected = true, .pad = {BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_LOW}};
#include "tests/sim/sim_bus.h"

#include <xinput.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

struct SimRawController {
    uint16_t vid = 0x045E;
    uint16_t pid = 0x0B13;
    std::wstring displayName;  // empty: get_DisplayName gives an empty string
    std::optional<int32_t> remaining;  // absent: a null nullable
    std::optional<int32_t> full;
    int32_t status = 2;  // BatteryStatus: 0 not present, 1 discharging, 2 idle, 3 charging
    bool getAtFails = false;
    bool batteryReportFails = false;  // TryGetBatteryReport fails
    bool displayNameFails = false;
};

struct SimXInputSlot {
    bool connected = false;
    std::optional<XINPUT_BATTERY_INFORMATION> pad;      // absent: the call fails
    std::optional<XINPUT_BATTERY_INFORMATION> headset;  // absent: the call fails
};

class SimXboxSources {
public:
    explicit SimXboxSources(SimBus& bus);
    ~SimXboxSources();
    SimXboxSources(const SimXboxSources&) = delete;
    SimXboxSources& operator=(const SimXboxSources&) = delete;

    // Windows.Gaming.Input.
    bool classRegistered = true;
    bool listFails = false;
    std::vector<SimRawController> controllers;
    int activations = 0;  // activation factory requests for the raw-controller class

    // XInput: which libraries load (by file name) and the four slots.
    std::vector<std::wstring> libraries = {L"xinput1_4.dll"};
    std::array<SimXInputSlot, 4> slots{};
    int libraryLoads = 0;

    // Windows Runtime objects handed out and not yet released (the factory,
    // which the driver keeps for the process, not counted).
    static int liveObjects();

private:
    SimBus& bus_;
};

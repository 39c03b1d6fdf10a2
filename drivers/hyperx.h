#pragma once
// HyperX headsets and the Pulsefire Haste 2 mouse (VIDs 03F0 and 0951): one
// table of model rows, each a vendor, its product ids, a matcher that picks
// the collection and a query that opens it and speaks the model's protocol.
// Adding a model is adding a row. The rows, matchers and queries are visible
// here so tests can check them one by one.
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <cstdint>
#include <string>
#include <vector>

struct HyperXModelRow {
    uint16_t vid;
    std::vector<uint16_t> pids;  // tried in this order
    bool (*matcher)(const HidInterfaceInfo& info);
    // Opens the collection itself; true when it produced a reading.
    bool (*query)(const HidInterfaceInfo& info, DeviceReading& reading);
};

// Built before wWinMain by a static initialiser; read only by scans.
std::vector<HyperXModelRow> initHyperXModelTable();
extern const std::vector<HyperXModelRow> HyperXModelTable;

// key "hyperx:PPPP", the name, a headset on its receiver.
DeviceReading makeHyperXReading(uint16_t pid, const std::wstring& name);

bool hyperXMatchIo62(const HidInterfaceInfo& info);
bool hyperXMatchVendorIo62(const HidInterfaceInfo& info);
bool hyperXMatchIo64(const HidInterfaceInfo& info);
bool hyperXMatchPageFF90(const HidInterfaceInfo& info);
bool hyperXMatchOut62(const HidInterfaceInfo& info);
bool hyperXMatchVendorOut3(const HidInterfaceInfo& info);
bool hyperXMatchPageFF13(const HidInterfaceInfo& info);
bool hyperXMatchVendorOut2In8(const HidInterfaceInfo& info);
bool hyperXMatchFeature32(const HidInterfaceInfo& info);

bool queryHyperXCloudIII(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudIIIS(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudII(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudII1718(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudAlpha(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudAlpha2(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXPulsefireHaste2(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudFlight(const HidInterfaceInfo& info, DeviceReading& reading);
bool queryHyperXCloudStingerCore(const HidInterfaceInfo& info, DeviceReading& reading);

// --- Pure decoding -------------------------------------------------------------

struct HyperXLevel {
    int32_t percent = -1;
    bool charging = false;
};

// The Cloud Flight's battery from its millivolts.
HyperXLevel hyperXCloudFlightLevel(int32_t millivolts);

// The Stinger Core's battery from the state byte and millivolts of its
// battery reply; percent -1 for states that carry no level.
HyperXLevel hyperXStingerLevel(uint8_t state, int32_t millivolts);

// Stinger feature replies: not busy, and the battery answer proper.
bool hyperXStingerNotBusy(const Bytes& reply);
bool hyperXStingerBatteryReady(const Bytes& reply);

// --- State kept across scans ----------------------------------------------------

// Since when the Pulsefire Haste 2 counts as connected (0 while it is not),
// and whether one was queried before in this process. One pair for every such
// mouse; scanning thread only.
struct HyperXDriverState {
    uint64_t hasteFirstSeenTick = 0;
    bool hasteSeenBefore = false;
};
HyperXDriverState& hyperXDriverState();
// Tests only.
void resetHyperXDriverState();

#pragma once
// SteelSeries headsets and mice (VID 1038). The Arctis Nova Elite base
// station has a driver of its own (steelseries_nova_elite.cpp); every other
// model is a row of the model table: product ids, a matcher that picks the
// collection and a query that speaks the model family's protocol on the
// device the runner opened. Adding a model is adding a row.
#include "devices/deadline.h"
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SteelSeriesModelRow {
    std::vector<uint16_t> pids;
    bool (*matcher)(const HidInterfaceInfo& info);
    // Asks the opened device; true when it produced a reading.
    bool (*query)(HidDevice& device, uint16_t pid, DeviceReading& reading);
};

// Built before wWinMain by a static initialiser; read only by scans.
std::vector<SteelSeriesModelRow> initSteelSeriesModelTable();
extern const std::vector<SteelSeriesModelRow> SteelSeriesModelTable;

bool steelSeriesMatchPageFF43(const HidInterfaceInfo& info);
bool steelSeriesMatchPageFFC0(const HidInterfaceInfo& info);
bool steelSeriesMatchInterface0(const HidInterfaceInfo& info);
bool steelSeriesMatchInterface2(const HidInterfaceInfo& info);
bool steelSeriesMatchInterface3(const HidInterfaceInfo& info);
bool steelSeriesMatchInterface4(const HidInterfaceInfo& info);

// key "steelseries:PPPP" and the name; a headset on its receiver, a mouse on
// its cable or receiver.
DeviceReading makeSteelSeriesHeadsetReading(uint16_t pid, const std::wstring& name);
DeviceReading makeSteelSeriesMouseReading(uint16_t pid, const std::wstring& name, bool wired);

bool pidInList(uint16_t pid, std::span<const uint16_t> list);

// Exchanges "00 cmd AA", then "cmd AA" when that brings no reply.
bool steelSeriesRequestAA(HidDevice& device, uint8_t cmd, Bytes& reply);

bool querySteelSeriesArctis1(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesArctisPro7(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesArctis9(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesArctisProWireless(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesNovaPro(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesArctisNova(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesAerox(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesRival(HidDevice& device, uint16_t pid, DeviceReading& reading);
bool querySteelSeriesRivalPro(HidDevice& device, uint16_t pid, DeviceReading& reading);

// The Arctis Nova Elite's collections are read vendor page 0xFFC0 first, then
// the other vendor pages, then the rest: rank(a) < rank(b).
bool steelSeriesInterfaceOrder(uint16_t pageA, uint16_t pageB);

// What the Nova Elite's reports have said so far; a later report overwrites.
struct NovaEliteStatus {
    int32_t level = -1;
    int32_t state = -1;  // 1: headset off, 2: charging
    bool charging = false;
};
void applyNovaEliteReport(const Bytes& report, NovaEliteStatus& status);

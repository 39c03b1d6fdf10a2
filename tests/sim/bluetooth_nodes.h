#pragma once
// Paired Bluetooth devices as Windows lists them: a device node
// (BTHENUM\DEV_<address> for classic, BTHLE\DEV_<address> for LE) with the
// device's name, class of device, container category and connected flag, and
// profile nodes in the same container (hands-free, audio, the LE battery
// service) named after the device plus the profile, one of which usually
// carries the battery level Windows keeps. The device's HID collections join
// the container through linkCollection.
//
//   SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x0011223344AA);
//   headset.withClassOfDevice(0x240404).withConnected(true);
//   headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(80);
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <string>

// 16-bit service UUIDs of the profile nodes Windows creates.
constexpr uint16_t kSimHandsFreeAg = 0x111F;     // hands-free audio gateway
constexpr uint16_t kSimHandsFree = 0x111E;       // hands-free unit
constexpr uint16_t kSimAudioSink = 0x110B;       // A2DP sink ("Stereo")
constexpr uint16_t kSimAvrcpTarget = 0x110C;     // AVRCP transport
constexpr uint16_t kSimBatteryService = 0x180F;  // LE GATT battery service
constexpr uint16_t kSimClassicHid = 0x1124;      // classic HID profile
constexpr uint16_t kSimLeHid = 0x1812;           // LE HID service

// Property setters for any node, in the types Windows gives them.
void setSimBluetoothBattery(SimDeviceNode& node, uint8_t level);  // DEVPROP_TYPE_BYTE
void setSimBluetoothConnected(SimDeviceNode& node, bool connected);  // DEVPROP_TYPE_BOOLEAN
void setSimFriendlyName(SimDeviceNode& node, const std::wstring& name);  // property and registry value

// A profile or service node of a Bluetooth device, for chaining.
struct SimBluetoothProfile {
    SimDeviceNode& node;
    SimBluetoothProfile& withBattery(uint8_t level) {
        setSimBluetoothBattery(node, level);
        return *this;
    }
    SimBluetoothProfile& withConnected(bool connected) {
        setSimBluetoothConnected(node, connected);
        return *this;
    }
};

class SimBluetoothDevice {
public:
    // The device node, named (when name is not empty) and placed in a
    // container derived from the address.
    SimBluetoothDevice(SimBus& bus, const std::wstring& name, uint64_t address, bool lowEnergy = false);

    SimBluetoothDevice& withClassOfDevice(uint32_t cod);
    // A string, or a string list whose first string counts.
    SimBluetoothDevice& withCategory(const std::wstring& category, bool asList = false);
    SimBluetoothDevice& withConnected(bool connected);
    // The battery level on the device node itself, as LE devices have it.
    SimBluetoothDevice& withBattery(uint8_t level);

    // A profile node in the device's container, named after the device plus
    // suffix (or plain name when name is not empty).
    SimBluetoothProfile addProfile(uint16_t serviceUuid16, const std::wstring& suffix, const std::wstring& name = {});

    // Puts a HID collection of the device in its container, on a HID node of its own.
    SimCollection& linkCollection(SimCollection& collection);

    SimDeviceNode& deviceNode() const { return *device_; }
    const std::wstring& name() const { return name_; }
    uint64_t address() const { return address_; }
    const GUID& container() const { return container_; }
    // Braced upper-case text, as readings' keys carry it.
    std::wstring containerText() const;

private:
    SimBus& bus_;
    SimDeviceNode* device_;
    std::wstring name_;
    uint64_t address_;
    bool lowEnergy_;
    GUID container_;
    int profiles_ = 0;
};

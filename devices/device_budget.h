#pragma once
// The scan's account of device time. A device (one VID:PID with all its
// collections, or one Bluetooth device with all its services) that has given
// nothing usable may wait kDeviceReadBudgetMs in a scan, or the one longer
// listening window its family asks for, in total over every collection, slot
// and service; the waits of HidDevice, the toolkit and the listener are cut to
// what is left. Its first usable answer lifts the limit for the rest of the
// scan, so a device that answers runs its exchange to the end, each wait
// bounded by its own time-out.
//
// The account lives as long as the ScanContext that opened it and is reached
// on the scanning thread only; outside a scan nothing is cut.
#include "devices/deadline.h"

#include <cstdint>
#include <map>
#include <memory>

using DeviceKey = uint64_t;

inline DeviceKey hidDeviceKey(uint16_t vid, uint16_t pid) { return (DeviceKey{vid} << 16) | pid; }
// Bluetooth addresses are 48 bits; the top bit keeps them apart from HID pairs.
inline DeviceKey bluetoothDeviceKey(uint64_t address) { return (DeviceKey{1} << 63) | (address & 0xFFFFFFFFFFFFull); }

// What a wait may take when nothing cuts it.
inline constexpr uint32_t kUncutMs = 0x7FFFFFFF;

class DeviceBudgets {
public:
    // Milliseconds the device may still wait; kUncutMs once it answered.
    uint32_t leftMs(DeviceKey key) const;
    bool answered(DeviceKey key) const;
    void markAnswered(DeviceKey key);
    // Raises the device's account to windowMs, for a family that listens
    // longer for an unsolicited report; still once per device.
    void allowWindow(DeviceKey key, uint32_t windowMs);

    // Time from begin to the matching end is charged once to the device, however
    // many waits nest inside.
    void begin(DeviceKey key);
    void end(DeviceKey key);

private:
    struct Account {
        uint32_t limitMs = kDeviceReadBudgetMs;
        uint64_t spentMs = 0;
        uint64_t openSince = 0;
        uint32_t depth = 0;
        bool answered = false;
    };
    std::map<DeviceKey, Account> accounts_;
};

// The budgets of the scan running on this thread, nullptr outside a scan.
DeviceBudgets* scanBudgets();

// Opens the scan's account for as long as any copy of it lives (the
// ScanContext holds one); the newest scan on a thread is the one in force.
class ScanBudgetsScope {
public:
    ScanBudgetsScope();
    ScanBudgetsScope(const ScanBudgetsScope&) = default;
    ScanBudgetsScope(ScanBudgetsScope&&) noexcept = default;
    ScanBudgetsScope& operator=(const ScanBudgetsScope& other);
    ScanBudgetsScope& operator=(ScanBudgetsScope&& other) noexcept;
    ~ScanBudgetsScope();

private:
    void release();
    std::shared_ptr<DeviceBudgets> budgets_;
};

// What the device may still wait in this scan (kUncutMs outside a scan).
uint32_t deviceTimeLeft(DeviceKey key);
// The device gave something usable: its waits are no longer cut.
void deviceAnswered(DeviceKey key);
void allowDeviceWindow(DeviceKey key, uint32_t windowMs);
// timeoutMs cut to what the device has left; negative stays as given.
int32_t cutToDevice(DeviceKey key, int32_t timeoutMs);

// Charges the time of its lifetime to the device.
class DeviceWait {
public:
    explicit DeviceWait(DeviceKey key);
    DeviceWait(const DeviceWait&) = delete;
    DeviceWait& operator=(const DeviceWait&) = delete;
    ~DeviceWait();

private:
    DeviceBudgets* budgets_;
    DeviceKey key_;
};

// A pause that counts as the device's time: at most what it has left; false
// when nothing was left.
bool pauseForDevice(DeviceKey key, uint32_t ms);

#pragma once
// The scan's account of device time; the rule it keeps is stated in
// devices/deadline.h. The waits of HidDevice, the toolkit and the listener are
// cut to what their device has left and charged to it.
//
// A device behind a receiver (a slot) has an account of its own once it has
// shown it is there; until then its waits are the receiver's, so an empty slot
// costs the receiver what asking it costs, and a slot that answers is not
// starved by the empty ones asked before it.
//
// The account lives as long as the ScanContext that opened it and is reached
// on the scanning thread only; outside a scan nothing is cut.
#include "devices/deadline.h"

#include <cstdint>
#include <map>
#include <memory>

// One physical device, or one slot behind it.
struct DeviceKey {
    uint64_t device = 0;
    uint32_t slot = 0;  // 0: the device itself

    constexpr DeviceKey() = default;
    constexpr DeviceKey(uint64_t device_, uint32_t slot_ = 0) : device(device_), slot(slot_) {}
    constexpr DeviceKey owner() const { return DeviceKey(device); }
    constexpr auto operator<=>(const DeviceKey&) const = default;
};

// What enumeration knows when Windows names no physical device for a
// collection: its model, so identical devices then share one account.
inline DeviceKey hidDeviceKey(uint16_t vid, uint16_t pid) { return DeviceKey((uint64_t{vid} << 16) | pid); }
// Bluetooth addresses are 48 bits; the top bit keeps them apart from HID pairs.
inline DeviceKey bluetoothDeviceKey(uint64_t address) {
    return DeviceKey((uint64_t{1} << 63) | (address & 0xFFFFFFFFFFFFull));
}
// A device Windows names, by its container or its device node; bit 62 keeps
// it apart from both.
inline DeviceKey namedDeviceKey(uint64_t nameHash) {
    return DeviceKey((uint64_t{1} << 62) | (nameHash & ((uint64_t{1} << 62) - 1)));
}
// Slot 1.. behind a receiver or adapter: a device of its own.
inline DeviceKey slotDeviceKey(DeviceKey receiver, uint32_t slot) { return DeviceKey(receiver.device, slot); }

// What a wait may take when nothing cuts it.
inline constexpr uint32_t kUncutMs = 0x7FFFFFFF;

class DeviceBudgets {
public:
    // Milliseconds the device may still wait; kUncutMs once it answered.
    uint32_t leftMs(DeviceKey key) const;
    bool answered(DeviceKey key) const;
    void markAnswered(DeviceKey key);
    // A slot answered something, not yet anything usable: from now on its
    // waits are its own, no longer its receiver's.
    void markPresent(DeviceKey key);
    // The account a wait of key draws on: its own, or its receiver's while
    // the slot has not shown it is there.
    DeviceKey chargedKey(DeviceKey key) const;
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
        bool present = false;  // slots only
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
// A slot answered, though with nothing usable yet: its own account from now.
void devicePresent(DeviceKey key);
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
    DeviceKey key_;  // the account charged
};

// A pause that counts as the device's time: at most what it has left; false
// when nothing was left.
bool pauseForDevice(DeviceKey key, uint32_t ms);

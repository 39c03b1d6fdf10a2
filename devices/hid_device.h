#pragma once
// HID top-level collections: enumeration, product strings, and the handle
// through which every driver exchanges reports. Every failure is a return
// value; nothing here logs or retries.
#include "devices/deadline.h"
#include "devices/device_budget.h"
#include "devices/handles.h"
#include "devices/win32_headers.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct HidInterfaceInfo {
    std::wstring path;     // exactly as SetupAPI returns it, case kept
    std::wstring product;  // left empty; names come from readHidProductString
    uint16_t vid = 0;
    uint16_t pid = 0;
    int32_t interfaceNumber = -1;  // from "&mi_NN", -1 when the path has none
    HIDP_CAPS caps{};              // report lengths include the report-id byte
    // The physical device the collection belongs to, as a hash of what
    // Windows names it by: its container id, else (none, or the computer's)
    // the USB or Bluetooth device above the collection; 0 when neither reads.
    uint64_t physicalDevice = 0;
};

// The physical device whose account of scan time the collection draws on:
// the device Windows names, else (nothing read) its model.
DeviceKey physicalDeviceKey(const HidInterfaceInfo& info);

// Calls visit(set, device, path) for every present HID device interface, in
// SetupAPI order; device identifies the interface's node within set.
void forEachHidInterfacePath(
    const std::function<void(HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& path)>& visit);

// Every present collection that opens without access rights, in SetupAPI order.
std::vector<HidInterfaceInfo> enumerateHidInterfaces();

// The collection's product string, cleaned for display; "" on failure.
std::wstring readHidProductString(const HidInterfaceInfo& info);

// The hexadecimal number after the first "&mi_" of the path (any case), -1
// when there is none.
int32_t parseInterfaceNumber(const std::wstring& path);

// A copy of bytes padded with zeros or cut to exactly length bytes.
Bytes fitToLength(const Bytes& bytes, size_t length);

class HidDevice {
public:
    HidDevice() = default;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;
    HidDevice(HidDevice&& other) noexcept;
    HidDevice& operator=(HidDevice&& other) noexcept;
    ~HidDevice() { destroy(); }

    bool openReadWrite(const HidInterfaceInfo& info);
    bool openReadOnly(const HidInterfaceInfo& info);
    // Feature reports and attributes only: not overlapped.
    bool openNoAccess(const HidInterfaceInfo& info);
    void close();
    void destroy() { close(); }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

    // Discards the input reports queued for this handle.
    void flush();

    bool getFeature(uint8_t reportId, Bytes& buffer);
    bool setFeature(const Bytes& bytes);
    bool getFeatureByte(uint8_t reportId, uint8_t& value);
    bool getInputReport(uint8_t reportId, Bytes& buffer);

    bool writeOutput(const Bytes& bytes, int32_t timeoutMs);
    bool writeOutputBytes(const uint8_t* bytes, size_t length, int32_t timeoutMs);
    int32_t readInput(Bytes& reply, int32_t timeoutMs);
    // readInput gives -1 both when its time-out passed and when it failed;
    // this tells the two apart: true when the last read failed outright (the
    // device went away, the handle is dead or closed) rather than waiting out
    // its time-out or reading a report. The clock cannot tell: the tick count
    // moves in steps as long as a short time-out.
    bool lastReadFailed() const { return lastReadFailed_; }
    bool exchange(const Bytes& request, Bytes& reply, int32_t timeoutMs);
    int32_t setOutputReportAndRead(const Bytes& request, Bytes& reply, int32_t timeoutMs);

    // The physical device this collection belongs to, or the slot behind it
    // being talked to, for the scan's account of device time: every wait
    // above is cut to what it has left.
    DeviceKey key() const {
        const DeviceKey device = physicalDeviceKey(info);
        return slot_ ? slotDeviceKey(device, slot_) : device;
    }
    // Talk to the device in slot (1..) behind this receiver, or to the
    // receiver itself (0); opening keeps it.
    void setSlot(uint32_t slot) { slot_ = slot; }
    // The slot answered, with nothing usable yet: it no longer waits on the
    // receiver's account but on its own.
    void markPresent() const { devicePresent(key()); }
    // A pause between transfers, counted as the device's time and cut to what
    // it has left; false when nothing was left, so a polling loop ends.
    bool pause(uint32_t ms) const { return pauseForDevice(key(), ms); }
    // The device gave something usable: its waits are no longer cut this scan.
    void markAnswered() const { deviceAnswered(key()); }

    HANDLE handle = INVALID_HANDLE_VALUE;
    bool overlapped = false;
    HidInterfaceInfo info;

private:
    bool open(const HidInterfaceInfo& info, DWORD access, DWORD flags);
    // The event every overlapped transfer of this handle waits on, made on
    // first use: one per handle instead of one per transfer.
    HANDLE transferEvent();
    UniqueHandle event_;
    bool lastReadFailed_ = false;
    uint32_t slot_ = 0;
};

// How long one read waits on one collection before the listener turns to the
// next; a report on another collection is never waited for longer.
inline constexpr int32_t kListenSliceMs = 15;

// Reads input reports from the open, overlapped devices in turn, one slice at
// a time, and hands each to onReport until it returns true (then true) or the
// deadline passes (then false). A read that fails at once, as on a device that
// went away, still costs its slice, so the loop never spins a core. A device
// whose account of scan time is spent is no longer read. onReport also ends
// the listen on answers that are not usable, so a driver that decoded one says
// so itself (HidDevice::markAnswered).
bool listenForInput(std::span<HidDevice* const> devices, const Deadline& deadline,
                    const std::function<bool(HidDevice& from, const Bytes& report)>& onReport,
                    int32_t sliceMs = kListenSliceMs);
// The same on one device.
bool listenForInput(HidDevice& device, const Deadline& deadline, const std::function<bool(const Bytes& report)>& onReport,
                    int32_t sliceMs = kListenSliceMs);

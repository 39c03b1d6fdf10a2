#pragma once
// HID top-level collections: enumeration, product strings, and the handle
// through which every driver exchanges reports. Every failure is a return
// value; nothing here logs or retries.
#include "devices/deadline.h"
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
};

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

// What one read brought: a report, its time-out passing with none, or a
// failure of the read itself.
enum class ReadResult { Report, TimedOut, Failed };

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
    // readInput, told apart by the handle as above.
    ReadResult tryReadInput(Bytes& reply, int32_t timeoutMs) {
        if (readInput(reply, timeoutMs) >= 0) return ReadResult::Report;
        return lastReadFailed_ ? ReadResult::Failed : ReadResult::TimedOut;
    }
    bool exchange(const Bytes& request, Bytes& reply, int32_t timeoutMs);
    int32_t setOutputReportAndRead(const Bytes& request, Bytes& reply, int32_t timeoutMs);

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
};

// How long one read waits on one collection before the listener turns to the
// next; a report on another collection is never waited for longer.
inline constexpr int32_t kListenSliceMs = 15;

// Reads input reports from the open, overlapped devices in turn, one slice at
// a time, and hands each to onReport until it returns true (then true) or the
// deadline passes (then false), whatever the devices send. A device whose
// read fails outright (it went away, or has no input report) is listened to
// no more; when none is left the listen ends at once.
bool listenForInput(std::span<HidDevice* const> devices, const Deadline& deadline,
                    const std::function<bool(HidDevice& from, const Bytes& report)>& onReport,
                    int32_t sliceMs = kListenSliceMs);
// The same on one device.
bool listenForInput(HidDevice& device, const Deadline& deadline, const std::function<bool(const Bytes& report)>& onReport,
                    int32_t sliceMs = kListenSliceMs);

#include "devices/hid_device.h"

#include "devices/display_name.h"
#include "devices/handles.h"
#include "devices/win32_api.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace {

// Time-out for the output write inside exchange().
constexpr DWORD kExchangeWriteTimeoutMs = 500;
// Time-out for the single-byte feature request before it is cancelled.
constexpr DWORD kFeatureByteTimeoutMs = 200;

// Reports read from collections without report ids start with a 0 byte that
// is not data: drop it so reply[0] is the first data byte.
int32_t takeReadReply(const Bytes& buffer, DWORD bytesRead, Bytes& reply) {
    auto first = buffer.begin();
    auto last = buffer.begin() + std::min<size_t>(bytesRead, buffer.size());
    if (first != last && *first == 0) ++first;
    reply.assign(first, last);
    return static_cast<int32_t>(reply.size());
}

// Waits for an overlapped transfer. On time-out the transfer is cancelled and
// then waited for, so the kernel is done with the buffer before it goes away.
bool finishTransfer(HANDLE handle, OVERLAPPED& ov, DWORD timeoutMs, bool cancelFirst, DWORD& bytes) {
    bytes = 0;
    if (!cancelFirst && win32().WaitForSingleObject(ov.hEvent, timeoutMs) == WAIT_OBJECT_0)
        return win32().GetOverlappedResult(handle, &ov, &bytes, FALSE) != FALSE;
    win32().CancelIo(handle);
    return win32().GetOverlappedResult(handle, &ov, &bytes, TRUE) != FALSE;
}

}  // namespace

int32_t parseInterfaceNumber(const std::wstring& path) {
    std::wstring lower(path);
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    auto at = lower.find(L"&mi_");
    if (at == std::wstring::npos) return -1;
    return static_cast<int32_t>(wcstol(lower.c_str() + at + 4, nullptr, 16));
}

Bytes fitToLength(const Bytes& bytes, size_t length) {
    Bytes out(length, 0);
    std::copy_n(bytes.begin(), std::min(length, bytes.size()), out.begin());
    return out;
}

void forEachHidInterfacePath(
    const std::function<void(HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& path)>& visit) {
    GUID hidGuid;
    win32().HidD_GetHidGuid(&hidGuid);
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr,
                                                   DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set.valid()) return;

    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD index = 0;
         win32().SetupDiEnumDeviceInterfaces(set.get(), nullptr, &hidGuid, index, &data); ++index) {
        DWORD required = 0;
        win32().SetupDiGetDeviceInterfaceDetailW(set.get(), &data, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<uint8_t> storage(required, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        if (!win32().SetupDiGetDeviceInterfaceDetailW(set.get(), &data, detail, required, nullptr, &device))
            continue;
        visit(set.get(), device, std::wstring(detail->DevicePath));
    }
}

std::vector<HidInterfaceInfo> enumerateHidInterfaces() {
    std::vector<HidInterfaceInfo> result;
    forEachHidInterfacePath([&](HDEVINFO, SP_DEVINFO_DATA&, const std::wstring& path) {
        // Access 0: collections the system holds exclusively (mice, keyboards)
        // still open this way, for attributes and capabilities.
        UniqueHandle device(win32().CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        if (!device.valid()) return;

        HidInterfaceInfo info;
        info.path = path;
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof(attributes);
        if (win32().HidD_GetAttributes(device.get(), &attributes)) {
            info.vid = attributes.VendorID;
            info.pid = attributes.ProductID;
        }
        PreparsedData preparsed;
        if (preparsed.load(device.get())) win32().HidP_GetCaps(preparsed.get(), &info.caps);
        info.interfaceNumber = parseInterfaceNumber(info.path);
        result.push_back(std::move(info));
    });
    return result;
}

std::wstring readHidProductString(const HidInterfaceInfo& info) {
    UniqueHandle device(win32().CreateFileW(info.path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    if (!device.valid()) return {};
    // 254 of 256 bytes offered, so the text always ends in a NUL.
    wchar_t text[128] = {};
    if (!win32().HidD_GetProductString(device.get(), text, 254)) return {};
    // Some firmware pads its name with NULs in the middle ("Corsair\0\0\0 VOID
    // Pro"): the text runs to the last character that is not NUL, and the
    // cleaner drops the ones inside.
    size_t length = 127;
    while (length > 0 && text[length - 1] == 0) --length;
    return cleanDisplayName(std::wstring_view(text, length));
}

HidDevice::HidDevice(HidDevice&& other) noexcept
    : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)),
      overlapped(std::exchange(other.overlapped, false)),
      info(std::move(other.info)),
      event_(std::move(other.event_)),
      lastReadFailed_(other.lastReadFailed_) {}

HidDevice& HidDevice::operator=(HidDevice&& other) noexcept {
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
        overlapped = std::exchange(other.overlapped, false);
        info = std::move(other.info);
        event_ = std::move(other.event_);
        lastReadFailed_ = other.lastReadFailed_;
    }
    return *this;
}

bool HidDevice::open(const HidInterfaceInfo& target, DWORD access, DWORD flags) {
    close();
    info = target;
    handle = win32().CreateFileW(info.path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
    overlapped = (flags & FILE_FLAG_OVERLAPPED) != 0;
    return isOpen();
}

bool HidDevice::openReadWrite(const HidInterfaceInfo& target) {
    return open(target, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
}

bool HidDevice::openReadOnly(const HidInterfaceInfo& target) {
    return open(target, GENERIC_READ, FILE_FLAG_OVERLAPPED);
}

bool HidDevice::openNoAccess(const HidInterfaceInfo& target) { return open(target, 0, 0); }

void HidDevice::close() {
    if (isOpen()) win32().CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    event_.reset();
}

// ReadFile, WriteFile and DeviceIoControl reset the event when a transfer
// starts, and every transfer here is finished (or cancelled and waited for)
// before the next one begins, so one event serves them all.
HANDLE HidDevice::transferEvent() {
    if (!event_.valid()) event_ = makeTransferEvent();
    return event_.valid() ? event_.get() : nullptr;
}

void HidDevice::flush() {
    if (isOpen()) win32().HidD_FlushQueue(handle);
}

bool HidDevice::getFeature(uint8_t reportId, Bytes& buffer) {
    const size_t length = info.caps.FeatureReportByteLength;
    if (!isOpen() || length == 0) return false;
    // hid.dll wants a buffer of the collection's full feature length, id first.
    buffer.assign(length, 0);
    buffer[0] = reportId;
    return win32().HidD_GetFeature(handle, buffer.data(), static_cast<ULONG>(length)) != FALSE;
}

bool HidDevice::getInputReport(uint8_t reportId, Bytes& buffer) {
    const size_t length = info.caps.InputReportByteLength;
    if (!isOpen() || length == 0) return false;
    buffer.assign(length, 0);
    buffer[0] = reportId;
    return win32().HidD_GetInputReport(handle, buffer.data(), static_cast<ULONG>(length)) != FALSE;
}

bool HidDevice::setFeature(const Bytes& bytes) {
    const size_t length = info.caps.FeatureReportByteLength;
    if (!isOpen() || length == 0) return false;
    Bytes buffer = fitToLength(bytes, length);
    return win32().HidD_SetFeature(handle, buffer.data(), static_cast<ULONG>(length)) != FALSE;
}

bool HidDevice::getFeatureByte(uint8_t reportId, uint8_t& value) {
    if (!isOpen() || !overlapped || reportId == 0 || info.caps.FeatureReportByteLength <= 1) return false;
    uint8_t buffer[2] = {reportId, 0xFF};
    OVERLAPPED ov{};
    ov.hEvent = transferEvent();
    if (!ov.hEvent) return false;
    DWORD bytes = 0;
    BOOL ok = win32().DeviceIoControl(handle, IOCTL_HID_GET_FEATURE, buffer, sizeof(buffer), buffer,
                                      sizeof(buffer), &bytes, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (win32().WaitForSingleObject(ov.hEvent, kFeatureByteTimeoutMs) != WAIT_OBJECT_0)
            win32().CancelIoEx(handle, &ov);
        ok = win32().GetOverlappedResult(handle, &ov, &bytes, TRUE);
    }
    if (!ok || bytes != 2 || buffer[0] != reportId) return false;
    value = buffer[1];
    return true;
}

bool HidDevice::writeOutput(const Bytes& bytes, int32_t timeoutMs) {
    const size_t length = info.caps.OutputReportByteLength;
    if (!isOpen() || !overlapped || length == 0 || bytes.empty()) return false;
    // Windows takes output reports only at exactly the collection's length.
    Bytes buffer = fitToLength(bytes, length);
    OVERLAPPED ov{};
    ov.hEvent = transferEvent();
    if (!ov.hEvent) return false;
    if (!win32().WriteFile(handle, buffer.data(), static_cast<DWORD>(length), nullptr, &ov) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    DWORD written = 0;
    return finishTransfer(handle, ov, static_cast<DWORD>(std::max(timeoutMs, 0)), false, written);
}

bool HidDevice::writeOutputBytes(const uint8_t* bytes, size_t length, int32_t timeoutMs) {
    return writeOutput(Bytes(bytes, bytes + length), timeoutMs);
}

int32_t HidDevice::readInput(Bytes& reply, int32_t timeoutMs) {
    lastReadFailed_ = true;
    const size_t length = info.caps.InputReportByteLength;
    if (!isOpen() || !overlapped || length == 0) return -1;
    Bytes buffer(length, 0);
    OVERLAPPED ov{};
    ov.hEvent = transferEvent();
    if (!ov.hEvent) return -1;
    if (!win32().ReadFile(handle, buffer.data(), static_cast<DWORD>(length), nullptr, &ov) &&
        GetLastError() != ERROR_IO_PENDING)
        return -1;
    DWORD bytesRead = 0;
    // A time-out of 0 or less takes only a report that is already queued.
    if (!finishTransfer(handle, ov, static_cast<DWORD>(std::max(timeoutMs, 0)), timeoutMs <= 0, bytesRead)) {
        // A read still pending at its time-out is cancelled, and only a
        // cancelled read ends aborted; any other error is the device's.
        lastReadFailed_ = GetLastError() != ERROR_OPERATION_ABORTED;
        return -1;
    }
    if (bytesRead == 0) return -1;
    lastReadFailed_ = false;
    return takeReadReply(buffer, bytesRead, reply);
}

bool HidDevice::exchange(const Bytes& request, Bytes& reply, int32_t timeoutMs) {
    // Drop stale reports so the reply read is the answer to this request.
    flush();
    if (!writeOutput(request, kExchangeWriteTimeoutMs)) return false;
    return readInput(reply, timeoutMs) > 0;
}

int32_t HidDevice::setOutputReportAndRead(const Bytes& request, Bytes& reply, int32_t timeoutMs) {
    const size_t inLength = info.caps.InputReportByteLength;
    const size_t outLength = info.caps.OutputReportByteLength;
    if (!isOpen() || !overlapped || inLength == 0 || outLength == 0 || request.empty()) return -1;
    Bytes out = fitToLength(request, outLength);
    Bytes buffer(inLength, 0);
    OVERLAPPED ov{};
    ov.hEvent = transferEvent();
    if (!ov.hEvent) return -1;
    // The read goes first, so a reply that comes at once is not missed.
    if (!win32().ReadFile(handle, buffer.data(), static_cast<DWORD>(inLength), nullptr, &ov) &&
        GetLastError() != ERROR_IO_PENDING)
        return -1;
    const bool sent = win32().HidD_SetOutputReport(handle, out.data(), static_cast<ULONG>(outLength)) != FALSE;
    DWORD bytesRead = 0;
    const bool read = finishTransfer(handle, ov, static_cast<DWORD>(std::max(timeoutMs, 0)),
                                     timeoutMs <= 0 || !sent, bytesRead);
    if (!sent || !read || bytesRead == 0) return -1;
    return takeReadReply(buffer, bytesRead, reply);
}

bool listenForInput(std::span<HidDevice* const> devices, const Deadline& deadline,
                    const std::function<bool(HidDevice& from, const Bytes& report)>& onReport, int32_t sliceMs) {
    const int32_t slice = std::max(sliceMs, 1);
    // A read that fails outright (the device went away, or it has no input
    // report) ends the listen to that device: nothing more will come from it.
    std::vector<bool> failed(devices.size(), false);
    while (!deadline.passed()) {
        bool listened = false;
        for (size_t i = 0; i < devices.size(); ++i) {
            HidDevice* device = devices[i];
            if (failed[i] || !device || !device->isOpen() || !device->overlapped) continue;
            listened = true;
            const int32_t wait = static_cast<int32_t>(std::min(static_cast<uint32_t>(slice), deadline.remainingMs()));
            Bytes report;
            if (device->readInput(report, wait) < 0) {
                failed[i] = device->lastReadFailed();
                continue;
            }
            if (onReport(*device, report)) return true;
        }
        if (!listened) return false;
    }
    return false;
}

bool listenForInput(HidDevice& device, const Deadline& deadline, const std::function<bool(const Bytes& report)>& onReport,
                    int32_t sliceMs) {
    HidDevice* const one[] = {&device};
    return listenForInput(one, deadline, [&](HidDevice&, const Bytes& report) { return onReport(report); }, sliceMs);
}

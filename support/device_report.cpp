/*
 * Builds the plain-text device report from sections that each run their own system query and
 * format rows through the exported line formatters. The HID table lists each enumerated collection
 * with its product string. The inventory sections add unopened collections, USB devices and
 * present Bluetooth devices. The last part reads raw input reports for a bounded time from
 * collections matching one vendor ID and usage page. HID enumeration runs separately in hidTable,
 * unopenedSection and captureXentaStatusFrames, so these sections can see different sets if
 * devices change in between.
 */
#include "support/device_report.h"

#include "devices/bluetooth_properties.h"
#include "devices/handles.h"
#include "devices/win32_api.h"
#include "support/usb_inventory.h"

#include <cstdarg>
#include <cwchar>

namespace {

// Status frames of Xenta-chip receivers: vendor 0x1D57, consumer page.
constexpr uint16_t kXentaVid = 0x1D57;
constexpr uint16_t kXentaUsagePage = 0x000A;
// Collections whose input reports are shorter than 5 bytes are not captured.
constexpr uint16_t kXentaMinStatusInputLength = 5;
// Capture of one collection stops at whichever limit comes first: 6000 ms or 16 frames.
constexpr uint64_t kXentaCaptureMs = 6000;
constexpr int kXentaMaxFrames = 16;

// Formats into a 128-character buffer. vswprintf returns a negative count when the text does not
// fit, and the whole piece is then dropped rather than cut short.
std::wstring formatText(const wchar_t* format, ...) {
    wchar_t buffer[128];
    va_list args;
    va_start(args, format);
    int n = vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    return n < 0 ? std::wstring() : std::wstring(buffer, n);
}

std::wstring hidTable() {
    std::wstring text = L"VID:PID    IF  UsagePg:Usage  In  Out Feat  Product\n";
    for (const auto& info : enumerateHidInterfaces()) text += formatHidRow(info, readHidProductString(info));
    return text;
}

std::wstring unopenedSection() {
    const auto unopened = listHidInterfacesExcept(enumerateHidInterfaces());
    // When every collection opened, the section, heading included, is left out.
    if (unopened.empty()) return L"";
    std::wstring text = L"\nHID collections that could not be opened (in use by another program):\n";
    for (const auto& summary : unopened) text += formatUnopenedRow(summary);
    return text;
}

std::wstring usbSection() {
    std::wstring text = L"\nUSB devices, including ones without a HID interface (VID:PID  name  [interfaces]):\n";
    for (const auto& device : listUsbDevices()) text += formatUsbLine(device);
    return text;
}

// Reads the battery property as a single byte. A failed read, or a property of another type, gives
// no value, and the line then has no battery note.
std::optional<uint8_t> readBluetoothBattery(HDEVINFO set, SP_DEVINFO_DATA* data) {
    uint8_t level = 0;
    DEVPROPTYPE type = 0;
    if (!win32().SetupDiGetDevicePropertyW(set, data, &kBluetoothBatteryKey, &type, &level, sizeof level, nullptr,
                                           0) ||
        type != DEVPROP_TYPE_BYTE)
        return std::nullopt;
    return level;
}

std::wstring bluetoothSection() {
    std::wstring text = L"\nBluetooth devices Windows knows about:\n";
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(&kBluetoothSetupClass, nullptr, nullptr, DIGCF_PRESENT));
    // If the device set cannot be built, the section is just its heading.
    if (!set.valid()) return text;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    // The loop ends when SetupDiEnumDeviceInfo fails, which happens past the last device.
    for (DWORD index = 0; win32().SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
        // The class also holds the radio itself, whose id is its bus's (USB\...).
        if (toUpperCopy(readDeviceInstanceId(set.get(), &data)).rfind(L"BTH", 0) != 0) continue;
        const std::wstring name = readDeviceRegistryString(set.get(), &data, SPDRP_FRIENDLYNAME);
        // Devices without a friendly name are left out.
        if (name.empty()) continue;
        text += formatBluetoothLine(name, readBluetoothBattery(set.get(), &data));
    }
    return text;
}

std::wstring captureXentaCollection(const HidInterfaceInfo& info) {
    std::wstring text = formatText(L"\nXenta %04X:%04X status frames (6 s):\n", kXentaVid, info.pid);
    HidDevice device;
    if (!device.openReadOnly(info)) {
        return text + L"  cannot open (error " + std::to_wstring(GetLastError()) + L")\n";
    }
    const uint64_t start = win32().GetTickCount64();
    int frames = 0;
    for (;;) {
        // Elapsed time is recomputed on each pass, so both limits are checked before every read.
        const uint64_t elapsed = win32().GetTickCount64() - start;
        if (frames >= kXentaMaxFrames || elapsed >= kXentaCaptureMs) break;
        // Each read waits at most the time still left; for example, after 1800 ms it waits up to
        // 4200 ms.
        const auto remaining = static_cast<int32_t>(kXentaCaptureMs - elapsed);
        Bytes report;
        // A negative result from readInput ends this collection's capture; frames already read are
        // kept.
        if (device.readInput(report, remaining < 1 ? 1 : remaining) < 0) break;
        text += formatXentaFrame(report);
        ++frames;
    }
    if (frames == 0) text += L"  none (mouse off, asleep or on Bluetooth?)\n";
    return text;
}

}  // namespace

std::wstring formatHidRow(const HidInterfaceInfo& info, const std::wstring& product) {
    const HIDP_CAPS& c = info.caps;
    return formatText(L"%04X:%04X  %2d  %04X:%04X    %3u %3u %3u   ", info.vid, info.pid, info.interfaceNumber,
                  c.UsagePage, c.Usage, c.InputReportByteLength, c.OutputReportByteLength,
                  c.FeatureReportByteLength) +
           product + L"\n";
}

std::wstring formatUnopenedRow(const HidInterfaceSummary& summary) {
    return formatText(L"%04X:%04X  %2d  ", summary.vid, summary.pid, summary.interfaceNumber) + summary.displayName +
           L"\n";
}

std::wstring formatBluetoothLine(const std::wstring& friendlyName, std::optional<uint8_t> battery) {
    std::wstring line = L"  " + friendlyName;
    if (battery) line += L"  (battery reported by Windows: " + std::to_wstring(*battery) + L"%)";
    return line + L"\n";
}

// Every byte becomes a space and two hex digits after a leading space, so bytes 01 and 2A give "
// 01 2A".
std::wstring formatXentaFrame(const Bytes& report) {
    std::wstring line = L" ";
    for (uint8_t b : report) line += formatText(L" %02X", b);
    return line + L"\n";
}

std::wstring captureXentaStatusFrames() {
    std::wstring text;
    for (const auto& info : enumerateHidInterfaces()) {
        if (info.vid == kXentaVid && info.caps.UsagePage == kXentaUsagePage &&
            info.caps.InputReportByteLength >= kXentaMinStatusInputLength)
            text += captureXentaCollection(info);
    }
    return text;
}

std::wstring buildDeviceInventorySections() {
    return unopenedSection() + usbSection() + bluetoothSection();
}

std::wstring buildFullDeviceReport() {
    // The sections are built one after another, so this returns only after any frame capture has
    // run to its limits.
    return hidTable() + buildDeviceInventorySections() + captureXentaStatusFrames();
}

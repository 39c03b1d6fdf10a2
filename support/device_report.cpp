#include "support/device_report.h"

#include "devices/win32_api.h"

#include <cstdarg>
#include <cwchar>

namespace {

// Status frames of Xenta-chip receivers: vendor 0x1D57, consumer page.
constexpr uint16_t kXentaVid = 0x1D57;
constexpr uint16_t kXentaUsagePage = 0x000A;
constexpr uint16_t kXentaLongestNonStatusInput = 4;
constexpr uint64_t kXentaCaptureMs = 6000;
constexpr int kXentaMaxFrames = 16;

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

std::wstring captureXentaCollection(const HidInterfaceInfo& info) {
    std::wstring text = formatText(L"\nXenta %04X:%04X status frames (6 s):\n", kXentaVid, info.pid);
    HidDevice device;
    if (!device.openReadOnly(info)) {
        return text + L"  cannot open (error " + std::to_wstring(GetLastError()) + L")\n";
    }
    const uint64_t start = win32().GetTickCount64();
    int frames = 0;
    for (;;) {
        const uint64_t elapsed = win32().GetTickCount64() - start;
        if (frames >= kXentaMaxFrames || elapsed >= kXentaCaptureMs) break;
        const auto remaining = static_cast<int32_t>(kXentaCaptureMs - elapsed);
        Bytes report;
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

std::wstring formatBluetoothLine(const std::wstring& friendlyName, std::optional<uint8_t> battery) {
    std::wstring line = L"  " + friendlyName;
    if (battery) line += L"  (battery reported by Windows: " + std::to_wstring(*battery) + L"%)";
    return line + L"\n";
}

std::wstring formatXentaFrame(const Bytes& report) {
    std::wstring line = L" ";
    for (uint8_t b : report) line += formatText(L" %02X", b);
    return line + L"\n";
}

std::wstring captureXentaStatusFrames() {
    std::wstring text;
    for (const auto& info : enumerateHidInterfaces()) {
        if (info.vid == kXentaVid && info.caps.UsagePage == kXentaUsagePage &&
            info.caps.InputReportByteLength > kXentaLongestNonStatusInput)
            text += captureXentaCollection(info);
    }
    return text;
}

std::wstring buildDeviceInventorySections() {
    return L"";
}

std::wstring buildFullDeviceReport() {
    return hidTable() + buildDeviceInventorySections() + captureXentaStatusFrames();
}

// Nintendo's Switch Pro Controller. Once in its full report mode it streams
// report 0x30, whose byte 2 carries a battery level in five steps and a
// charging bit; the driver only listens, as another program may own the
// controller's mode. The first controller read ends the driver.
#include "devices/display_name.h"
#include "devices/path_hash.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <optional>

namespace {

constexpr uint16_t kNintendo = 0x057E;
constexpr uint16_t kSwitchPro = 0x2009;  // Switch Pro Controller
constexpr uint32_t kListenMs = 350;
constexpr uint8_t kFullReport = 0x30;
constexpr size_t kMinReportLength = 13;
constexpr uint8_t kHighestBatteryByte = 0x9F;

// Page 1 joystick or game pad, with room for the full report.
constexpr CollectionSelector kJoystick = {.usagePage = 0x0001, .usage = 0x0004, .inputLength = 13};
constexpr CollectionSelector kGamePad = {.usagePage = 0x0001, .usage = 0x0005, .inputLength = 13};

constexpr const wchar_t* kLevelStatus[] = {L"Empty", L"Critical", L"Low", L"Medium", L"Full"};

std::optional<DeviceReading> readController(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadOnly(info)) return std::nullopt;
    uint8_t d = 0;
    const bool heard = listenForInput(device, Deadline::after(kListenMs), [&](const Bytes& report) {
        if (report.size() < kMinReportLength || report[0] != kFullReport || report[2] > kHighestBatteryByte)
            return false;
        d = report[2];
        return true;
    });
    if (!heard) return std::nullopt;

    const int32_t level = d >> 5;
    DeviceReading r;
    r.key = L"switchpro:" + pathHashText(info.path);
    r.name = cleanDisplayName(readHidProductString(info), L"Nintendo Switch Pro Controller");
    r.kind = DeviceKind::Controller;
    r.connection = L"Switch mode";
    r.percent = level * 25;
    r.status = kLevelStatus[level];
    r.charging = (d & 0x10) != 0 && level != 4;
    r.graceSeconds = 300;
    r.vid = kNintendo;
    return r;
}

}  // namespace

void ScanContext::scanSwitchProController() {
    for (const auto& info : interfaces) {
        if (info.vid != kNintendo || info.pid != kSwitchPro) continue;
        if (!matchesCollection(info, kJoystick) && !matchesCollection(info, kGamePad)) continue;
        if (auto reading = readController(info)) {
            readings.push_back(std::move(*reading));
            claim(kNintendo, kSwitchPro);
            return;
        }
    }
}

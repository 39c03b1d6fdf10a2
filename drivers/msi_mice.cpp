// MSI Clutch and VERSA wireless mice (VID 0DB0), on receiver and on cable.
// Active models answer a request (00 0F 20) with an exact level in byte 14;
// the GM41 only pushes status reports of its own (A0 rr 07 ff), whose coarse
// raw value becomes an approximate percentage explained in the detail text.
// A sleeping GM41 therefore costs its whole two-second listening window.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <optional>
#include <string>

namespace {

constexpr uint16_t kMsi = 0x0DB0;
constexpr uint16_t kVersa300 = 0x9E22;  // claimed by an earlier step: the whole driver stands back

constexpr uint32_t kActiveReplyMs = 1000;
constexpr uint32_t kPassiveWindowMs = 2000;

struct MsiModelRow {
    uint16_t pid;
    bool cable;
    int32_t passive;  // 0: request and exact reply; 1: the mouse's own status report
    uint16_t usagePage;
    uint16_t usage;
    const wchar_t* name;
};

constexpr MsiModelRow kMsiModelTable[] = {
    {0x9E22, false, 0, 0xFF0D, 0x00B0, L"MSI VERSA 300 ELITE WIRELESS"},
    {0x0D3C, false, 0, 0xFF00, 0x0001, L"MSI Clutch GM31 Lightweight Wireless"},
    {0x0D3B, true, 0, 0xFF00, 0x0001, L"MSI Clutch GM31 Lightweight Wireless"},
    {0x0D4C, false, 1, 0xFF10, 0x0006, L"MSI Clutch GM41 Lightweight Wireless"},
    {0x0D4B, true, 1, 0xFF10, 0x0006, L"MSI Clutch GM41 Lightweight Wireless"},
};

CollectionSelector selectorOf(const MsiModelRow& row) {
    CollectionSelector s{row.usagePage, row.usage, 1};
    if (row.passive) {
        s.inputLength = 7;
    } else {
        s.inputLength = 65;
        s.outputLength = 65;
    }
    return s;
}

// The byte as exactly two upper-case hexadecimal digits.
std::wstring hexByte(uint8_t value) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

struct Level {
    int32_t level = 0;
    bool charging = false;
    std::wstring detail;
};

bool isActiveReply(const Bytes& r) { return r.size() >= 15 && r[0] == 0x0F && r[1] == 0x20; }
bool isStatusReport(const Bytes& r) { return r.size() >= 7 && r[0] == 0xA0 && r[2] == 0x07; }

// Byte 14: level in the low seven bits, charging in the top one.
std::optional<Level> decodeActiveReply(const Bytes& r) {
    const uint8_t v = r[14];
    if ((v & 0x7F) > 100) return std::nullopt;
    return Level{v & 0x7F, (v & 0x80) != 0, L""};
}

Level decodeStatusReport(const Bytes& r) {
    const uint8_t raw = r[1], flags = r[3];
    return Level{clampPercent((raw * 51 + 1810) / 100), false,
                 L"approximate (raw 0x" + hexByte(raw) + L", flags 0x" + hexByte(flags) + L")"};
}

std::optional<Level> readActive(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    Bytes reply;
    if (!requestReply(device, {0x00, 0x0F, 0x20}, isActiveReply, reply, kActiveReplyMs)) return std::nullopt;
    return decodeActiveReply(reply);
}

std::optional<Level> readPassive(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadOnly(info)) return std::nullopt;
    std::optional<Level> level;
    listenForInput(device, Deadline::after(kPassiveWindowMs), [&](const Bytes& report) {
        if (isStatusReport(report)) level = decodeStatusReport(report);
        return level.has_value();
    });
    return level;
}

}  // namespace

void ScanContext::scanMsiMice() {
    if (isClaimed(kMsi, kVersa300)) return;
    for (const MsiModelRow& row : kMsiModelTable) {
        if (isClaimed(kMsi, row.pid)) continue;
        const auto found = findCollections(interfaces, kMsi, row.pid, selectorOf(row));
        if (found.empty()) continue;
        const std::optional<Level> level = row.passive ? readPassive(*found.front()) : readActive(*found.front());
        if (!level) continue;

        DeviceReading r;
        r.key = L"msi:" + formatHex4(row.pid);
        r.name = row.name;
        r.kind = DeviceKind::Mouse;
        r.connection = row.cable ? L"USB cable" : L"2.4 GHz receiver";
        r.graceSeconds = 1800;
        r.detail = level->detail;
        if (level->level != 0 || level->charging) {
            r.percent = level->level;
            r.charging = level->charging;
        } else {
            r.asleep = true;
        }
        addReading(r, kMsi, row.pid);
    }
}

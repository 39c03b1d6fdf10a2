// ZOWIE mice (VID 0x04A5). The EC-CW (0x8005 cable, 0x8006 receiver) answers
// 00 A5 03 with its voltage and level on the same collection. The U2 family
// is asked 08 B4 15 on one collection and answers with report 0x09 on
// another, a voltage only: the level comes from the curve, and on the
// receivers charging from the voltage's trend over scans.
#include "drivers/zowie_mice.h"

#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <set>

namespace {

constexpr uint16_t kZowie = 0x04A5;
constexpr uint16_t kEcCwCable = 0x8005;     // EC-CW on its cable
constexpr uint16_t kEcCwReceiver = 0x8006;  // EC-CW receiver
constexpr uint16_t kU2Receiver = 0x8008;    // U2 receiver

constexpr int32_t kCurveMv[] = {4200, 4000, 3890, 3760, 3680, 3500};
constexpr int32_t kCurvePercent[] = {100, 75, 50, 25, 10, 0};

constexpr int32_t kMinMv = 3000, kMaxMv = 4500;
constexpr int32_t kFirstSightChargingMv = 4249;  // a fresh receiver above this is on its charger
constexpr int32_t kDropMv = 19;                  // a fall this large ends charging
constexpr int32_t kRiseMv = 49;                  // a rise this large starts it

constexpr uint8_t kEcCwRequest[] = {0x00, 0xA5, 0x03};
constexpr int32_t kEcCwReplyMs = 1000;
constexpr uint16_t kEcCwOutputLength = 65;

constexpr uint8_t kU2Request[] = {0x08, 0xB4, 0x15};
constexpr uint32_t kU2ReplyMs = 1500;
constexpr uint8_t kU2ReplyId = 0x09;
constexpr uint8_t kU2NoBattery = 0xE6;
constexpr uint8_t kU2Marker = 0xC8;
constexpr uint16_t kU2RequestPage = 0xFF03, kU2ReplyPage = 0xFF04;
constexpr uint16_t kU2ReportLength = 16;

bool isU2Receiver(uint16_t pid) { return (pid & 0xFFFD) == kU2Receiver; }  // 0x8008, 0x800A

// The EC-CW talks on a vendor page, or on 0x00FF as some firmware declares it.
bool isEcCwCollection(const HidInterfaceInfo& info, uint16_t pid) {
    const uint16_t page = info.caps.UsagePage;
    return info.vid == kZowie && info.pid == pid && (page == 0x00FF || page >= 0xFF00) &&
           info.caps.OutputReportByteLength == kEcCwOutputLength;
}

// The U2 asks on one collection (output 16 on its request page) and answers
// on another (input 16 on its reply page).
const HidInterfaceInfo* u2Collection(const std::vector<HidInterfaceInfo>& interfaces, uint16_t pid, bool replySide) {
    for (const auto& info : interfaces) {
        if (info.vid != kZowie || info.pid != pid) continue;
        if (replySide ? info.caps.UsagePage == kU2ReplyPage && info.caps.InputReportByteLength == kU2ReportLength
                      : info.caps.UsagePage == kU2RequestPage && info.caps.OutputReportByteLength == kU2ReportLength)
            return &info;
    }
    return nullptr;
}

DeviceReading zowieReading(uint16_t pid, std::wstring name, const wchar_t* connection) {
    DeviceReading r;
    r.key = L"zowie:" + formatHex4(pid);
    r.name = std::move(name);
    r.kind = DeviceKind::Mouse;
    r.connection = connection;
    return r;
}

int32_t curvePercent(int32_t mv) { return interpolateCurve(mv, kCurveMv, kCurvePercent); }

}  // namespace

ZowieTrendMap& initZowieStateMap() {
    static ZowieTrendMap trends;
    return trends;
}

void resetZowieState() { initZowieStateMap().clear(); }

bool updateZowieTrend(ZowieTrend& trend, int32_t mv) {
    if (!trend.initialized) {
        trend = {true, mv > kFirstSightChargingMv, mv, mv};
    } else if (trend.charging) {
        trend.maxMv = std::max(trend.maxMv, mv);
        if (mv < trend.maxMv - kDropMv) trend.charging = false, trend.minMv = mv;
    } else {
        trend.minMv = std::min(trend.minMv, mv);
        if (mv > trend.minMv + kRiseMv) trend.charging = true, trend.maxMv = mv;
    }
    return trend.charging;
}

void ScanContext::scanZowieMice() {
    std::set<uint16_t> pids;
    for (const auto& info : interfaces)
        if (info.vid == kZowie && !isClaimed(info.vid, info.pid)) pids.insert(info.pid);
    for (uint16_t pid : pids) {
        if (pid == kEcCwCable || pid == kEcCwReceiver) readZowieEcCw(pid);
        else readZowieU2(pid);
    }
}

void ScanContext::readZowieEcCw(uint16_t pid) {
    for (const auto& info : interfaces) {
        if (!isEcCwCollection(info, pid)) continue;
        HidDevice device;
        if (!device.openReadWrite(info)) continue;
        device.flush();
        if (!device.writeOutputBytes(kEcCwRequest, sizeof kEcCwRequest, kRequestWriteTimeoutMs)) continue;
        Bytes reply;
        if (device.readInput(reply, kEcCwReplyMs) <= 2) continue;
        const int32_t mv = reply[0] | reply[1] << 8;
        if (mv != 0 && (mv < kMinMv || mv > kMaxMv)) continue;

        DeviceReading r = zowieReading(pid, L"ZOWIE EC-CW", pid == kEcCwCable ? L"USB cable" : L"2.4 GHz receiver");
        r.charging = pid == kEcCwCable;
        if (mv == 0) {
            r.connected = false;
        } else {
            r.millivolts = mv;
            r.percent = reply[2] >= 1 && reply[2] <= 100 ? reply[2] : curvePercent(mv);
        }
        addReading(r, kZowie, pid);
        return;
    }
}

void ScanContext::readZowieU2(uint16_t pid) {
    const HidInterfaceInfo* asker = u2Collection(interfaces, pid, false);
    const HidInterfaceInfo* listener = u2Collection(interfaces, pid, true);
    if (!asker || !listener) return;

    HidDevice replies, requests;
    if (!replies.openReadWrite(*listener) || !requests.openReadWrite(*asker)) return;
    replies.flush();
    if (!requests.writeOutputBytes(kU2Request, sizeof kU2Request, kRequestWriteTimeoutMs)) return;
    Bytes reply;
    bool usable = false;
    listenForInput(replies, Deadline::after(kU2ReplyMs), [&](const Bytes& report) {
        if (report.size() < 5) return true;  // ends the wait, unusable
        if (report[0] != kU2ReplyId) return false;
        usable = report[1] != kU2NoBattery && report[4] == kU2Marker;
        reply = report;
        return true;
    });
    if (!usable) return;

    std::wstring name = L"ZOWIE U2";
    if (pid != kU2Receiver) {
        // The receiver names itself, not the mouse behind it.
        name = cleanDisplayName(readHidProductString(*asker), L"ZOWIE DW mouse");
        if (name.find(L"Receiver") != std::wstring::npos) name = L"ZOWIE DW mouse";
    }
    DeviceReading r = zowieReading(pid, std::move(name), isU2Receiver(pid) ? L"2.4 GHz receiver" : L"USB cable");
    const int32_t mv = (reply[1] << 8 | reply[2]) * 10;
    if (mv == 0) {
        r.connected = false;
    } else {
        r.millivolts = mv;
        r.percent = curvePercent(mv);
        r.charging = isU2Receiver(pid) ? updateZowieTrend(initZowieStateMap()[pid], mv) : true;
    }
    addReading(r, kZowie, pid);
}

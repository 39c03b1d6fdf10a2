// The SteelSeries model table and its runner. Most families answer a request
// with the very next input report, so a query is one exchange (flush, write,
// read) and its decoding; the Arctis Pro Wireless takes its command with or
// without a leading 0, the Rival Pro's base station answers among other
// reports. A Rival 650 seen on its cable and through its receiver gives one
// reading, the cable's.
#include "devices/scan_context.h"
#include "drivers/steelseries.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr uint16_t kSteelSeries = 0x1038;
constexpr wchar_t kCable[] = L"USB cable";

constexpr uint16_t kArctis7Plus[] = {0x220E, 0x2212, 0x2216, 0x2236};
constexpr uint16_t kNova5And3P[] = {0x2269, 0x226D, 0x2232, 0x2253};
constexpr uint16_t kNova5[] = {0x2232, 0x2253};
constexpr uint16_t kNova7FourSteps[] = {0x2202, 0x2206, 0x220A, 0x223A, 0x227A, 0x22A4};  // level 0..4
constexpr uint16_t kAeroxCable[] = {0x183A, 0x1854, 0x185A, 0x1842};
constexpr uint16_t kGameBuds = 0x230A;
constexpr uint16_t kRival650Cable = 0x172B;
constexpr uint16_t kRival650Receiver = 0x1726;

// One exchange; false when it fails or the reply is shorter than needed.
bool exchangeAtLeast(HidDevice& device, const Bytes& request, int32_t timeoutMs, size_t shortest, Bytes& r) {
    return device.exchange(request, r, timeoutMs) && r.size() >= shortest;
}

// The GameBuds report each bud's level with a presence flag; the lower of the
// buds present counts.
int32_t gameBudsLevel(const Bytes& r) {
    const int32_t left = r[3] == 3 ? r[5] : -1;
    const int32_t right = r[4] == 3 ? r[6] : -1;
    if (left >= 0 && right >= 0) return std::min(left, right);
    return std::max(left, right);
}

struct Battery {
    bool connected = true;
    int32_t percent = -1;
    bool charging = false;
};

// The Arctis Nova family's 00 B0 reply, by model.
Battery decodeArctisNova(uint16_t pid, const Bytes& r) {
    Battery b;
    if (pidInList(pid, kArctis7Plus)) {
        b = {r[1] != 1, scaleToPercent(r[2], 0, 4), r[3] == 1};
    } else if (pidInList(pid, kNova5And3P)) {
        b = {r[1] != 2, clampPercent(r[3]), r[4] == 1};
    } else if (pid == kGameBuds) {
        const int32_t level = gameBudsLevel(r);
        b = {level >= 0, level >= 0 ? clampPercent(level) : -1, false};
    } else {
        b = {r[3] != 0, pidInList(pid, kNova7FourSteps) ? scaleToPercent(r[2], 0, 4) : clampPercent(r[2]),
             r[3] == 1 || r[3] == 2};
    }
    if (!b.connected) b.percent = -1;
    return b;
}

std::wstring arctisNovaName(uint16_t pid) {
    if (pidInList(pid, kArctis7Plus)) return L"SteelSeries Arctis 7+";
    if (pidInList(pid, kNova5)) return L"SteelSeries Arctis Nova 5";
    if (pidInList(pid, kNova5And3P)) return L"SteelSeries Arctis Nova 3P Wireless";
    if (pid == kGameBuds) return L"SteelSeries Arctis GameBuds";
    return L"SteelSeries Arctis Nova 7";
}

// The Aerox's level byte: bit 7 charging, the rest 0 (no headset link), 1..21
// (level in steps of 5) or a value that carries no level.
Battery decodeAerox(uint8_t byte) {
    const int32_t v = byte & 0x7F;
    if (v == 0) return {false, -1, false};
    if (v <= 21) return {true, (v - 1) * 5, (byte & 0x80) != 0};
    return {true, -1, false};
}

std::wstring aeroxName(uint16_t pid) {
    if (pid == 0x1838 || pid == 0x183A) return L"SteelSeries Aerox 3 Wireless";
    if (pid == 0x1852 || pid == 0x1854) return L"SteelSeries Aerox 5 Wireless";
    if (pid == 0x1858 || pid == 0x185A) return L"SteelSeries Aerox 9 Wireless";
    return L"SteelSeries Prime Wireless";
}

// The earlier reading of an equal key takes a cable reading's fields; its vid stays.
void mergeInto(DeviceReading& earlier, const DeviceReading& later) {
    if (later.connection != kCable) return;
    const uint16_t vid = earlier.vid;
    earlier = later;
    earlier.vid = vid;
}

}  // namespace

// --- Matchers ----------------------------------------------------------------------

bool steelSeriesMatchPageFF43(const HidInterfaceInfo& info) {
    return info.caps.UsagePage == 0xFF43 && info.caps.Usage == 0x0202;
}

bool steelSeriesMatchPageFFC0(const HidInterfaceInfo& info) {
    return info.caps.UsagePage == 0xFFC0 && info.caps.Usage == 0x0001;
}

bool steelSeriesMatchInterface0(const HidInterfaceInfo& info) {
    return info.interfaceNumber == 0 && info.caps.OutputReportByteLength != 0;
}

bool steelSeriesMatchInterface2(const HidInterfaceInfo& info) {
    return info.interfaceNumber == 2 && info.caps.OutputReportByteLength != 0;
}

bool steelSeriesMatchInterface3(const HidInterfaceInfo& info) {
    return info.interfaceNumber == 3 && info.caps.OutputReportByteLength != 0;
}

bool steelSeriesMatchInterface4(const HidInterfaceInfo& info) {
    return info.interfaceNumber == 4 && info.caps.OutputReportByteLength != 0;
}

// --- Table -------------------------------------------------------------------------

std::vector<SteelSeriesModelRow> initSteelSeriesModelTable() {
    return {
        {{0x12B3, 0x12B6, 0x12D7}, steelSeriesMatchPageFF43, querySteelSeriesArctis1},     // Arctis 1 Wireless
        {{0x1260, 0x12AD, 0x1252}, steelSeriesMatchPageFF43, querySteelSeriesArctisPro7},  // Arctis 7, Arctis Pro
        {{0x12C2}, steelSeriesMatchInterface0, querySteelSeriesArctis9},                   // Arctis 9
        {{0x1290}, steelSeriesMatchInterface0, querySteelSeriesArctisProWireless},         // Arctis Pro Wireless
        {{0x12E0, 0x225D}, steelSeriesMatchInterface4, querySteelSeriesNovaPro},           // Arctis Nova Pro Wireless
        {{0x220E, 0x2212, 0x2216, 0x2236, 0x2269, 0x226D, 0x2232, 0x2253, 0x230A, 0x2202, 0x22A1, 0x227E,
          0x2206, 0x2258, 0x229E, 0x22AD, 0x223A, 0x22A9, 0x227A, 0x22A4, 0x22A5, 0x220A, 0x22A7},
         steelSeriesMatchPageFFC0,
         querySteelSeriesArctisNova},  // Arctis 7+, Nova 3P, 5, 7, GameBuds
        {{0x1838, 0x183A, 0x1852, 0x1854, 0x1858, 0x185A, 0x1840, 0x1842},
         steelSeriesMatchInterface3,
         querySteelSeriesAerox},                                                // Aerox 3, 5, 9, Prime
        {{0x1830, 0x1872}, steelSeriesMatchInterface3, querySteelSeriesRival},  // Rival 3 Wireless (Gen 2)
        {{kRival650Cable, kRival650Receiver}, steelSeriesMatchInterface0, querySteelSeriesRival},  // Rival 650 Wireless
        {{0x1880}, steelSeriesMatchInterface2, querySteelSeriesRivalPro},                          // Rival Pro
    };
}

const std::vector<SteelSeriesModelRow> SteelSeriesModelTable = initSteelSeriesModelTable();

DeviceReading makeSteelSeriesHeadsetReading(uint16_t pid, const std::wstring& name) {
    DeviceReading reading;
    reading.key = L"steelseries:" + formatHex4(pid);
    reading.name = name;
    reading.kind = DeviceKind::Headset;
    reading.connection = L"2.4 GHz receiver";
    return reading;
}

DeviceReading makeSteelSeriesMouseReading(uint16_t pid, const std::wstring& name, bool wired) {
    DeviceReading reading = makeSteelSeriesHeadsetReading(pid, name);
    reading.kind = DeviceKind::Mouse;
    if (wired) reading.connection = kCable;
    return reading;
}

bool pidInList(uint16_t pid, std::span<const uint16_t> list) {
    return std::find(list.begin(), list.end(), pid) != list.end();
}

bool steelSeriesRequestAA(HidDevice& device, uint8_t cmd, Bytes& reply) {
    constexpr int32_t kReadMs = 1000;
    for (const Bytes& request : {Bytes{0x00, cmd, 0xAA}, Bytes{cmd, 0xAA}}) {
        if (device.exchange(request, reply, kReadMs) && !reply.empty()) return true;
    }
    return false;
}

// --- Queries -----------------------------------------------------------------------

bool querySteelSeriesArctis1(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x06, 0x12}, 1000, 4, r)) return false;
    reading = makeSteelSeriesHeadsetReading(pid, L"SteelSeries Arctis 1 Wireless");
    reading.connected = r[2] != 1;
    if (reading.connected) reading.percent = clampPercent(r[3]);
    return true;
}

bool querySteelSeriesArctisPro7(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x06, 0x18}, 1000, 3, r)) return false;
    reading = makeSteelSeriesHeadsetReading(pid, pid == 0x1252 ? L"SteelSeries Arctis Pro" : L"SteelSeries Arctis 7");
    // A level of 0 is the headset being off: no level, so no "0 %" is kept as
    // the last known one.
    reading.connected = r[2] != 0;
    if (reading.connected) reading.percent = clampPercent(r[2]);
    return true;
}

bool querySteelSeriesArctis9(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x00, 0x20}, 1000, 5, r)) return false;
    reading = makeSteelSeriesHeadsetReading(pid, L"SteelSeries Arctis 9");
    reading.percent = scaleToPercent(r[3], 100, 154);
    reading.charging = r[4] == 1;
    return true;
}

bool querySteelSeriesArctisProWireless(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!steelSeriesRequestAA(device, 0x41, r)) return false;
    // A headset that takes only the second form of each command lets the
    // first one wait out its second each time; once it has answered, the
    // level is worth that wait.
    reading = makeSteelSeriesHeadsetReading(pid, L"SteelSeries Arctis Pro Wireless");
    reading.connected = r[0] != 2;
    if (!reading.connected) return true;
    if (steelSeriesRequestAA(device, 0x40, r) && r[0] <= 4) reading.percent = scaleToPercent(r[0], 0, 4);
    return true;
}

bool querySteelSeriesNovaPro(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x06, 0xB0}, 1000, 16, r)) return false;
    reading = makeSteelSeriesHeadsetReading(pid, L"SteelSeries Arctis Nova Pro Wireless");
    reading.connected = r[15] != 1;
    reading.charging = r[15] == 2;
    if (reading.connected) reading.percent = scaleToPercent(r[6], 0, 8);
    return true;
}

bool querySteelSeriesArctisNova(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x00, 0xB0}, 1000, 7, r)) return false;
    reading = makeSteelSeriesHeadsetReading(pid, arctisNovaName(pid));
    const Battery b = decodeArctisNova(pid, r);
    reading.connected = b.connected;
    reading.percent = b.percent;
    reading.charging = b.charging;
    return true;
}

bool querySteelSeriesAerox(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    const bool wired = pidInList(pid, kAeroxCable);
    Bytes r;
    if (!exchangeAtLeast(device, {0x00, static_cast<uint8_t>(wired ? 0x92 : 0xD2)}, 300, 2, r)) return false;
    reading = makeSteelSeriesMouseReading(pid, aeroxName(pid), wired);
    const Battery b = decodeAerox(r[1]);
    reading.connected = b.connected;
    reading.percent = b.percent;
    reading.charging = b.charging;
    return true;
}

bool querySteelSeriesRival(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    Bytes r;
    if (!exchangeAtLeast(device, {0x00, 0xAA, 0x01}, 300, 3, r)) return false;
    const bool rival650 = pid == kRival650Cable || pid == kRival650Receiver;
    const wchar_t* name = rival650        ? L"SteelSeries Rival 650 Wireless"
                          : pid == 0x1872 ? L"SteelSeries Rival 3 Wireless Gen 2"
                                          : L"SteelSeries Rival 3 Wireless";
    reading = makeSteelSeriesMouseReading(pid, name, pid == kRival650Cable);
    // Cable and receiver share one key, so the mouse is one device.
    if (rival650) reading.key = L"steelseries:" + formatHex4(kRival650Cable);
    reading.percent = clampPercent(r[0]);
    reading.charging = r[2] != 0;
    return true;
}

bool querySteelSeriesRivalPro(HidDevice& device, uint16_t pid, DeviceReading& reading) {
    constexpr uint32_t kReplyWindowMs = 500;
    Bytes r;
    // A report too short to hold the answer ends the wait as well, unanswered.
    const auto answerOrTooShort = [](const Bytes& x) { return x.size() < 3 || (x[0] == 0x92 && x[1] == 0); };
    if (!requestReply(device, {0x00, 0x92}, answerOrTooShort, r, kReplyWindowMs) || r.size() < 3 || r[2] > 100)
        return false;
    reading = makeSteelSeriesMouseReading(pid, L"SteelSeries Rival Pro", false);
    reading.connection = L"UWB base station";
    reading.percent = r[2];
    return true;
}

// --- Runner ------------------------------------------------------------------------

void ScanContext::scanSteelSeriesTable() {
    for (const uint32_t packed : unclaimedProducts(kSteelSeries)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        const auto row = std::find_if(SteelSeriesModelTable.begin(), SteelSeriesModelTable.end(),
                                      [pid](const SteelSeriesModelRow& x) { return pidInList(pid, x.pids); });
        if (row == SteelSeriesModelTable.end()) continue;
        for (const HidInterfaceInfo& info : interfaces) {
            if (info.vid != kSteelSeries || info.pid != pid || !row->matcher(info)) continue;
            HidDevice device;
            DeviceReading reading;
            if (!device.openReadWrite(info) || !row->query(device, pid, reading)) continue;
            const auto twin = std::find_if(readings.begin(), readings.end(),
                                           [&](const DeviceReading& x) { return x.key == reading.key; });
            if (twin != readings.end()) {
                mergeInto(*twin, reading);
                claim(kSteelSeries, pid);
            } else {
                addReading(reading, kSteelSeries, pid);
            }
            break;
        }
    }
}

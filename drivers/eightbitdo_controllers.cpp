// 8BitDo controllers (vid 2DC8). Receivers and newer controllers answer three
// vendor commands on a 64-byte vendor collection: status (is a controller
// there), battery, and device (which pid the controller runs as, telling a
// controller on its cable from one behind the receiver). Older models have no
// such collection and put their battery into the game-pad report, some only
// after feature report 6 was read. The Ultimate 2 keeps one key on all its
// pids and remembers its last level for the cable, which reports none.
#include "drivers/eightbitdo_controllers.h"

#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <optional>

int32_t lastUltimate2Level = -1;

void resetEightBitDoState() { lastUltimate2Level = -1; }

namespace {

constexpr uint16_t k8BitDo = 0x2DC8;

constexpr EightBitDoModelRow kEightBitDoModelTable[] = {
    {0x310B, L"8BitDo Ultimate 2 Wireless", false},   // Ultimate 2 Wireless
    {0x6012, L"8BitDo Ultimate 2", false},            // Ultimate 2
    {0x6013, L"8BitDo Ultimate 2 Wireless", false},   // Ultimate 2 Wireless receiver
    {0x202F, L"8BitDo Ultimate 3-mode", false},       // Ultimate 3-mode
    {0x202E, L"8BitDo Ultimate 3-mode", false},       // Ultimate 3-mode
    {0x301B, L"8BitDo Ultimate 2C Wireless", false},  // Ultimate 2C Wireless
    {0x301A, L"8BitDo Ultimate 2C Wireless", false},  // Ultimate 2C Wireless
    {0x310A, L"8BitDo Ultimate 2C Wireless", false},  // Ultimate 2C Wireless
    {0x3012, L"8BitDo Ultimate 2.4G", false},         // Ultimate 2.4G
    {0x3013, L"8BitDo Ultimate 2.4G", false},         // Ultimate 2.4G
    {0x3109, L"8BitDo Ultimate 2.4G", false},         // Ultimate 2.4G receiver
    {0x6007, L"8BitDo Ultimate Bluetooth", false},    // Ultimate Bluetooth
    {0x6009, L"8BitDo Pro 3", true},                  // Pro 3
    {0x6003, L"8BitDo Pro 2", true},                  // Pro 2
    {0x6006, L"8BitDo Pro 2", true},                  // Pro 2
    {0x6001, L"8BitDo SN30 Pro", true},               // SN30 Pro
    {0x6101, L"8BitDo SN30 Pro", true},               // SN30 Pro
    {0x6000, L"8BitDo SF30 Pro", true},               // SF30 Pro
    {0x6100, L"8BitDo SF30 Pro", true},               // SF30 Pro
};

constexpr uint16_t kUltimate2Pids[] = {0x6012, 0x6013, 0x310B};
// What the device command reports while the controller is not on its cable.
constexpr uint16_t kOffCablePids[] = {0x6013, 0x3109};
constexpr uint16_t kLongGamePadPid = 0x6012;  // its game-pad report carries the battery only from byte 34 on

constexpr CollectionSelector kVendorA = {.usagePage = 0xFFA0, .usage = 0x0001, .inputLength = 64, .outputLength = 64};
constexpr CollectionSelector kVendorB = {.usagePage = 0xFF7A, .usage = 0x0001, .inputLength = 64, .outputLength = 64};
constexpr CollectionSelector kJoystick = {.usagePage = 0x0001, .usage = 0x0004, .inputLength = 15};
constexpr CollectionSelector kGamePad = {.usagePage = 0x0001, .usage = 0x0005, .inputLength = 15};

constexpr uint32_t kReplyMs = 300;
constexpr uint32_t kGamePadListenMs = 600;
constexpr size_t kMinReplyLength = 19;
constexpr size_t kMinDeviceReplyLength = 24;
constexpr uint8_t kStatusKey = 0x20, kBatteryKey = 0x21, kDeviceKey = 0x00;
const Bytes kStatusCommand = {0x81, 0x04, 0x20, 0x01};
const Bytes kBatteryCommand = {0x81, 0x04, 0x21, 0x01, 0x00, 0x00, 0x06};
const Bytes kDeviceCommand = {0x81, 0x04, 0x00, 0x01};
constexpr uint8_t kGamePadFeature = 6;

template <size_t N>
bool contains(const uint16_t (&pids)[N], uint16_t pid) {
    return std::find(std::begin(pids), std::end(pids), pid) != std::end(pids);
}

bool isUltimate2(uint16_t pid) { return contains(kUltimate2Pids, pid); }

const EightBitDoModelRow* findModel(uint16_t pid) {
    for (const auto& row : kEightBitDoModelTable)
        if (row.pid == pid) return &row;
    return nullptr;
}

std::wstring keyFor(uint16_t pid) { return isUltimate2(pid) ? L"8bitdo:ultimate2" : L"8bitdo:" + formatHex4(pid); }

// Bit 7 charging, bits 0-6 the level.
struct LevelByte {
    int32_t level;
    bool charging;
};
LevelByte decodeLevelByte(uint8_t b) { return {b & 0x7F, (b & 0x80) != 0}; }

DeviceReading startReading(const HidInterfaceInfo& info, const wchar_t* connection, int32_t grace) {
    DeviceReading r;
    r.key = keyFor(info.pid);
    r.name = eightBitDoModelName(info);
    r.kind = DeviceKind::Controller;
    r.connection = connection;
    r.graceSeconds = grace;
    return r;
}

// Path 1: the vendor commands. nullopt when the collection cannot tell.
std::optional<DeviceReading> readByCommands(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    DeviceReading r = startReading(info, L"2.4 GHz dongle or USB", 1800);
    const bool ultimate2 = isUltimate2(info.pid);

    Bytes reply;
    const bool controllerAbsent = eightBitDoTransact(device, kStatusCommand, kStatusKey, reply) && reply[18] == 0;
    if (!controllerAbsent && eightBitDoTransact(device, kBatteryCommand, kBatteryKey, reply)) {
        const LevelByte b = decodeLevelByte(reply[18]);
        if (b.level >= 1 && b.level <= 100) {
            r.percent = b.level;
            r.charging = b.charging && b.level != 100;
            if (ultimate2) lastUltimate2Level = b.level;
            return r;
        }
    }

    const bool answered =
        eightBitDoTransact(device, kDeviceCommand, kDeviceKey, reply) && reply.size() >= kMinDeviceReplyLength;
    const uint16_t runningAs = answered ? static_cast<uint16_t>(reply[22] | reply[23] << 8) : 0;
    if (answered && !contains(kOffCablePids, runningAs)) {
        r.connection = L"USB cable";
        r.charging = true;
        if (ultimate2 && lastUltimate2Level >= 0) r.percent = lastUltimate2Level;
        return r;
    }
    if (answered || contains(kOffCablePids, info.pid)) {
        if (ultimate2 && lastUltimate2Level >= 0) r.asleep = true;
        else r.connected = false;
        return r;
    }
    return std::nullopt;
}

// Path 2: the game-pad report.
std::optional<DeviceReading> readByGamePadReport(const HidInterfaceInfo& info, const EightBitDoModelRow& model) {
    HidDevice device;
    bool open = false;
    if (model.readFeature6First && info.caps.FeatureReportByteLength > 0 && device.openReadWrite(info)) {
        Bytes ignored;
        device.getFeature(kGamePadFeature, ignored);
        open = true;
    }
    if (!open && !device.openReadOnly(info)) return std::nullopt;

    const size_t minLength = info.pid == kLongGamePadPid ? 34 : 15;
    std::optional<LevelByte> battery;
    listenForInput(device, Deadline::after(kGamePadListenMs), [&](const Bytes& report) {
        if (report.size() < minLength || (report[0] != 0x01 && report[0] != 0x04)) return false;
        const LevelByte b = decodeLevelByte(report[14]);
        if (b.level > 100) return false;
        battery = b;
        return true;
    });
    if (!battery) return std::nullopt;

    const bool bluetooth = info.path.find(L"00001124") != std::wstring::npos;
    DeviceReading r = startReading(info, bluetooth ? L"Bluetooth" : L"2.4 GHz dongle or USB", 180);
    r.percent = battery->level;
    r.charging = battery->charging && battery->level < 100;
    if (isUltimate2(info.pid) && battery->level != 0) lastUltimate2Level = battery->level;
    return r;
}

// Connected with a level or awake beats asleep, asleep beats not connected.
int rank(const DeviceReading& r) { return !r.connected ? 0 : r.asleep ? 1 : 2; }

}  // namespace

bool eightBitDoTransact(HidDevice& device, const Bytes& request, uint8_t replyKey, Bytes& reply) {
    // A short report ends the wait as a failure; other replies are dropped.
    const auto decisive = [replyKey](const Bytes& r) {
        return r.size() < kMinReplyLength || (r[0] == 0x02 && r[1] == 0x04 && r[4] == replyKey && r[5] == 0x01);
    };
    return requestReply(device, request, decisive, reply, kReplyMs) && reply.size() >= kMinReplyLength;
}

std::wstring eightBitDoModelName(const HidInterfaceInfo& info) {
    if (const EightBitDoModelRow* row = findModel(info.pid)) return row->name;
    const std::wstring product = readHidProductString(info);
    if (product.empty()) return L"8BitDo Wireless Controller";
    if (product.starts_with(L"8BitDo") || product.starts_with(L"8Bitdo")) return product;
    return L"8BitDo " + product;
}

void ScanContext::scan8BitDoControllers() {
    // The Ultimate 2's pids share one key: a receiver left plugged in while
    // its controller charges on the cable must not hide the live reading.
    const auto add = [this](const DeviceReading& reading, uint16_t pid) {
        const auto same = std::find_if(readings.begin(), readings.end(),
                                       [&](const DeviceReading& r) { return r.key == reading.key; });
        if (same == readings.end()) {
            addReading(reading, k8BitDo, pid);
            return;
        }
        if (rank(reading) > rank(*same)) {
            *same = reading;
            same->vid = k8BitDo;
        }
        claim(k8BitDo, pid);
    };

    for (uint32_t packed : unclaimedProducts(k8BitDo)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        for (const auto& info : interfaces) {
            if (info.vid != k8BitDo || info.pid != pid) continue;
            if (!matchesCollection(info, kVendorA) && !matchesCollection(info, kVendorB)) continue;
            if (auto reading = readByCommands(info)) {
                add(*reading, pid);
                break;
            }
        }
        const EightBitDoModelRow* model = findModel(pid);
        if (isClaimed(k8BitDo, pid) || !model) continue;
        for (const auto& info : interfaces) {
            if (info.vid != k8BitDo || info.pid != pid) continue;
            if (!matchesCollection(info, kJoystick) && !matchesCollection(info, kGamePad)) continue;
            if (auto reading = readByGamePadReport(info, *model)) {
                add(*reading, pid);
                break;
            }
        }
    }
}

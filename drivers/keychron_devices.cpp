// Keychron mice (3434) in three passes, each over its own protocol: the Nape
// Pro through the echo commands of its raw-HID collection (receiver first,
// then cable); the mice behind the D030/D031 receivers through the Feature51
// battery frame, keyed by the mouse but claiming the receiver; then every
// other unclaimed Keychron product with a 65-byte vendor collection through
// the checksummed command frames, where a 4K receiver answers its status for
// another vendor and its level comes from the wireless-status reply.
#include "devices/scan_context.h"
#include "drivers/feature51_protocol.h"
#include "drivers/keychron_protocol.h"
#include "drivers/toolkit.h"

#include <optional>

namespace {

constexpr uint16_t kKeychron = 0x3434;

struct NapeLink {
    uint16_t pid;
    bool receiver;
};

constexpr NapeLink kNapeLinks[] = {
    {0xD026, true},   // Nape Pro, receiver
    {0x0440, false},  // Nape Pro, cable
};
constexpr uint16_t kNapeMouse = 0x0440;  // as the receiver's paired list names it
// The input length is not looked at.
constexpr CollectionSelector kRawHidCollection{.usagePage = 0xFF60, .usage = 0x61, .outputLength = exactly(33)};
constexpr uint8_t kPairedListCommand[] = {0xB2};
constexpr uint8_t kBatteryCommand[] = {0xA7, 0x31};
constexpr size_t kPairedRecords[] = {2, 7, 12};  // offsets of the paired list's 5-byte records

constexpr uint16_t kMouseReceivers[] = {0xD030, 0xD031};
constexpr CollectionSelector kFeature51Collection{.usagePage = kFeature51UsagePage, .featureLength = 16};
constexpr uint32_t kFeature51PollsMs[] = {40, 40, 40, 40, 40};

struct MouseName {
    uint16_t id;
    const wchar_t* name;
};

// By the mouse PID a receiver reports.
constexpr MouseName kReceiverMice[] = {
    {0xD032, L"Keychron M3"},       // M3
    {0xD033, L"Keychron M3"},       // M3
    {0xD035, L"Keychron M1"},       // M1
    {0xD036, L"Keychron M3 mini"},  // M3 mini
    {0xD03E, L"Keychron M3 mini"},  // M3 mini
    {0xD03B, L"Keychron M2"},       // M2
    {0xD03D, L"Keychron M2 mini"},  // M2 mini
    {0xD03F, L"Keychron M6"},       // M6
    {0xD044, L"Keychron M7"},       // M7
};

// By the model code a 4K mouse answers to command 0x40.
constexpr MouseName kFourKMice[] = {
    {0x0624, L"Keychron M6 4K"},       // M6 4K
    {0x0621, L"Keychron M4 4K"},       // M4 4K
    {0x0620, L"Keychron M3 mini 4K"},  // M3 mini 4K
    {0x0622, L"Keychron M3 mini 4K"},  // M3 mini 4K
    {0x07A0, L"Keychron M3 4K"},       // M3 4K
};

constexpr uint16_t kCommandPagesFrom = 0xFF00;
constexpr uint16_t kCommandReportLength = 65;
constexpr uint16_t kFourKPage = 0xFF0A, kFourKUsage = 0x0001;
constexpr uint16_t kNotFourKVendor = 0x362D;  // answers on the 4K collection without being a 4K mouse
constexpr uint8_t kStatusCommand = 0x01, kWirelessCommand = 0x41, kModelCommand = 0x40;

constexpr wchar_t kReceiverLink[] = L"2.4 GHz receiver";
constexpr wchar_t kCableLink[] = L"USB cable";

const wchar_t* nameFor(std::span<const MouseName> table, uint16_t id) {
    for (const MouseName& row : table)
        if (row.id == id) return row.name;
    return nullptr;
}

std::wstring keychronMouseName(const std::wstring& product) {
    if (product.empty() || product.find(L"Link") != std::wstring::npos ||
        product.find(L"Receiver") != std::wstring::npos)
        return L"Keychron mouse";
    return product;
}

DeviceReading mouseReading(std::wstring key, std::wstring name, const wchar_t* connection, int32_t percent,
                           bool charging) {
    DeviceReading r;
    r.key = std::move(key);
    r.name = std::move(name);
    r.connection = connection;
    r.kind = DeviceKind::Mouse;
    r.percent = percent;
    r.charging = charging;
    r.vid = kKeychron;
    return r;
}

// Whether the receiver's paired list shows the Nape Pro connected; the last
// record naming it decides.
bool napeProPaired(const Bytes& list) {
    if (list.size() <= 16) return false;
    bool connected = false;
    for (size_t at : kPairedRecords)
        if (le16At(list, at + 2) == kNapeMouse) connected = list[at + 4] == 1;
    return connected;
}

std::optional<DeviceReading> readNapePro(const HidInterfaceInfo& info, bool receiver) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    Bytes reply;
    if (receiver && !(keychronEchoCommand(device, kPairedListCommand, reply) && napeProPaired(reply)))
        return std::nullopt;
    if (!keychronEchoCommand(device, kBatteryCommand, reply) || reply[2] > 100) return std::nullopt;
    return mouseReading(L"keychron:nape", L"Keychron Nape Pro", receiver ? kReceiverLink : kCableLink, reply[2],
                        reply[3] != 0);
}

std::optional<DeviceReading> readReceiverMouse(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info) && !device.openNoAccess(info)) return std::nullopt;
    std::optional<Feature51Battery> battery;
    Bytes reply;
    pollFeatureReply(device, feature51Request(kFeature51BatteryQuery), kFeature51ReportId, kFeature51PollsMs,
                     [&](const Bytes& r) {
                         battery = decodeFeature51Battery(r);
                         return battery ? PollVerdict::Take : PollVerdict::Skip;
                     },
                     reply);
    if (!battery || battery->link != 1 || battery->vid != kKeychron || battery->level > 100) return std::nullopt;
    const wchar_t* name = nameFor(kReceiverMice, battery->pid);
    return mouseReading(L"keychron:" + formatHex4(battery->pid), name ? name : L"Keychron mouse", kReceiverLink,
                        battery->level, battery->charging == 1);
}

// What the command frames give: a level, a charging flag and the link.
struct CommandLevel {
    int32_t percent;
    bool charging;
    const wchar_t* connection;
};

// The status reply of a receiver answering for its own mouse.
std::optional<CommandLevel> receiverStatusLevel(const Bytes& a) {
    if (le16At(a, 6) != kKeychron || a[11] > 100) return std::nullopt;
    return CommandLevel{a[11], a[10] != 0, kReceiverLink};
}

// The wireless-status reply of a 4K mouse: its own flag and level bytes.
std::optional<CommandLevel> fourKLevel(const Bytes& b) {
    if (b[6] < 1 || b[6] > 100) return std::nullopt;
    return CommandLevel{b[6], b[5] != 0, kReceiverLink};
}

// The wireless-status reply of any other receiver.
std::optional<CommandLevel> wirelessLevel(const Bytes& b) {
    if (b[10] > 3 || b[11] > 100) return std::nullopt;
    return CommandLevel{b[11], b[10] == 1, kReceiverLink};
}

// The status reply of a mouse on its cable; a level of 0 there is no level.
std::optional<CommandLevel> cableStatusLevel(const Bytes& a) {
    if (a[10] > 3 || a[11] < 1 || a[11] > 100 || a[5] < 1 || a[5] > 8) return std::nullopt;
    return CommandLevel{a[11], a[10] == 1, kCableLink};
}

bool isFourKCollection(const HidInterfaceInfo& info, const Bytes& status) {
    const uint16_t vendor = le16At(status, 6);
    return info.caps.UsagePage == kFourKPage && info.caps.Usage == kFourKUsage && vendor != kKeychron &&
           vendor != kNotFourKVendor;
}

std::optional<DeviceReading> readCommandCollection(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    const wchar_t* model = nullptr;
    Bytes a, b, c;
    const bool gotStatus = keychronTransact(device, kStatusCommand, a, 0x01);
    std::optional<CommandLevel> level = gotStatus ? receiverStatusLevel(a) : std::nullopt;
    if (!level && gotStatus && isFourKCollection(info, a)) {
        if (!keychronTransact(device, kWirelessCommand, b, 0x01) || !(level = fourKLevel(b))) return std::nullopt;
        if (keychronTransact(device, kModelCommand, c, 0x00)) model = nameFor(kFourKMice, le16At(c, 4));
    } else if (!level) {
        if (keychronTransact(device, kWirelessCommand, b, 0x01)) level = wirelessLevel(b);
        if (!level && gotStatus) level = cableStatusLevel(a);
        if (!level) return std::nullopt;
    }
    return mouseReading(L"keychron:" + formatHex4(info.pid), model ? model : keychronMouseName(readHidProductString(info)),
                        level->connection, level->percent, level->charging);
}

bool isCommandCollection(const HidInterfaceInfo& info) {
    return info.caps.UsagePage >= kCommandPagesFrom && info.caps.InputReportByteLength == kCommandReportLength &&
           info.caps.OutputReportByteLength == kCommandReportLength;
}

// The Nape Pro, claims aside: the first link that reads ends the pass.
void scanNapePro(ScanContext& ctx) {
    for (const NapeLink& link : kNapeLinks)
        for (const HidInterfaceInfo* info : findCollections(ctx.interfaces, kKeychron, link.pid, kRawHidCollection)) {
            if (auto reading = readNapePro(*info, link.receiver)) {
                ctx.addReading(*reading, kKeychron, link.pid);
                return;
            }
        }
}

// The mice behind the Feature51 receivers, claims aside.
void scanReceiverMice(ScanContext& ctx) {
    for (uint16_t receiver : kMouseReceivers)
        for (const HidInterfaceInfo* info : findCollections(ctx.interfaces, kKeychron, receiver, kFeature51Collection))
            if (auto reading = readReceiverMouse(*info)) {
                ctx.addReading(*reading, kKeychron, receiver);
                break;
            }
}

// Every Keychron product left, over the command frames.
void scanCommandProducts(ScanContext& ctx) {
    for (uint32_t packed : ctx.unclaimedProducts(kKeychron)) {
        const auto pid = static_cast<uint16_t>(packed >> 16);
        for (const HidInterfaceInfo* info : findCollections(ctx.interfaces, kKeychron, pid, CollectionSelector{})) {
            if (!isCommandCollection(*info)) continue;
            if (auto reading = readCommandCollection(*info)) {
                ctx.addReading(*reading, kKeychron, pid);
                break;
            }
        }
    }
}

}  // namespace

void ScanContext::scanKeychronDevices() {
    scanNapePro(*this);
    scanReceiverMice(*this);
    scanCommandProducts(*this);
}

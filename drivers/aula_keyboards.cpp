// AULA and MCHOSE 2.4 GHz keyboard receivers. Three receivers speak the polled
// 0x13 protocol, with a model query for MCHOSE receivers whose product string
// says so; the 372E:106C receiver speaks the framed 0x09 0x66 protocol. A
// polled keyboard may leave the model query unanswered and answer only the
// battery request's last send, on any of the receiver's vendor collections, so
// each collection has both queries in full; a receiver whose keyboard is off
// costs all of them in every scan.
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/aula_protocol.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Time limits handed to aulaRawHidTransact; a polled collection whose keyboard is off can cost up
// to 1300 + 4000 ms before the next collection is tried.
constexpr uint32_t kModelQueryMs = 1300;
constexpr uint32_t kBatteryQueryMs = 4000;
// Model keys are compared whole, six bytes at a time, against the model reply at byte 5 and then
// byte 4.
constexpr size_t kModelKeyLength = 6;
constexpr uint16_t kMchoseVid = 0x41E4;

struct AulaReceiver {
    uint16_t vid, pid;
};
// Receivers for the polled protocol; each is read on its own, and a claimed one is skipped.
constexpr AulaReceiver kPolledReceivers[] = {
    {0x3554, 0xFA09},
    {0x3554, 0xFB40},
    {0x41E4, 0x2001},
};
constexpr AulaReceiver kFramedReceiver{0x372E, 0x106C};

// Matches usage 0x0002 on any usage page; isPolledCollection narrows the page to 0xFF02 or 0xFF04.
constexpr CollectionSelector kPolledCollection{kAnyField, 0x0002, kAnyField, kAulaFrameLength, kAulaFrameLength};
constexpr CollectionSelector kFramedCollection{0xFF60, 0x0061, kAnyField, kAulaFrameLength, kAulaFrameLength};

struct AulaModelRow {
    uint8_t key[kModelKeyLength];
    const wchar_t* name;
};

// Every key here is distinct, so row order does not change which name a reply gets.
constexpr AulaModelRow AulaModelTable[] = {
    {{0x03, 0x00, 0x00, 0x00, 0x02, 0x1C}, L"MCHOSE G87"},
    {{0x03, 0x00, 0x00, 0x00, 0x00, 0x77}, L"MCHOSE K99"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0xDF}, L"MCHOSE K99 V2"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0x32}, L"MCHOSE G98"},
    {{0x03, 0x00, 0x00, 0x00, 0x00, 0xD6}, L"MCHOSE X75"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x03}, L"MCHOSE G98 Pro"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0xC6}, L"MCHOSE X75 V2"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0x15}, L"MCHOSE G75 Pro"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x18}, L"MCHOSE G98 V2"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x2B}, L"MCHOSE UT98"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x01}, L"MCHOSE Z75"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x09}, L"MCHOSE Z75S"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0xC7}, L"MCHOSE KX75"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0x74}, L"MCHOSE GX87"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0xED}, L"MCHOSE GX87 V2"},
    {{0x03, 0x00, 0x00, 0x00, 0x01, 0x35}, L"MCHOSE K87"},
    {{0x03, 0x00, 0x00, 0x00, 0x03, 0x35}, L"MCHOSE G75 V2"},
    {{0x0A, 0x00, 0x00, 0x00, 0x00, 0x34}, L"MCHOSE G87 V2"},
};
// Adding or removing a row means updating this count.
static_assert(std::size(AulaModelTable) == 18);

bool isPolledCollection(const HidInterfaceInfo& info) {
    return (info.caps.UsagePage == 0xFF02 || info.caps.UsagePage == 0xFF04) && matchesCollection(info, kPolledCollection);
}

// Returns null when the reply is too short to hold a key at the offset: at offset 5 a 10-byte
// reply needs 11 bytes, so it fails, while offset 4 needs only 10.
const wchar_t* modelNameAt(const Bytes& reply, size_t offset) {
    if (reply.size() < offset + kModelKeyLength) return nullptr;
    for (const AulaModelRow& row : AulaModelTable)
        if (std::memcmp(row.key, reply.data() + offset, kModelKeyLength) == 0) return row.name;
    return nullptr;
}

// The model's name from a model reply: the key at byte 5, else at byte 4.
const wchar_t* modelName(const Bytes& reply) {
    // For example, a reply with 03 00 00 00 01 DF at bytes 4-9 misses at byte 5 and gives "MCHOSE
    // K99 V2" from byte 4.
    const wchar_t* name = modelNameAt(reply, 5);
    return name ? name : modelNameAt(reply, 4);
}

// A case-sensitive substring test on the receiver's product string.
bool asksForModel(const std::wstring& product) {
    return product.find(L"2.4G Wireless Receiver") != std::wstring::npos ||
           product.find(L"MCHOSE 2.4G Wireless") != std::wstring::npos;
}

DeviceReading aulaReading(uint16_t vid, uint16_t pid, std::wstring name, int32_t level, bool charging, int32_t grace) {
    DeviceReading r;
    r.key = L"aula:" + formatHex4(vid) + L":" + formatHex4(pid);
    r.name = std::move(name);
    r.kind = DeviceKind::Keyboard;
    r.connection = L"2.4 GHz receiver";
    r.percent = level;
    r.charging = charging;
    r.graceSeconds = grace;
    return r;
}

// Walks every interface, not findCollections, and stops at the first collection that yields a
// level; a failed model query only loses the model name.
bool readPolled(ScanContext& ctx, const AulaReceiver& receiver) {
    for (const HidInterfaceInfo& info : ctx.interfaces) {
        if (info.vid != receiver.vid || info.pid != receiver.pid || !isPolledCollection(info)) continue;
        HidDevice device;
        if (!device.openReadWrite(info)) continue;
        const wchar_t* model = nullptr;
        Bytes reply;
        if (asksForModel(readHidProductString(info)) && aulaRawHidTransact(device, kAulaCommandModel, reply, kModelQueryMs))
            model = modelName(reply);
        if (!aulaRawHidTransact(device, kAulaCommandBattery, reply, kBatteryQueryMs)) continue;
        // Byte 5 holds the level; 0 or above 100 moves on to the next collection. Charging is the
        // high nibble of byte 6 being 1: 0x12 counts as charging, 0x21 does not.
        const int32_t level = reply[5];
        if (level < 1 || level > 100) continue;
        // Without a model name, the receiver's vendor id picks the generic name.
        const wchar_t* name = model                          ? model
                              : receiver.vid == kMchoseVid ? L"MCHOSE wireless keyboard"
                                                           : L"AULA wireless keyboard";
        ctx.addReading(aulaReading(receiver.vid, receiver.pid, name, level, (reply[6] >> 4) == 1, 1800),
                       receiver.vid, receiver.pid);
        return true;
    }
    return false;
}

bool readFramed(ScanContext& ctx, const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    // Stale input is flushed before the command frames go out.
    device.flush();
    AulaSession session(device);
    for (const Bytes& frame : buildAulaCommandFrames(1))
        if (!session.transact(frame)) return false;
    Bytes report;
    // Reads go on until the level is known and the session says it is complete, or a read fails; a
    // level without completion is still reported.
    while (session.level < 0 || !session.complete) {
        const uint64_t now = win32().GetTickCount64();
        // Clamped so a passed deadline gives 0 instead of wrapping: a deadline of 5000 at tick
        // 5200 gives 0.
        const int32_t left = session.deadline > now ? static_cast<int32_t>(session.deadline - now) : 0;
        if (!session.readReport(report, left)) break;
    }
    if (session.level < 0) return false;
    // A grace of 0 seconds, unlike the polled receivers' 1800.
    ctx.addReading(aulaReading(kFramedReceiver.vid, kFramedReceiver.pid, L"AULA wireless keyboard", session.level,
                               aulaChargingState(session.state), 0),
                   kFramedReceiver.vid, kFramedReceiver.pid);
    return true;
}

}  // namespace

// The return value of readPolled is not used; each unclaimed polled receiver is tried in every
// scan.
void ScanContext::scanAulaKeyboards() {
    for (const AulaReceiver& receiver : kPolledReceivers)
        if (!isClaimed(receiver.vid, receiver.pid)) readPolled(*this, receiver);

    if (isClaimed(kFramedReceiver.vid, kFramedReceiver.pid)) return;
    // Only the first framed collection that yields a reading is used.
    for (const HidInterfaceInfo* info :
         findCollections(interfaces, kFramedReceiver.vid, kFramedReceiver.pid, kFramedCollection))
        if (readFramed(*this, *info)) break;
}

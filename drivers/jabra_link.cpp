// Jabra Link dongles (0B0E): the headset behind the dongle answers small
// framed commands on the dongle's vendor collection, one for the battery and
// one for its name. The name is asked once per dongle model and forgotten
// when the dongle says no headset is connected, so a headset paired later is
// asked again. Replies carry the request's sequence number; others are stale.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "devices/utf8.h"
#include "drivers/jabra_link.h"
#include "drivers/toolkit.h"

#include <map>
#include <string_view>

namespace {

constexpr uint16_t kVid = 0x0B0E;
constexpr uint16_t kDonglePids[] = {0x24C7, 0x24C8, 0x24C9, 0x24CA, 0x24E9, 0x2E50, 0x2E51, 0x2E56, 0x2E57};
constexpr CollectionSelector kSelector{0xFF00, kAnyField, kAnyField, 64, 64, 0};
constexpr int32_t kWriteTimeoutMs = 300;
constexpr uint32_t kBatteryWindowMs = 700;
constexpr uint32_t kNameWindowMs = 400;
constexpr uint8_t kCommandBattery = 0x12, kSubBattery = 0x02;
constexpr uint8_t kCommandName = 0x02, kSubName = 0x00;
constexpr uint8_t kErrorReply = 0xFE;

// Exchange results.
constexpr int32_t kReplied = 0;
constexpr int32_t kNoHeadset = 1;
constexpr int32_t kNoAnswer = 2;

// Process-wide, never reset outside tests; scanning thread only.
uint8_t jabraSequence = 0;

std::map<uint16_t, std::wstring>& jabraNameCache() {
    static std::map<uint16_t, std::wstring> cache;
    return cache;
}

const wchar_t* jabraDefaultName() { return L"Jabra headset"; }

// Decides one reply to the request with sequence seq: kReplied with the
// payload, kNoHeadset, or -1 for one to read past.
int32_t judgeReply(const Bytes& r, uint8_t seq, uint8_t command, uint8_t sub, Bytes& payload) {
    if (r.size() < 6 || r[0] != 0x05 || r[1] != 0x00 || r[2] != 0x04 || r[3] != seq || r[4] < 0xC0) return -1;
    if (r[5] == kErrorReply) return kNoHeadset;
    if (r.size() <= 6 || r[5] != command) return -1;
    const size_t n = r[4] & 0x3F;
    if (n <= 5 || n >= r.size() || r[6] != sub) return -1;
    payload.assign(r.begin() + 7, r.begin() + static_cast<std::ptrdiff_t>(n) + 1);
    return kReplied;
}

int32_t jabraTransact(HidDevice& device, uint8_t command, uint8_t sub, Bytes& payload, uint32_t timeoutMs) {
    const uint8_t seq = jabraSequence++;
    device.flush();
    if (!device.writeOutput({0x05, 0x04, 0x00, seq, 0x46, command, sub}, kWriteTimeoutMs)) return kNoAnswer;
    int32_t result = kNoAnswer;
    listenForInput(device, Deadline::after(timeoutMs), [&](const Bytes& reply) {
        const int32_t verdict = judgeReply(reply, seq, command, sub, payload);
        if (verdict < 0) return false;
        result = verdict;
        return true;
    });
    return result;
}

// The headset's name: q[0] = its length L, then L bytes of UTF-8.
std::wstring askHeadsetName(HidDevice& device) {
    Bytes q;
    if (jabraTransact(device, kCommandName, kSubName, q, kNameWindowMs) != kReplied || q.empty() || q[0] == 0 ||
        q.size() < size_t{q[0]} + 1u)
        return jabraDefaultName();
    const std::string_view utf8(reinterpret_cast<const char*>(q.data() + 1), q[0]);
    return cleanDisplayName(utf8ToWide(utf8), jabraDefaultName());
}

}  // namespace

void resetJabraState() {
    jabraSequence = 0;
    jabraNameCache().clear();
}

void ScanContext::scanJabraDongles() {
    for (const uint16_t pid : kDonglePids) {
        if (isClaimed(kVid, pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kVid, pid, kSelector)) {
            HidDevice device;
            Bytes p;
            if (!device.openReadWrite(*info)) continue;
            const int32_t e = jabraTransact(device, kCommandBattery, kSubBattery, p, kBatteryWindowMs);
            if (e == kNoAnswer || (e == kReplied && p.size() < 2)) continue;

            DeviceReading reading;
            reading.key = L"jabra:" + formatHex4(pid);
            reading.kind = DeviceKind::Headset;
            reading.connection = L"Jabra Link dongle";
            auto cached = jabraNameCache().find(pid);
            if (e == kNoHeadset) {
                reading.connected = false;
                reading.name = cached != jabraNameCache().end() ? cached->second : jabraDefaultName();
                if (cached != jabraNameCache().end()) jabraNameCache().erase(cached);
            } else {
                reading.percent = p[1] <= 100 ? p[1] : -1;
                reading.charging = (p[0] & 1) != 0;
                if (cached == jabraNameCache().end()) cached = jabraNameCache().emplace(pid, askHeadsetName(device)).first;
                reading.name = cached->second;
            }
            addReading(reading, kVid, pid);
            break;
        }
    }
}

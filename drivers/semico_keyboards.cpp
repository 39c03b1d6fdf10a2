// Semico-chip keyboards (VID 1A2C): a receiver and two cables. One 65-byte
// request (AA 55 CC 33 0E) is answered with the level and a link state; a
// receiver whose keyboard is off still gives an offline reading, so the
// keyboard keeps its place in the list. The receiver is asked first, and a
// cable on the desk names the keyboard behind it.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint16_t kSemico = 0x1A2C;
constexpr uint16_t kReceiver = 0x8FFF;
constexpr uint16_t kX98Cable = 0xA034;      // Attack Shark X98, cable
constexpr uint16_t kAk820Cable = 0xA036;    // AJAZZ AK820 Max Plus, cable
constexpr uint32_t kReplyMs = 600;
constexpr size_t kReportLength = 65;
// Written at byte 1 of the request but expected at byte 0 of the reply, just before the level
// (byte 5) and the link state (byte 6).
constexpr uint8_t kSignature[] = {0xAA, 0x55, 0xCC, 0x33, 0x0E};
constexpr uint8_t kLinkOff = 0;
// Link states 1 to 3 mean online and 0 means off; anything higher makes the reply unusable.
constexpr uint8_t kLinkHighest = 3;

constexpr CollectionSelector kSemicoCollection{.usagePage = 0xFF02,
                                               .usage = 0x0002,
                                               .interfaceNumber = 0,
                                               .inputLength = exactly(kReportLength),
                                               .outputLength = exactly(kReportLength)};

bool isSemicoPid(uint16_t pid) { return pid == kReceiver || pid == kX98Cable || pid == kAk820Cable; }

// 65 zero bytes with the signature in bytes 1 to 5; byte 0 stays 0.
Bytes semicoRequest() {
    Bytes request(kReportLength, 0);
    std::copy(std::begin(kSignature), std::end(kSignature), request.begin() + 1);
    return request;
}

// More than 6 bytes, so askSemico can read bytes 5 and 6.
bool isSemicoReply(const Bytes& r) {
    return r.size() > 6 && std::equal(std::begin(kSignature), std::end(kSignature), r.begin());
}

const wchar_t* cableModel(uint16_t pid) {
    return pid == kX98Cable ? L"Attack Shark X98" : pid == kAk820Cable ? L"AJAZZ AK820 Max Plus" : nullptr;
}

std::wstring receiverName(const std::wstring& product) {
    if (product == L"2.4 Wireless Device" || product == L"USB Gaming Keyboard") return L"Wireless keyboard";
    return cleanDisplayName(product, L"Wireless keyboard");
}

enum class SemicoAnswer { None, Off, Online };

// The link byte is checked first, so an off keyboard counts as Off whatever its level byte holds.
// A link above 3 or a level above 100 counts as no answer. level is written only on Online, which
// may carry 0.
SemicoAnswer askSemico(const HidInterfaceInfo& info, uint8_t& level) {
    HidDevice device;
    if (!device.openReadWrite(info)) return SemicoAnswer::None;
    Bytes reply;
    if (!requestReply(device, semicoRequest(), isSemicoReply, reply, kReplyMs)) return SemicoAnswer::None;
    const uint8_t link = reply[6];
    if (link == kLinkOff) return SemicoAnswer::Off;
    if (link > kLinkHighest || reply[5] > 100) return SemicoAnswer::None;
    level = reply[5];
    return SemicoAnswer::Online;
}

}  // namespace

void ScanContext::scanSemicoKeyboards() {
    std::vector<uint16_t> pids;
    // Each packed value holds the PID in its high half, the reverse of rongyuanPair.
    for (uint32_t packed : unclaimedProducts(kSemico)) pids.push_back(static_cast<uint16_t>(packed >> 16));
    // Set in the original order, so when both cables are present the later one names the keyboard.
    uint16_t cableSeen = 0;
    for (uint16_t pid : pids)
        if (cableModel(pid)) cableSeen = pid;
    // The receiver first; the cables keep their ascending order behind it.
    std::stable_partition(pids.begin(), pids.end(), [](uint16_t pid) { return pid == kReceiver; });

    std::vector<uint16_t> offline;
    for (uint16_t pid : pids) {
        if (!isSemicoPid(pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kSemico, pid, kSemicoCollection)) {
            uint8_t level = 0;
            const SemicoAnswer answer = askSemico(*info, level);
            if (answer == SemicoAnswer::None) continue;
            // Off ends this pid's collections, but the other pids are still searched for an online
            // answer.
            if (answer == SemicoAnswer::Off) {
                offline.push_back(pid);
                break;
            }
            DeviceReading r;
            r.key = L"semico:1A2C";
            r.kind = DeviceKind::Keyboard;
            r.percent = level;
            r.graceSeconds = 1800;
            r.vid = kSemico;
            if (pid == kReceiver) {
                r.connection = L"2.4 GHz receiver";
                // Example: with A034 and 8FFF present, the order becomes 8FFF, A034. If the
                // receiver answers online, it is named Attack Shark X98 after the cable; otherwise
                // the cable's own answer decides.
                r.name = cableSeen ? cableModel(cableSeen) : receiverName(readHidProductString(*info));
            } else {
                r.connection = L"USB cable";
                r.name = cableModel(pid);
            }
            readings.push_back(r);
            // Every Semico pid present is claimed, receiver and cables alike, because they make
            // one keyboard under the single key semico:1A2C. Returning stops any further asking.
            for (uint16_t each : pids)
                if (isSemicoPid(each)) claim(kSemico, each);
            return;
        }
    }
    // Reached only when no answer was online; with no Off answer either, the keyboard gets no
    // reading.
    if (offline.empty()) return;
    DeviceReading r;
    r.key = L"semico:1A2C";
    r.name = cableSeen ? cableModel(cableSeen) : L"Wireless keyboard";
    r.kind = DeviceKind::Keyboard;
    r.connection = L"2.4 GHz receiver";
    r.connected = false;
    readings.push_back(r);
    // Only pids that answered Off are claimed. Those with no usable answer stay free for later
    // drivers.
    for (uint16_t pid : offline) claim(kSemico, pid);
}

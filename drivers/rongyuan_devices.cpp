// 2.4 GHz receivers on Rongyuan chips, which serve a keyboard and a mouse at
// once: one feature request (00 F7) answers with both levels and whether each
// slot is empty, so a receiver gives up to two readings. The receivers are
// known only by their VID:PID pairs.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <string>

namespace {

// VID in the high half, PID in the low half: the reverse of VidPid::packed.
constexpr uint32_t rongyuanPair(uint16_t vid, uint16_t pid) { return uint32_t{vid} << 16 | pid; }

// Packed with rongyuanPair, so any lookup must pack the same way, with the VID high. Only pairs
// listed here are ever asked.
constexpr uint32_t RongyuanDeviceTable[] = {
    rongyuanPair(0x0DB0, 0x197E), rongyuanPair(0x0DB0, 0x8E9A),
    rongyuanPair(0x145F, 0x0376), rongyuanPair(0x145F, 0x038D),
    rongyuanPair(0x14A5, 0xC045),
    rongyuanPair(0x25AA, 0x2008), rongyuanPair(0x25AA, 0x4008), rongyuanPair(0x25AA, 0x4018),
    rongyuanPair(0x3151, 0x4011), rongyuanPair(0x3151, 0x4014), rongyuanPair(0x3151, 0x4017),
    rongyuanPair(0x3151, 0x4021), rongyuanPair(0x3151, 0x4027), rongyuanPair(0x3151, 0x402D),
    rongyuanPair(0x3151, 0x4038), rongyuanPair(0x3151, 0x5006), rongyuanPair(0x3151, 0x5007),
    rongyuanPair(0x3151, 0x5008), rongyuanPair(0x3151, 0x5020), rongyuanPair(0x3151, 0x5026),
    rongyuanPair(0x3151, 0x502B), rongyuanPair(0x3151, 0x5031), rongyuanPair(0x3151, 0x5037),
    rongyuanPair(0x3151, 0x5038), rongyuanPair(0x3151, 0x503D), rongyuanPair(0x3151, 0x503F),
    rongyuanPair(0x3151, 0x5040), rongyuanPair(0x3151, 0x5042), rongyuanPair(0x3151, 0x5045),
    rongyuanPair(0x3151, 0x504B), rongyuanPair(0x3151, 0x504E), rongyuanPair(0x3151, 0x5050),
    rongyuanPair(0x3151, 0x5052), rongyuanPair(0x3151, 0x5055), rongyuanPair(0x3151, 0x505A),
    rongyuanPair(0x342D, 0xE3E0), rongyuanPair(0x342D, 0xE3E1), rongyuanPair(0x342D, 0xE3E2),
    rongyuanPair(0x342D, 0xE3E6), rongyuanPair(0x342D, 0xE3E7), rongyuanPair(0x342D, 0xE3E8),
    rongyuanPair(0x342D, 0xE3F5), rongyuanPair(0x342D, 0xE3F6), rongyuanPair(0x342D, 0xE3F7),
    rongyuanPair(0x342D, 0xE3FB), rongyuanPair(0x342D, 0xE3FC), rongyuanPair(0x342D, 0xE3FD),
    rongyuanPair(0x347A, 0xA302), rongyuanPair(0x347A, 0xA305),
    rongyuanPair(0x374A, 0xA205), rongyuanPair(0x374A, 0xA217), rongyuanPair(0x374A, 0xA220),
    rongyuanPair(0x374A, 0xA223), rongyuanPair(0x374A, 0xA226), rongyuanPair(0x374A, 0xA229),
    rongyuanPair(0x374A, 0xA234), rongyuanPair(0x374A, 0xA237), rongyuanPair(0x374A, 0xA251),
    rongyuanPair(0x374A, 0xA263), rongyuanPair(0x374A, 0xA268), rongyuanPair(0x374A, 0xA311),
    rongyuanPair(0x374A, 0xA314), rongyuanPair(0x374A, 0xA319), rongyuanPair(0x374A, 0xA322),
    rongyuanPair(0x374A, 0xA329), rongyuanPair(0x374A, 0xA355),
    rongyuanPair(0x379A, 0x1804), rongyuanPair(0x379A, 0x1807),
    rongyuanPair(0x38A9, 0x0002),
    rongyuanPair(0x38EE, 0x0000), rongyuanPair(0x38EE, 0x0002), rongyuanPair(0x38EE, 0x0039),
    rongyuanPair(0x391D, 0x1A04), rongyuanPair(0x391D, 0x1A08), rongyuanPair(0x391D, 0x1A0E),
    rongyuanPair(0x391D, 0x1A13), rongyuanPair(0x391D, 0x1A25), rongyuanPair(0x391D, 0x1A2B),
    rongyuanPair(0x391D, 0x1A34), rongyuanPair(0x391D, 0x2017), rongyuanPair(0x391D, 0x2A05),
};
// Adding or removing a pair must change this count too, or the build stops.
static_assert(std::size(RongyuanDeviceTable) == 81);

constexpr uint32_t kAttackSharkR3 = rongyuanPair(0x3151, 0x402D);  // its mouse slot has a name of its own

// The vendor collection that is asked on each pair. findCollections may return several for one
// pair, and they are tried in turn.
constexpr CollectionSelector kRongyuanCollection{0xFFFF, 0x0002, 2, 0, 0, 7};
constexpr uint32_t kAnswerWaitMs[] = {20};
constexpr uint32_t kRetryPauseMs = 100;
// Three attempts with a 100 ms pause before the second and the third, so a receiver that never
// answers costs 200 ms of pauses on top of its polls.
constexpr int kAttempts = 3;

bool inRongyuanTable(uint16_t vid, uint16_t pid) {
    return std::find(std::begin(RongyuanDeviceTable), std::end(RongyuanDeviceTable), rongyuanPair(vid, pid)) !=
           std::end(RongyuanDeviceTable);
}

// Take an answer only if it has at least 7 bytes and some nonzero byte among indices 2 to 6; an
// all-zero status is not yet an answer. The size check is what lets scanRongyuanDevices read bytes
// 2 to 5 of a taken answer unchecked.
PollVerdict judgeAnswer(const Bytes& a) {
    return a.size() > 6 && std::any_of(a.begin() + 2, a.begin() + 7, [](uint8_t b) { return b != 0; })
               ? PollVerdict::Take
               : PollVerdict::Skip;
}

bool askRongyuan(const HidInterfaceInfo& info, Bytes& answer) {
    HidDevice device;
    // A failed open gives up at once; the attempts below only repeat the poll.
    if (!device.openNoAccess(info)) return false;
    const Bytes request = {0x00, 0xF7};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) win32().Sleep(kRetryPauseMs);
        // Failed ends every attempt at once; only Exhausted leads to another attempt after the
        // pause.
        switch (pollFeatureReply(device, request, 0x00, kAnswerWaitMs, judgeAnswer, answer)) {
        case PollResult::Taken: return true;
        case PollResult::Failed: return false;
        case PollResult::Exhausted: break;
        }
    }
    return false;
}

// One device behind the receiver. levelByte and absentByte index the 00 F7 answer, and suffix ends
// the reading's key.
struct RongyuanSlot {
    const wchar_t* suffix;
    DeviceKind kind;
    const wchar_t* wirelessName;
    size_t levelByte, absentByte;
};
// Keyboard first, then mouse, so a receiver's readings come in that order. A nonzero byte 4 or 5
// drops that slot.
constexpr RongyuanSlot kSlots[] = {
    {L":kb", DeviceKind::Keyboard, L"Wireless keyboard", 2, 4},
    {L":ms", DeviceKind::Mouse, L"Wireless mouse", 3, 5},
};

}  // namespace

void ScanContext::scanRongyuanDevices() {
    // Distinct unclaimed table pairs, in the order each first appears, because one pair may show
    // up on several interfaces but is asked only once.
    std::vector<VidPid> work;
    for (const HidInterfaceInfo& info : interfaces) {
        const VidPid pair{info.vid, info.pid};
        if (inRongyuanTable(pair.vid, pair.pid) && !isClaimed(pair.vid, pair.pid) &&
            std::find(work.begin(), work.end(), pair) == work.end())
            work.push_back(pair);
    }
    for (const VidPid& pair : work) {
        for (const HidInterfaceInfo* info : findCollections(interfaces, pair.vid, pair.pid, kRongyuanCollection)) {
            Bytes answer;
            // A collection that never answers is passed over for the pair's next one. If none
            // answers, the pair stays unclaimed and gets no reading.
            if (!askRongyuan(*info, answer)) continue;
            const std::wstring product = readHidProductString(*info);
            // An empty product string, or one containing Receiver or 2.4G, is not used as a name;
            // each slot then takes its generic wireless name.
            const bool wireless = product.empty() || product.find(L"Receiver") != std::wstring::npos ||
                                  product.find(L"2.4G") != std::wstring::npos;
            const std::wstring id = L"rongyuan:" + formatHex4(pair.vid) + L":" + formatHex4(pair.pid);
            for (const RongyuanSlot& slot : kSlots) {
                // Example: bytes 2 to 5 holding 64, 0, 0, 1 give a keyboard reading at 64% and no
                // mouse reading.
                if (answer[slot.absentByte] != 0) continue;
                DeviceReading r;
                r.key = id + slot.suffix;
                r.name = wireless ? slot.wirelessName : product;
                if (slot.kind == DeviceKind::Mouse && rongyuanPair(pair.vid, pair.pid) == kAttackSharkR3)
                    r.name = L"Attack Shark R3";
                r.kind = slot.kind;
                r.connection = L"2.4 GHz receiver";
                const uint8_t level = answer[slot.levelByte];
                // A level of 0 or above 100 becomes -1, meaning no known level.
                r.percent = level >= 1 && level <= 100 ? level : -1;
                readings.push_back(r);
            }
            // The pair is claimed once any collection answered, even if both slots were absent and
            // no reading was added. The break leaves its other collections unasked.
            claim(pair.vid, pair.pid);
            break;
        }
    }
}

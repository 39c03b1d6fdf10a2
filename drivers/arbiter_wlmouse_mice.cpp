// Arbiter Studio and WLMouse mice over the 0x83 feature exchange, named from
// model tables of cable and receiver PIDs. Their firmwares need the reply
// asked for several times, and Arbiter's may drop the report id. The cable
// rows come first, so a mouse that answers on its cable while its receiver is
// plugged in gives one reading; the receiver is claimed with it.
//
// Arbiter shares its VID with LAMZU: it claims its own PIDs even when nothing
// answered, so that the LAMZU driver never opens them. A cable Arbiter and
// its receiver share one key; a cable WLMouse and its receiver do not.
#include "devices/scan_context.h"
#include "drivers/feature83_protocol.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

struct PairedMouseModelRow {
    uint16_t pid;
    uint8_t receiver;     // 1: the 2.4 GHz receiver; 0: the mouse on its cable
    const wchar_t* name;
    uint16_t partnerPid;  // on a cable row, the same mouse's receiver; 0 when none
};

constexpr uint16_t kArbiterVid = 0x373E;
constexpr PairedMouseModelRow kArbiterModelTable[] = {
    {0x0009, 0, L"Arbiter Studio Akitsu", 0x000A},
    {0x0038, 0, L"Arbiter Studio Akitsu 3950", 0x0039},
    {0x0066, 0, L"Arbiter Studio Akitsu Medium", 0x0067},
    {0x000A, 1, L"Arbiter Studio Akitsu", 0},
    {0x0039, 1, L"Arbiter Studio Akitsu 3950", 0},
    {0x0067, 1, L"Arbiter Studio Akitsu Medium", 0},
};

constexpr uint16_t kWlmouseVid = 0x36A7;
constexpr PairedMouseModelRow kWlmouseModelTable[] = {
    {0xA879, 0, L"WLMouse Sword X 8K", 0xA878},
    {0xA884, 0, L"WLMouse Beast X 8K", 0xA883},
    {0xA860, 0, L"WLMouse mouse", 0},
    {0xA866, 0, L"WLMouse mouse", 0},
    {0xA867, 0, L"WLMouse mouse", 0},
    {0xA856, 1, L"WLMouse Beast X V2", 0},
    {0xA868, 1, L"WLMouse Beast X Mini Pro", 0},
    {0xA870, 1, L"WLMouse Beast X Pro", 0},
    {0xA878, 1, L"WLMouse Sword X 8K", 0},
    {0xA880, 1, L"WLMouse Beast MAX", 0},
    {0xA883, 1, L"WLMouse Beast X 8K", 0},
    {0xA885, 1, L"WLMouse Beast X Mini", 0},
};

constexpr int32_t kReceiverGraceSeconds = 1800;

// Vendor page 0xFFFF with the 65-byte feature report; WLMouse also takes longer ones.
constexpr CollectionSelector kPairedMouseSelector = {.usagePage = 0xFFFF, .featureLength = kFeature83ReportLength};

bool isArbiterCandidate(const HidInterfaceInfo& i) {
    return matchesCollection(i, {.usagePage = 0xFFFF, .featureLength = exactly(kFeature83ReportLength)});
}

// The pair's collections for the driver, those of top-level usage 0 first.
std::vector<const HidInterfaceInfo*> candidates(const std::vector<HidInterfaceInfo>& interfaces, uint16_t vid,
                                                uint16_t pid, bool exactLength) {
    auto out = findCollections(interfaces, vid, pid, kPairedMouseSelector);
    if (exactLength) std::erase_if(out, [](const HidInterfaceInfo* i) { return !isArbiterCandidate(*i); });
    std::stable_sort(out.begin(), out.end(), [](const HidInterfaceInfo* a, const HidInterfaceInfo* b) {
        return a->caps.Usage == 0 && b->caps.Usage != 0;
    });
    return out;
}

std::optional<Feature83Reply> firstAnswer(const std::vector<const HidInterfaceInfo*>& tried,
                                          const Feature83Variant& variant) {
    for (const HidInterfaceInfo* info : tried) {
        HidDevice device;
        if (!device.openNoAccess(*info)) continue;
        if (auto reply = feature83Exchange(device, variant)) return reply;
    }
    return std::nullopt;
}

DeviceReading pairedReading(const PairedMouseModelRow& row) {
    DeviceReading r;
    r.name = row.name;
    r.kind = DeviceKind::Mouse;
    r.connection = row.receiver ? L"2.4 GHz receiver" : L"USB cable";
    return r;
}

}  // namespace

void ScanContext::scanArbiterMice() {
    for (const PairedMouseModelRow& row : kArbiterModelTable) {
        if (isClaimed(kArbiterVid, row.pid)) continue;
        const auto tried = candidates(interfaces, kArbiterVid, row.pid, true);
        if (tried.empty()) continue;
        const auto reply = firstAnswer(tried, kFeature83Arbiter);
        if (!reply) {
            claim(kArbiterVid, row.pid);
            continue;
        }
        DeviceReading r = pairedReading(row);
        r.key = L"arbiter:" + formatHex4(kArbiterVid) + L":" + formatHex4(row.partnerPid ? row.partnerPid : row.pid);
        const bool partnerPresent =
            row.partnerPid != 0 && std::any_of(interfaces.begin(), interfaces.end(), [&](const HidInterfaceInfo& i) {
                return i.vid == kArbiterVid && i.pid == row.partnerPid && isArbiterCandidate(i);
            });
        r.graceSeconds = row.receiver || partnerPresent ? kReceiverGraceSeconds : 0;
        if (reply->status == kFeature83Asleep) {
            r.asleep = true;
        } else {
            r.charging = reply->charging == 1;
            // A receiver whose mouse is off answers with level 0.
            if (row.receiver && reply->level == 0) r.connected = false;
            else r.percent = reply->level;
        }
        addReading(r, kArbiterVid, row.pid);
        if (row.partnerPid) claim(kArbiterVid, row.partnerPid);
    }
}

void ScanContext::scanWlmouseMice() {
    for (const PairedMouseModelRow& row : kWlmouseModelTable) {
        if (isClaimed(kWlmouseVid, row.pid)) continue;
        const auto reply = firstAnswer(candidates(interfaces, kWlmouseVid, row.pid, false), kFeature83Wlmouse);
        if (!reply) continue;
        DeviceReading r = pairedReading(row);
        r.key = L"wlmouse:" + formatHex4(row.pid);
        r.graceSeconds = row.receiver ? kReceiverGraceSeconds : 0;
        if (reply->status == kFeature83Asleep) {
            r.asleep = true;
        } else {
            r.percent = reply->level;
            r.charging = reply->charging == 1;
        }
        addReading(r, kWlmouseVid, row.pid);
        if (row.partnerPid) claim(kWlmouseVid, row.partnerPid);
    }
}

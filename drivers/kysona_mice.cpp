// 2.4 GHz mice of six vendor IDs (VXE and other Kysona-chip mice, ATK,
// Hitscan, G-Wolves, and two more) over the 17-byte Sum55 command frame:
// command 0x03 tells whether the receiver has its mouse, 0x04 gives level,
// charging and cell voltage. It runs after the 0x83 feature-exchange driver,
// so G-Wolves and Hitscan mice that answered there are never asked here.
// A mouse on its receiver and its cable gives one shown name and one product
// string on two PIDs, and is one reading. Two PIDs stay two mice only where the
// devices themselves say so, since a mouse has one receiver and one cable: both
// product strings name a receiver (" Dongle", " Receiver", ...), or both PIDs
// are listed cables.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/gwolves_models.h"
#include "drivers/sum55_command.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint16_t kKysonaVids[] = {0x3554, 0x373B, 0x3770, kGwolvesVid, 0x3710, 0x35BB};

constexpr uint16_t kAtkVid = 0x373B;
constexpr uint16_t kHitscanVid = 0x3770;
constexpr uint16_t kHecateVid = 0x35BB;
constexpr uint16_t kVxeVid = 0x3554;

// ATK products read by drivers of their own.
constexpr uint16_t kAtkSkippedPids[] = {0x11CA, 0x11CB, 0x1203, 0x1204};

struct FixedName {
    uint16_t pid;
    const wchar_t* name;
};
constexpr FixedName kVxeNames[] = {
    {0xF55D, L"Redragon wireless mouse"}, {0xF55E, L"Redragon wireless mouse"}, {0xF5D5, L"Redragon wireless mouse"},
    {0xF505, L"VXE Dragonfly R1"},        {0xF506, L"VXE Dragonfly R1"},        {0xF58A, L"VXE Dragonfly R1"},
    {0xF58C, L"VXE Dragonfly R1"},        {0xF58E, L"VXE Dragonfly R1"},        {0xF58F, L"VXE Dragonfly R1"},
};

constexpr uint16_t kVxeCablePids[] = {0xF506, 0xF55E, 0xF58C, 0xF58F};
constexpr uint16_t kHecateCablePids[] = {0xD3FA, 0xD3FC, 0xD3FD};

// Cut in this order, each at most once.
constexpr const wchar_t* kNameSuffixes[] = {L" Dongle", L" Receiver", L" 2.4G", L" Wireless Receiver"};

template <size_t N>
bool listed(const uint16_t (&pids)[N], uint16_t pid) {
    return std::find(std::begin(pids), std::end(pids), pid) != std::end(pids);
}

bool isCandidate(const HidInterfaceInfo& i) {
    const auto in = i.caps.InputReportByteLength, out = i.caps.OutputReportByteLength;
    return (in == 17 && out == 17) || (i.caps.UsagePage >= 0xFF00 && in >= 17 && out >= 17);
}

// The collection that carries the command channel on most of these receivers first.
bool kysonaInterfaceOrder(const HidInterfaceInfo* a, const HidInterfaceInfo* b) {
    auto first = [](const HidInterfaceInfo* i) { return i->caps.UsagePage == 0xFF02 && i->caps.Usage == 2; };
    return first(a) && !first(b);
}

std::wstring cutSuffixes(std::wstring name) {
    for (const wchar_t* suffix : kNameSuffixes)
        if (name.ends_with(suffix)) name.resize(name.size() - std::wstring_view(suffix).size());
    return name;
}

// The name the device gives itself, without its receiver suffixes ("" when it
// gives none), and whether it lost one.
struct OwnName {
    std::wstring cut;
    bool hadSuffix;
};

OwnName deviceName(const HidInterfaceInfo& answered) {
    const std::wstring full = cleanDisplayName(readHidProductString(answered));
    std::wstring cut = cutSuffixes(full);
    const bool hadSuffix = cut != full;
    return {std::move(cut), hadSuffix};
}

std::wstring kysonaName(uint16_t vid, uint16_t pid, const std::wstring& cut) {
    if (vid == kGwolvesVid) return gwolvesModelName(pid);
    if (vid == kVxeVid)
        for (const auto& row : kVxeNames)
            if (row.pid == pid) return row.name;
    if (vid == kHitscanVid) return L"Hitscan Hyperlight";
    if (vid == kHecateVid) return L"HECATE mouse";
    if (!cut.empty()) return cut;
    return vid == kAtkVid ? L"ATK wireless mouse" : L"Wireless mouse";
}

bool kysonaIsCable(uint16_t vid, uint16_t pid) {
    if (vid == kGwolvesVid) return gwolvesIsCable(pid);
    if (vid == kVxeVid) return listed(kVxeCablePids, pid);
    if (vid == kHecateVid) return listed(kHecateCablePids, pid);
    return false;
}

// What a PID says of its end of the mouse. A PID outside the cable tables
// whose product string names no receiver says nothing: many cables and some
// receivers give the bare model name.
struct End {
    bool namesReceiver;  // its product string lost a receiver suffix
    bool listedCable;
};

bool twoMice(const End& a, const End& b) {
    return (a.namesReceiver && b.namesReceiver) || (a.listedCable && b.listedCable);
}

enum class Answer { None, Off, Reading };

// Asks one candidate; fills r's level fields on a reading.
Answer askCandidate(const HidInterfaceInfo& info, DeviceReading& r) {
    HidDevice device;
    if (!device.openReadWrite(info)) return Answer::None;
    Bytes online, battery;
    const bool onlineAnswered = transactSum55Command(device, kSum55Online, online);
    if (onlineAnswered && online[6] == 0) return Answer::Off;
    if (transactSum55Command(device, kSum55Battery, battery)) {
        r.percent = battery[6] <= 100 ? battery[6] : -1;
        r.charging = battery[7] != 0;
        r.millivolts = battery[8] << 8 | battery[9];
        return Answer::Reading;
    }
    if (!onlineAnswered) return Answer::None;
    r.asleep = true;
    return Answer::Reading;
}

}  // namespace

void ScanContext::scanKysonaMice() {
    // Readings this call added, by index, with the name their device gave and
    // what it said of its end: a later PID shown under the same name whose
    // device gives the same name is the rest of that mouse, unless the two say
    // they are two. Tables and fallbacks give one shown name to many different
    // mice, so the device's own name must match too.
    struct Reported {
        size_t at;
        std::wstring deviceName;
        End end;
        bool joined;  // both ends are in; nothing more belongs to it
    };
    std::vector<Reported> reported;
    for (uint16_t vid : kKysonaVids) {
        for (uint32_t packed : unclaimedProducts(vid)) {
            const uint16_t pid = static_cast<uint16_t>(packed >> 16);
            if (vid == kAtkVid && listed(kAtkSkippedPids, pid)) continue;
            std::vector<const HidInterfaceInfo*> candidates;
            for (const auto& info : interfaces)
                if (info.vid == vid && info.pid == pid && isCandidate(info)) candidates.push_back(&info);
            std::stable_sort(candidates.begin(), candidates.end(), kysonaInterfaceOrder);

            for (const HidInterfaceInfo* info : candidates) {
                DeviceReading r;
                const Answer answer = askCandidate(*info, r);
                if (answer == Answer::None) continue;
                if (answer == Answer::Off) {
                    claim(vid, pid);
                    break;
                }
                r.key = L"kysona:" + formatHex4(vid) + L":" + formatHex4(pid);
                const OwnName own = deviceName(*info);
                r.name = kysonaName(vid, pid, own.cut);
                r.kind = kindFromHidUsages(vid, pid);
                if (r.kind == DeviceKind::Other) r.kind = DeviceKind::Mouse;
                const bool listedCable = kysonaIsCable(vid, pid);
                r.connection = listedCable ? L"USB cable" : L"2.4 GHz receiver";
                const End end{own.hadSuffix, listedCable};
                r.graceSeconds = 1800;
                const auto twin = std::find_if(reported.begin(), reported.end(), [&](const Reported& earlier) {
                    return !own.cut.empty() && !earlier.joined && earlier.deviceName == own.cut &&
                           readings[earlier.at].name == r.name && !twoMice(earlier.end, end);
                });
                if (twin != reported.end()) {
                    // The same mouse on its other PID: one reading, charging if either is.
                    readings[twin->at].charging |= r.charging;
                    twin->joined = true;
                    claim(vid, pid);
                } else {
                    reported.push_back({readings.size(), own.cut, end, false});
                    addReading(r, vid, pid);
                }
                break;
            }
        }
    }
}

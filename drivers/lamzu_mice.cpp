// LAMZU mice over the 0x83 feature exchange, on two VIDs; the first of them
// is shared with Arbiter Studio, whose driver runs earlier and claims its
// PIDs. Only a reply with status 0xA1 counts. A level of 0 is no level: on a
// receiver it means the mouse is not connected.
#include "devices/scan_context.h"
#include "drivers/feature83_protocol.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>

namespace {

struct LamzuModelRow {
    uint16_t vid;
    uint16_t pids[3];  // 0: empty slot
    const wchar_t* name;
};

// The first row listing a VID and PID names it.
constexpr LamzuModelRow kLamzuModelTable[] = {
    {0x373E, {0x001C, 0x001D, 0x001E}, L"LAMZU Maya X"},
    {0x373E, {0x0016}, L"LAMZU Maya X V2"},
    {0x37B0, {0x001F}, L"LAMZU Maya X V2"},
    {0x37B0, {0x0005, 0x000B, 0x000C}, L"LAMZU Tachi"},
    {0x37B0, {0x001C, 0x001E}, L"LAMZU Tachi Lite"},
    {0x37B0, {0x0009, 0x000F, 0x0010}, L"LAMZU Inca"},
    {0x37B0, {0x0011, 0x0013, 0x0015}, L"LAMZU Maya"},
    {0x37B0, {0x0007, 0x000D, 0x000E}, L"LAMZU Paro"},
    {0x37B0, {0x0017, 0x0019, 0x001B}, L"LAMZU Thorn"},
    {0x37B0, {0x0021, 0x0003, 0x0023}, L"LAMZU Thorn V2"},
    {0x37B0, {0x0030, 0x0032, 0x0040}, L"LAMZU Thorn V2"},
    {0x37B0, {0x0025, 0x0027}, L"LAMZU Atlantis OG Champion"},
    {0x37B0, {0x0028, 0x002B, 0x002A}, L"LAMZU Atlantis Mini"},
    {0x37B0, {0x003E, 0x003F}, L"LAMZU Atlantis Mini"},
    {0x37B0, {0x002C, 0x0052}, L"LAMZU Maya M"},
    {0x37B0, {0x003A, 0x003B, 0x0044}, L"LAMZU Maya X"},
    {0x37B0, {0x003C, 0x0050}, L"LAMZU Maya"},
    {0x37B0, {0x0042, 0x0056}, L"LAMZU Orcus"},
    {0x37B0, {0x0046, 0x0054}, L"LAMZU Mini"},
};

constexpr uint16_t kLamzuVids[] = {0x373E, 0x37B0};

// The mouse on its USB cable; every other PID is a receiver.
constexpr uint16_t kLamzu373ECablePids[] = {0x001C};
constexpr uint16_t kLamzu37B0CablePids[] = {
    0x0005, 0x0007, 0x0009, 0x0011, 0x0017, 0x001C, 0x001F, 0x0021, 0x0025, 0x0028, 0x002C, 0x0030,
    0x0034, 0x0038, 0x003A, 0x003C, 0x003E, 0x0040, 0x0042, 0x0044, 0x0046, 0x0050, 0x0052, 0x0056,
};

const wchar_t* lamzuModelName(uint16_t vid, uint16_t pid) {
    for (const auto& row : kLamzuModelTable)
        if (row.vid == vid && std::find(std::begin(row.pids), std::end(row.pids), pid) != std::end(row.pids))
            return row.name;
    return L"LAMZU wireless mouse";
}

bool lamzuIsCable(uint16_t vid, uint16_t pid) {
    if (vid == 0x373E) return std::find(std::begin(kLamzu373ECablePids), std::end(kLamzu373ECablePids), pid) != std::end(kLamzu373ECablePids);
    return std::find(std::begin(kLamzu37B0CablePids), std::end(kLamzu37B0CablePids), pid) != std::end(kLamzu37B0CablePids);
}

}  // namespace

void ScanContext::scanLamzuMice() {
    for (uint16_t vid : kLamzuVids) {
        for (uint32_t packed : unclaimedProducts(vid)) {
            const uint16_t pid = static_cast<uint16_t>(packed >> 16);
            for (const HidInterfaceInfo& info : interfaces) {
                if (info.vid != vid || info.pid != pid || info.caps.FeatureReportByteLength != kFeature83ReportLength)
                    continue;
                HidDevice device;
                if (!device.openNoAccess(info)) continue;
                const auto reply = feature83Exchange(device, kFeature83Lamzu);
                if (!reply) continue;
                const bool cable = lamzuIsCable(vid, pid);
                DeviceReading r;
                r.key = L"lamzu:" + formatHex4(vid) + L":" + formatHex4(pid);
                r.name = lamzuModelName(vid, pid);
                r.kind = DeviceKind::Mouse;
                r.connection = cable ? L"USB cable" : L"2.4 GHz receiver";
                r.charging = reply->charging == 1;
                r.connected = cable || reply->level != 0;
                r.percent = reply->level != 0 ? reply->level : -1;
                addReading(r, vid, pid);
                break;
            }
        }
    }
}

// Ninjutso mice. The Sora V2 (VID 0x1915) speaks the Nordic 05 15 status
// exchange and shows a level of 0 as full. The Ten and Ten Air (VID 0x093A,
// a chip vendor other mice share) answer a register protocol on a 16-byte
// feature report: online, level and charging are three registers, and a
// mouse that is not online is left to later drivers.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/nordic0515_protocol.h"
#include "drivers/toolkit.h"

namespace {

struct SoraPid {
    uint16_t pid;
    bool cable;
};

constexpr SoraPid kSoraV2Pids[] = {
    {0xAE1C, false},  // Sora V2, receiver
    {0xAE11, true},   // Sora V2, cable
};

constexpr uint16_t kTenVid = 0x093A;
struct TenPid {
    uint16_t pid;
    bool cable;
};
constexpr TenPid kTenPids[] = {
    {0xEB01, false},  // Ten / Ten Air, receiver
    {0xE020, true},   // Ten / Ten Air, cable
};

// The register report is exactly 16 bytes; other lengths are other firmware.
constexpr CollectionSelector kTenCollection{.usagePage = 0xFF01, .usage = 0x0001, .featureLength = exactly(16)};
constexpr uint8_t kRegisterReport = 0x06;
constexpr size_t kRegisterLength = 16;
constexpr size_t kRegisterValue = 8;
constexpr uint32_t kRegisterWaitsMs[] = {30, 30, 30};
constexpr uint8_t kRegisterOnline = 0x13, kRegisterLevel = 0x12, kRegisterCharging = 0x11;

bool ninjutsoReadRegister(HidDevice& dev, uint8_t reg, uint8_t& value) {
    Bytes request(kRegisterLength, 0);
    request[0] = kRegisterReport;
    request[1] = reg;
    request[4] = 0x01;
    const auto judge = [reg](const Bytes& r) {
        return r.size() == kRegisterLength && r[0] == kRegisterReport && r[1] == reg ? PollVerdict::Take
                                                                                      : PollVerdict::Skip;
    };
    Bytes reply;
    if (pollFeatureReply(dev, request, kRegisterReport, kRegisterWaitsMs, judge, reply) != PollResult::Taken)
        return false;
    value = reply[kRegisterValue];
    return true;
}

}  // namespace

void ScanContext::scanNinjutsoMice() {
    for (const SoraPid& row : kSoraV2Pids) {
        if (isClaimed(kNordicVid, row.pid)) continue;
        const auto status = readNordic0515(interfaces, row.pid, row.cable);
        if (!status) continue;
        DeviceReading r = nordic0515Reading(L"ninjutso:", L"Ninjutso Sora V2", row.pid, row.cable, *status);
        if (status->online) {
            r.percent = status->level == 0 ? 100 : status->level;
            r.charging = status->charging;
        }
        addReading(r, kNordicVid, row.pid);
    }

    for (const TenPid& row : kTenPids) {
        if (isClaimed(kTenVid, row.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kTenVid, row.pid, kTenCollection)) {
            HidDevice dev;
            if (!dev.openNoAccess(*info)) continue;
            uint8_t online = 0, level = 0, charging = 0;
            if (!ninjutsoReadRegister(dev, kRegisterOnline, online) || online != 1) continue;
            if (!ninjutsoReadRegister(dev, kRegisterLevel, level) || level > 100) continue;
            if (!ninjutsoReadRegister(dev, kRegisterCharging, charging)) continue;
            DeviceReading r;
            r.key = L"ninjutso-ten:" + formatHex4(row.pid);
            r.name = cleanDisplayName(readHidProductString(*info), L"Ninjutso Ten / Ten Air");
            r.kind = DeviceKind::Mouse;
            r.connection = row.cable ? L"USB cable" : L"2.4 GHz receiver";
            r.percent = level;
            r.charging = charging != 0;
            addReading(r, kTenVid, row.pid);
            break;
        }
    }
}

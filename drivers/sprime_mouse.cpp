// Sprime PM1 on its cable or its receiver (VID 0x1915), through the Nordic
// 05 15 status exchange. The mouse reports "full" apart from its level and
// keeps its charging flag up once full, so full wins over both.
#include "devices/scan_context.h"
#include "drivers/nordic0515_protocol.h"
#include "drivers/toolkit.h"

namespace {

struct SprimePid {
    uint16_t pid;
    bool cable;
};

constexpr SprimePid kSprimePids[] = {
    {0xAC11, true},   // PM1, cable
    {0xAC12, true},   // PM1, cable
    {0xAC13, true},   // PM1, cable
    {0xAC1C, false},  // PM1, receiver
    {0xAD8C, false},  // PM1, receiver
};

}  // namespace

void ScanContext::scanSprimeMouse() {
    for (const SprimePid& row : kSprimePids) {
        if (isClaimed(kNordicVid, row.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kNordicVid, row.pid, kNordic0515Collection)) {
            HidDevice dev;
            if (!dev.openNoAccess(*info)) continue;
            const auto status = nordic0515Exchange(dev, row.cable, Deadline::after(kDeviceReadBudgetMs));
            if (!status) continue;
            DeviceReading r;
            r.key = L"sprime:" + formatHex4(kNordicVid) + L":" + formatHex4(row.pid);
            r.name = L"Sprime PM1";
            r.kind = DeviceKind::Mouse;
            r.connection = row.cable ? L"USB cable" : L"2.4 GHz receiver";
            r.connected = status->online;
            if (status->online) {
                r.percent = status->full ? 100 : status->level;
                r.charging = status->charging && !status->full;
            }
            addReading(r, kNordicVid, row.pid);
            break;
        }
    }
}

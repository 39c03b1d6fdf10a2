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
        const auto status = readNordic0515(interfaces, row.pid, row.cable);
        if (!status) continue;
        DeviceReading r = nordic0515Reading(L"sprime:", L"Sprime PM1", row.pid, row.cable, *status);
        if (status->online) {
            r.percent = status->full ? 100 : status->level;
            r.charging = status->charging && !status->full;
        }
        addReading(r, kNordicVid, row.pid);
    }
}

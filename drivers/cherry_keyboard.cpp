// CHERRY MX 3.0S Wireless, on its cable or its receiver: one 64-byte request
// (report id 4) answered with the level in byte 8 (above 100 while the
// keyboard sleeps) and charging in byte 9. Both links share one key, and the
// first link that answers ends the driver.
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

namespace {

constexpr uint16_t kCherry = 0x046A;
constexpr int32_t kWriteMs = 300;
constexpr uint32_t kReplyMs = 400;
constexpr int kAttempts = 2;
constexpr size_t kReportLength = 64;

struct CherryLink {
    uint16_t pid;
    const wchar_t* connection;
};
constexpr CherryLink kCherryLinks[] = {
    {0x00E3, L"USB cable"},         // MX 3.0S Wireless, cable
    {0x00EA, L"2.4 GHz receiver"},  // MX 3.0S Wireless, receiver
};

constexpr CollectionSelector kCherryCollection{
    .usagePage = 0xFF1C, .usage = 0x0092, .inputLength = exactly(kReportLength), .outputLength = exactly(kReportLength)};

Bytes cherryRequest() {
    Bytes request(kReportLength, 0);
    request[0] = 0x04;
    request[3] = 0x1A;
    request[4] = 0x03;
    request[7] = 0x55;
    const uint32_t sum = sumBytes(request, 3, kReportLength);
    request[1] = static_cast<uint8_t>(sum);
    request[2] = static_cast<uint8_t>(sum >> 8);
    return request;
}

bool isCherryReply(const Bytes& r) { return r.size() > 9 && r[0] == 0x04 && r[3] == 0x1A; }

bool askCherry(const HidInterfaceInfo& info, Bytes& reply) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    // Flushed once: a late answer to the first try still counts in the second.
    device.flush();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A keyboard that does not take the request in time is not asked again.
        if (!device.writeOutput(cherryRequest(), kWriteMs)) return false;
        const bool answered = listenForInput(device, Deadline::after(kReplyMs), [&](const Bytes& r) {
            if (!isCherryReply(r)) return false;
            reply = r;
            return true;
        });
        if (answered) return true;
    }
    return false;
}

}  // namespace

void ScanContext::scanCherryKeyboard() {
    for (const CherryLink& link : kCherryLinks) {
        if (isClaimed(kCherry, link.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kCherry, link.pid, kCherryCollection)) {
            Bytes reply;
            if (!askCherry(*info, reply)) continue;
            DeviceReading r;
            r.key = L"cherry:mx30s";
            r.name = L"CHERRY MX 3.0S Wireless";
            r.kind = DeviceKind::Keyboard;
            r.connection = link.connection;
            r.graceSeconds = 1800;
            r.vid = kCherry;
            if (reply[8] <= 100) {
                r.percent = reply[8];
                r.charging = reply[9] != 0;
            } else {
                r.asleep = true;
            }
            addReading(r, kCherry, link.pid);
            return;
        }
    }
}

// Razer Barracuda Pro (1532:053A) on its receiver, over PaPi frames in
// carrier A with a fixed sequence number 8 and no channel: its receiver
// answers each property query in one input report. Once the receiver's
// collection opens, the headset is always reported, as not connected when it
// gives no level.
#include "devices/scan_context.h"
#include "drivers/papi_framing.h"

#include <array>

namespace {

constexpr uint16_t kRazer = 0x1532;
constexpr uint16_t kBarracudaPro = 0x053A;
constexpr uint8_t kFixedSequence = 0x08;
constexpr int32_t kWriteTimeoutMs = 500;
constexpr int32_t kDrainReadMs = 20;
constexpr int kDrainReports = 8;
constexpr int kQueryAttempts = 4;
constexpr int kQueryReads = 6;
constexpr int32_t kQueryReadMs = 150;
constexpr int kModeAttempts = 3;
constexpr DWORD kModeRetryPauseMs = 150;  // times the attempt number
constexpr DWORD kSettleMs = 50;

Bytes toBytes(const PaReport& report) {
    return Bytes(report.begin(), report.end());
}

const HidInterfaceInfo* findReceiverCollection(const std::vector<HidInterfaceInfo>& interfaces) {
    for (const auto& info : interfaces)
        if (info.vid == kRazer && info.pid == kBarracudaPro && info.caps.UsagePage == 0xFF00 &&
            info.caps.OutputReportByteLength >= kPaReportLength)
            return &info;
    return nullptr;
}

PaReport buildBarracudaProRequest(uint8_t on) {
    const uint8_t payload[] = {0x02, 0xE1, on};
    return buildCarrierA(buildPaFrame(kPaCommandQueryMode, kFixedSequence, payload));
}

void barracudaDrainInput(HidDevice& device) {
    Bytes stale;
    for (int n = 0; n < kDrainReports && device.readInput(stale, kDrainReadMs) > 0; ++n) {
    }
}

// The property's value, or -1. The reply is one carrier A piece holding a
// whole PI frame, which starts at byte 3. Each attempt reads a fixed number of
// times: a report that is not the answer uses a read up as a silent one does,
// so a receiver chattering about other things does not stretch the attempt.
int32_t barracudaProQuery(HidDevice& device, uint8_t id) {
    const uint8_t payload[] = {0x03, id, 0x00, 0x00};
    const Bytes request = toBytes(buildCarrierA(buildPaFrame(kPaCommandProperty, kFixedSequence, payload)));
    for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
        barracudaDrainInput(device);
        if (!device.writeOutput(request, kWriteTimeoutMs)) return -1;
        for (int read = 0; read < kQueryReads; ++read) {
            Bytes reply;
            const ReadResult got = device.tryReadInput(reply, kQueryReadMs);
            if (got == ReadResult::Failed) return -1;  // the receiver went away
            if (got == ReadResult::TimedOut) continue;
            if (reply.size() > 16 && reply[13] == id && (reply[14] == 1 || reply[14] == 2) && reply[15] >= 1 &&
                reply[15] <= 32)
                return reply[16];
        }
    }
    return -1;
}

}  // namespace

void ScanContext::scanRazerBarracudaPro() {
    if (isClaimed(kRazer, kBarracudaPro)) return;
    const HidInterfaceInfo* info = findReceiverCollection(interfaces);
    if (!info) return;
    HidDevice device;
    if (!device.openReadWrite(*info)) return;

    DeviceReading reading;
    reading.key = L"barracuda:053A";
    reading.name = L"Razer Barracuda Pro";
    reading.kind = DeviceKind::Headset;
    reading.connection = L"2.4 GHz receiver";
    reading.graceSeconds = 0;

    bool modeOn = false;
    for (int attempt = 1; attempt <= kModeAttempts && !modeOn; ++attempt) {
        barracudaDrainInput(device);
        modeOn = device.writeOutput(toBytes(buildBarracudaProRequest(1)), kWriteTimeoutMs);
        if (!modeOn) win32().Sleep(kModeRetryPauseMs * attempt);
    }
    if (modeOn) {
        win32().Sleep(kSettleMs);
        const int32_t level = barracudaProQuery(device, kPaPropertyLevel);
        const int32_t charging = level == -1 ? -1 : barracudaProQuery(device, kPaPropertyCharging);
        barracudaDrainInput(device);
        device.writeOutput(toBytes(buildBarracudaProRequest(0)), kWriteTimeoutMs);
        if (level >= 0 && level <= 100) {
            reading.percent = level;
            reading.charging = charging > 0;
        } else {
            reading.connected = false;
        }
    } else {
        reading.connected = false;
    }
    addReading(reading, kRazer, kBarracudaPro);
}

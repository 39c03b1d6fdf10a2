// Wraith W1 and Incott mice share one chip and the pairs 093A:522C (receiver)
// and 093A:622C (cable). The Wraith names its model over feature 09 8F and,
// once woken by a row of 09 86 writes, reports its battery as an input
// report; the Incott answers 09 89 with its battery directly. Both try the
// feature collections of a pair in reverse list order. The Wraith's model id
// is remembered per link, so a silent receiver still shows its mouse.
#include "devices/scan_context.h"
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr uint16_t kWraith = 0x093A;
constexpr uint16_t kReceiver = 0x522C;
constexpr uint16_t kCable = 0x622C;
constexpr uint16_t kWraithPids[] = {kReceiver, kCable};
constexpr CollectionSelector kFeatureSelector{0xFF05, kAnyField, kAnyField, 0, 0, 9};
constexpr CollectionSelector kStatusSelector{0xFF05, kAnyField, kAnyField, 2, 0, 0};
constexpr uint8_t kReportId = 0x09;

constexpr uint8_t kWraithW1 = 18;
constexpr uint8_t kWraithW1Freestyle = 20;
// Ten reads 50 ms apart: the mouse answers a feature request late.
constexpr std::array<uint32_t, 10> kFeaturePollsMs{50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
constexpr uint32_t kWakeSettleMs = 200;
constexpr uint32_t kWakeAnswerMs = 150;
constexpr uint32_t kWakeAnswerAgainMs = 20;
constexpr uint8_t kWakeSequence[] = {0x00, 0x01, 0x02, 0x04, 0x03};
constexpr uint32_t kFirstStatusMs = 400;
constexpr int kStatusRetries = 4;
constexpr uint32_t kRetryStatusMs = 550;
constexpr int32_t kStatusSliceMs = 50;
constexpr int32_t kGraceReceiverSeconds = 1800;

// The model id each link last named: receiver 0, cable 1.
int32_t wraithModelIds[2] = {0, 0};
int linkOf(uint16_t pid) { return pid == kCable ? 1 : 0; }

// The feature collections of the pair, last listed first.
std::vector<const HidInterfaceInfo*> featureCollections(const ScanContext& ctx, uint16_t pid) {
    auto found = findCollections(ctx.interfaces, kWraith, pid, kFeatureSelector);
    return {found.rbegin(), found.rend()};
}

bool isModelAnswer(const Bytes& r) { return r.size() > 3 && r[0] == kReportId && r[1] == 0x8F; }
bool isBatteryAnswer(const Bytes& r) {
    return r.size() > 3 && r[0] == kReportId && r[1] == 0x89 && (r[2] != 0 || r[3] != 0);
}
bool isStatusReport(const Bytes& r) { return r.size() >= 2 && r[0] == kReportId && (r[1] & 0x7F) <= 100; }

DeviceReading wraithIncottReading(uint16_t pid, const wchar_t* key, const wchar_t* name) {
    DeviceReading r;
    r.key = key + formatHex4(pid);
    r.name = name;
    r.kind = DeviceKind::Mouse;
    r.connection = pid == kCable ? L"USB cable" : L"2.4 GHz receiver";
    r.graceSeconds = pid == kCable ? 0 : kGraceReceiverSeconds;
    r.vid = kWraith;
    return r;
}

// Asks the feature collections in turn, last listed first, with 09 command
// and reads report 9 up to ten times for an answer; each collection that
// answers goes to take, and the walk ends when take returns true. A failed
// read gives up on its collection.
bool askFeatureCollections(const ScanContext& ctx, uint16_t pid, uint8_t command, bool (*isAnswer)(const Bytes&),
                           const std::function<bool(HidDevice& device, const Bytes& answer)>& take) {
    const auto judge = [isAnswer](const Bytes& r) {
        if (r.empty()) return PollVerdict::Fail;
        return isAnswer(r) ? PollVerdict::Take : PollVerdict::Skip;
    };
    for (const HidInterfaceInfo* info : featureCollections(ctx, pid)) {
        HidDevice device;
        Bytes answer;
        if (device.openNoAccess(*info) &&
            pollFeatureReply(device, {kReportId, command}, kReportId, kFeaturePollsMs, judge, answer) ==
                PollResult::Taken &&
            take(device, answer))
            return true;
    }
    return false;
}

// Sends 09 86 v and lets the mouse answer; true when the send went out.
bool wraithRequestReply(HidDevice& device, uint8_t v) {
    if (!device.setFeature({kReportId, 0x86, v})) return false;
    win32().Sleep(kWakeAnswerMs);
    Bytes reply;
    if (device.getFeature(kReportId, reply) && reply[1] != 0x86) {
        win32().Sleep(kWakeAnswerAgainMs);
        device.getFeature(kReportId, reply);
    }
    return true;
}

// Listens on every status device in turn until a status report came (found,
// with it in status) or timeoutMs passed.
void wraithWaitStatus(bool& found, std::span<HidDevice* const> devices, Bytes& status, uint32_t timeoutMs) {
    if (found) return;
    // A status device that went away fails its reads at once and is read no
    // more; once every one has gone the wait ends, as nothing more can come.
    found = listenForInput(
        devices, Deadline::after(timeoutMs),
        [&](HidDevice&, const Bytes& report) {
            if (!isStatusReport(report)) return false;
            status = report;
            return true;
        },
        kStatusSliceMs);
}

// Wakes the mouse and waits for its status report; true with it in status.
bool wakeWraith(const ScanContext& ctx, uint16_t pid, HidDevice& feature, Bytes& status) {
    std::vector<std::unique_ptr<HidDevice>> opened;
    for (const HidInterfaceInfo* info : findCollections(ctx.interfaces, kWraith, pid, kStatusSelector)) {
        auto device = std::make_unique<HidDevice>();
        if (!device->openReadOnly(*info)) continue;
        device->flush();
        opened.push_back(std::move(device));
    }
    if (opened.empty()) return false;
    std::vector<HidDevice*> devices;
    for (auto& device : opened) devices.push_back(device.get());

    win32().Sleep(kWakeSettleMs);
    bool anySent = false;
    for (const uint8_t v : kWakeSequence) anySent = wraithRequestReply(feature, v) || anySent;
    if (!anySent) return false;
    bool found = false;
    wraithWaitStatus(found, devices, status, kFirstStatusMs);
    for (int i = 0; i < kStatusRetries && !found; ++i) {
        if (!wraithRequestReply(feature, 0x00)) break;
        wraithWaitStatus(found, devices, status, kRetryStatusMs);
    }
    return found;
}

}  // namespace

void resetWraithModelIds() { wraithModelIds[0] = wraithModelIds[1] = 0; }

void ScanContext::scanWraithW1() {
    for (const uint16_t pid : kWraithPids) {
        if (isClaimed(kWraith, pid)) continue;
        const int link = linkOf(pid);
        // The collection that named the model stays open for the wake-up.
        HidDevice feature;
        int32_t id = 0;
        if (askFeatureCollections(*this, pid, 0x8F, isModelAnswer, [&](HidDevice& device, const Bytes& answer) {
                id = answer[3];
                feature = std::move(device);
                return true;
            })) {
            const bool wraith = id == kWraithW1 || id == kWraithW1Freestyle;
            wraithModelIds[link] = wraith ? id : 0;
            if (!wraith) continue;  // another mouse of the chip: the Incott driver's
        } else if (wraithModelIds[link] == 0 || featureCollections(*this, pid).empty()) {
            // Remembered only while the receiver is plugged in, silent or not.
            continue;
        }
        DeviceReading r = wraithIncottReading(
            pid, L"wraithw1:", wraithModelIds[link] == kWraithW1Freestyle ? L"Wraith W1 Freestyle" : L"Wraith W1");
        r.connected = false;
        Bytes status;
        if (feature.isOpen() && wakeWraith(*this, pid, feature, status)) {
            r.charging = (status[1] & 0x80) != 0;
            if (status[1] != 0 || pid == kCable) {
                r.connected = true;
                r.percent = status[1] & 0x7F;
            }
        }
        addReading(r, kWraith, pid);
    }
}

void ScanContext::scanIncottMice() {
    for (const uint16_t pid : kWraithPids) {
        if (isClaimed(kWraith, pid)) continue;
        askFeatureCollections(*this, pid, 0x89, isBatteryAnswer, [&](HidDevice&, const Bytes& answer) {
            const int32_t level = answer[2] & 0x7F;
            if (level > 100) return false;
            DeviceReading r = wraithIncottReading(pid, L"incott:", L"Incott mouse");
            r.connected = level != 0 || pid == kCable;
            r.percent = r.connected ? level : -1;
            r.charging = (answer[2] & 0x80) != 0;
            addReading(r, kWraith, pid);
            return true;
        });
    }
}

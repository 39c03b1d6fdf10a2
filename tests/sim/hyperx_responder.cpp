/*
 * Builds the simulated HyperX devices. The base constructor adds a consumer-control collection on
 * interface 0 and the vendor collection on interface 3 to the bus, then hooks the vendor
 * collection's writes to the model's answer(). When the model answers a write, each stray report
 * is queued first and then the answer, timed by replyDelayMs. A request that is empty, arrives
 * while silent, is in deafTo, or is unknown gets no reply. The Stinger answers through feature
 * reports instead, keeping the pending request and a busy count between its set and get handlers.
 */
#include "tests/sim/hyperx_responder.h"

#include <algorithm>

namespace {

// Low byte of the value: byteOf(3900) is 0x3C, and hi(3900) is 0x0F.
uint8_t byteOf(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}
uint8_t hi(int value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The reply: fixed leading bytes, then zeros to at least length bytes.
Bytes reply(std::initializer_list<uint8_t> bytes, size_t length = 8) {
    // The fixed bytes come first, then zeros up to length; a list longer than length is kept
    // whole, e.g. 21 BB 0B 50 becomes 21 BB 0B 50 00 00 00 00.
    Bytes r(bytes);
    if (r.size() < length) r.resize(length, 0);
    return r;
}

}  // namespace

SimHyperXDevice::SimHyperXDevice(SimBus& bus, uint16_t vid, uint16_t pid, const Layout& layout, int instance)
    : bus_(bus) {
    // Consumer collection: page 0x0C, usage 0x01, 3-byte input reports, and no output or feature
    // reports.
    consumer = &bus.add(simHidPath(vid, pid, 0, 0, instance), vid, pid, 0x0C, 0x01, 3, 0, 0);
    vendor = &bus.add(simHidPath(vid, pid, 3, 0, instance), vid, pid, layout.usagePage, layout.usage, layout.input,
                      layout.output, layout.feature);
    consumer->product = vendor->product = L"HyperX";
    // The handler holds this, so the device object must stay at one address for as long as the bus
    // can call it.
    vendor->onWrite = [this](const Bytes& request) {
        // Checking for an empty request here lets each answer() read r[0] before any size check.
        if (silent || request.empty()) return;
        std::optional<Bytes> r = answer(request);
        if (!r) return;
        // Strays are queued one millisecond before the answer, so with the default of 3 ms they
        // come at 2 ms and the answer at 3; with replyDelayMs 0 both are queued at 0.
        for (const Bytes& stray : strayReports)
            vendor->queueInput(stray, replyDelayMs > 0 ? replyDelayMs - 1 : 0);
        vendor->queueInput(*r, replyDelayMs);
    };
}

// --- Cloud III ----------------------------------------------------------------------

SimHyperXCloudIII::SimHyperXCloudIII(SimBus& bus, uint16_t pid, int instance)
    : SimHyperXDevice(bus, 0x03F0, pid, {0xFF00, 0x0001, 62, 62, 0}, instance) {
    // A third collection, for the dongle's firmware updates.
    bus.add(simHidPath(0x03F0, pid, 4, 0, instance), 0x03F0, pid, 0xFF01, 0x0001, 20, 20, 0);
}

std::optional<Bytes> SimHyperXCloudIII::answer(const Bytes& r) {
    // Reading r[0] is possible because onWrite drops empty requests; the size check guards r[1].
    if (r[0] != 0x66 || r.size() < 2 || deafTo.count(r[1])) return std::nullopt;
    switch (r[1]) {
        case 0x82:
            return reply({0x66, 0x82, byteOf(battery.on ? 1 : 0)});
        case 0x8A:
            return reply({0x66, 0x8A, byteOf(battery.charging ? 1 : 0)});
        case 0x89:
            // Millivolts go high byte first, followed by the level: 3900 mV at level 80 gives 0F
            // 3C 50.
            return reply({0x66, 0x89, hi(battery.millivolts), byteOf(battery.millivolts), byteOf(battery.level)});
    }
    return std::nullopt;
}

// --- Cloud III S --------------------------------------------------------------------

SimHyperXCloudIIIS::SimHyperXCloudIIIS(SimBus& bus, uint16_t pid, int instance)
    : SimHyperXDevice(bus, 0x03F0, pid, {0xFF00, 0x0001, 64, 64, 0}, instance) {}

std::optional<Bytes> SimHyperXCloudIIIS::answer(const Bytes& r) {
    // The command sits at byte 5; bytes 1 to 4 are not checked.
    if (r.size() < 6 || r[0] != 0x0C || deafTo.count(r[5])) return std::nullopt;
    int value = -1;
    switch (r[5]) {
        case 0x02:
            // Power here is 2 when on and 1 when off, not 1 and 0.
            value = battery.on ? 2 : 1;
            break;
        case 0x06:
            value = battery.level;
            break;
        case 0x48:
            value = battery.charging ? 1 : 0;
            break;
        default:
            return std::nullopt;
    }
    // Echoes the command at byte 5 and puts the value at byte 6: level 80 for command 06 gives 0C
    // 02 03 01 00 06 50 00.
    return reply({0x0C, 0x02, 0x03, 0x01, 0x00, r[5], byteOf(value)});
}

// --- Cloud II -----------------------------------------------------------------------

SimHyperXCloudII::SimHyperXCloudII(SimBus& bus, uint16_t pid, int instance)
    : SimHyperXDevice(bus, 0x03F0, pid, {0xFF90, 0x0303, 20, 20, 0}, instance) {}

std::optional<Bytes> SimHyperXCloudII::answer(const Bytes& r) {
    if (r.size() < 4 || r[0] != 0x06 || r[1] != 0xFF || r[2] != 0xBB || deafTo.count(r[3])) return std::nullopt;
    if (r[3] == 0x02)
        return reply(
            {0x06, 0xFF, 0xBB, 0x02, 0x00, hi(battery.millivolts), byteOf(battery.millivolts), byteOf(battery.level)});
    if (r[3] == 0x03) return reply({0x06, 0xFF, 0xBB, 0x03, byteOf(battery.charging ? 1 : 0)});
    return std::nullopt;
}

SimHyperXCloudII1718::SimHyperXCloudII1718(SimBus& bus, int instance)
    : SimHyperXDevice(bus, 0x0951, 0x1718, {0xFF00, 0x0001, 62, 62, 0}, instance) {}

std::optional<Bytes> SimHyperXCloudII1718::answer(const Bytes& r) {
    // This variant reads the marker at byte 14 and the command at byte 15, and drops requests
    // under 17 bytes; its replies start with 0B, not 06.
    if (r.size() < 17 || r[0] != 0x06 || r[14] != 0xBB || deafTo.count(r[15])) return std::nullopt;
    // The battery reply carries only the level, at byte 7, and no millivolts.
    if (r[15] == 0x02) return reply({0x0B, 0x00, 0xBB, 0x02, 0x00, 0x00, 0x00, byteOf(battery.level)});
    if (r[15] == 0x03) return reply({0x0B, 0x00, 0xBB, 0x03, byteOf(battery.charging ? 1 : 0)});
    return std::nullopt;
}

// --- Cloud Alpha --------------------------------------------------------------------

SimHyperXAlpha::SimHyperXAlpha(SimBus& bus, uint16_t pid, int instance)
    : SimHyperXDevice(bus, 0x03F0, pid, {0xFF00, 0x0001, 32, 32, 0}, instance) {}

std::optional<Bytes> SimHyperXAlpha::answer(const Bytes& r) {
    if (r.size() < 3 || r[0] != 0x21 || r[1] != 0xBB || deafTo.count(r[2])) return std::nullopt;
    int value = -1;
    switch (r[2]) {
        case 0x03:
            value = battery.on ? 2 : 1;
            break;
        case 0x0C:
            value = battery.charging ? 1 : 0;
            break;
        case 0x0B:
            value = battery.level;
            break;
        default:
            return std::nullopt;
    }
    // Level 80 for command 0B gives 21 BB 0B 50, followed by four zeros.
    return reply({0x21, 0xBB, r[2], byteOf(value)});
}

// --- Short requests -----------------------------------------------------------------

SimHyperXShort::SimHyperXShort(SimBus& bus, uint16_t pid, Model model, int instance)
    : SimHyperXDevice(
          bus, 0x03F0, pid,
          model == Model::CloudAlpha2 ? Layout{0xFF13, 0xFF00, 64, 64, 0} : Layout{0xFF00, 0x0001, 64, 64, 0},
          instance) {
    // The mouse's own collection, which Windows keeps for itself.
    if (model == Model::Haste2) bus.add(simHidPath(0x03F0, pid, 1, 0, instance), 0x03F0, pid, 0x01, 0x02, 8, 0, 0);
}

std::optional<Bytes> SimHyperXShort::answer(const Bytes& r) {
    // deafTo is matched against r[1], the second byte of either request (01 for power, 02 for
    // battery).
    if (r.size() < 2 || deafTo.count(r[1])) return std::nullopt;
    if (r[0] == 0x52 && r[1] == 0x01) return reply({0x53, 0x01, byteOf(battery.on ? 1 : 0)});
    // Here millivolts go low byte first, at bytes 6 and 7: 3900 gives 3C 0F.
    if (r[0] == 0x50 && r[1] == 0x02)
        return reply({0x51, 0x02, byteOf(battery.level), byteOf(battery.charging ? 1 : 0), 0x00, 0x00,
                      byteOf(battery.millivolts), hi(battery.millivolts)});
    return std::nullopt;
}

// --- Cloud Flight -------------------------------------------------------------------

SimHyperXCloudFlight::SimHyperXCloudFlight(SimBus& bus, uint16_t vid, uint16_t pid, int instance)
    : SimHyperXDevice(bus, vid, pid, {0xFF53, 0x0003, 20, 20, 0}, instance) {}

std::optional<Bytes> SimHyperXCloudFlight::answer(const Bytes& r) {
    // Only one command exists, so deafness is checked against 05 itself.
    if (r.size() < 3 || r[0] != 0x21 || r[1] != 0xFF || r[2] != 0x05 || deafTo.count(0x05)) return std::nullopt;
    return reply({0x21, 0xFF, 0x05, hi(battery.millivolts), byteOf(battery.millivolts)});
}

// --- Stinger Core -------------------------------------------------------------------

SimHyperXStinger::SimHyperXStinger(SimBus& bus, uint16_t vid, uint16_t pid, int instance)
    : SimHyperXDevice(bus, vid, pid, {0xFF00, 0x0001, 0, 0, 64}, instance) {
    // A set stores which answer later gets will give; sets while silent, under 6 bytes, or with a
    // report id other than FF are refused.
    vendor->onSetFeature = [this](const Bytes& request) {
        if (silent || request.size() < 6 || request[0] != 0xFF) return false;
        // The status request carries 00 at byte 5, the battery request 0C.
        pending_ = request[5] == 0x0C ? Pending::Battery : Pending::Status;
        // Each set restarts the busy count, so a new request made while busy starts the busy
        // replies over.
        busyLeft_ = busyReplies;
        return true;
    };
    vendor->onGetFeature = [this](uint8_t id, Bytes& report) {
        // Gets are refused before any set has come, and for reports under 13 bytes, since byte 12
        // is written.
        if (silent || id != 0xFF || pending_ == Pending::None || report.size() < 13) return false;
        // A busy reply puts 01 00 at bytes 1 and 2; pending_ is never cleared, so every get after
        // the busy ones repeats the same answer.
        if (busyLeft_ > 0) {
            --busyLeft_;
            report[1] = 0x01;
            report[2] = 0x00;
            return true;
        }
        if (pending_ == Pending::Status) {
            report[1] = 0x12;
            report[2] = 0x03;
            report[11] = battery.on ? 1 : 0;
        } else {
            report[1] = 0x12;
            report[2] = 0x05;
            // An explicit state wins; with state -1 charging gives 5 and otherwise 3. Millivolts
            // follow, low byte first, at bytes 11 and 12.
            report[9] = byteOf(state >= 0 ? state : battery.charging ? 5 : 3);
            report[11] = byteOf(battery.millivolts);
            report[12] = hi(battery.millivolts);
        }
        return true;
    };
}

/*
 * Simulates vendor HID devices on a SimBus. Each device object adds a companion collection and a
 * vendor collection. The vendor collection's write handler checks the request against the model's
 * expected prefix, builds a status from the battery fields, and queues it back as input after
 * replyDelayMs. The base-station class adds four collections and answers one request with up to
 * three reports at staggered delays. Tests adjust battery, status, silent and the per-model flags
 * between writes to shape each reply.
 */
#include "tests/sim/steelseries_responder.h"

namespace {

constexpr uint16_t kSteelSeries = 0x1038;

// Only the low 8 bits are kept, so 300 becomes 44 rather than saturating.
uint8_t byteOf(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

struct VendorPlace {
    int interfaceNumber;
    uint16_t usagePage, usage;
    bool mouse;  // a mouse collection on interface 0 beside it
};

// Gives the vendor collection's interface, usage page and usage, and whether a mouse collection
// accompanies it. The final return covers values outside the listed cases.
VendorPlace placeOf(SimSteelSeriesDevice::Model model, uint16_t pid) {
    using M = SimSteelSeriesDevice::Model;
    switch (model) {
        case M::Arctis1:
        case M::ArctisPro7:
            return {5, 0xFF43, 0x0202, false};
        case M::Arctis9:
        case M::ArctisProWireless:
            return {0, 0xFFC0, 0x0001, false};
        case M::NovaPro:
            return {4, 0xFFC0, 0x0001, false};
        case M::Arctis7Plus:
        case M::Nova5:
        case M::GameBuds:
        case M::Nova7:
            return {3, 0xFFC0, 0x0001, false};
        case M::Aerox:
            return {3, 0xFFC0, 0x0001, true};
        case M::Rival:
            // The Rival 650 talks on interface 0, its mouse on interface 1.
            if (pid == 0x172B || pid == 0x1726) return {0, 0xFFC0, 0x0001, false};
            return {3, 0xFFC0, 0x0001, true};
        case M::RivalPro:
            return {2, 0xFFC0, 0x0001, true};
    }
    return {3, 0xFFC0, 0x0001, false};
}

// 0..100 in steps of 25 as 0..4; 0..100 as 0..8.
int toSteps(int level, int steps) {
    // Integer division rounds down: level 60 gives 2 of 4 or 4 of 8, and 100 gives the full count.
    return level * steps / 100;
}

}  // namespace

SimSteelSeriesDevice::SimSteelSeriesDevice(SimBus& bus, uint16_t pid, Model model, int instance) : model_(model) {
    const VendorPlace place = placeOf(model, pid);
    // A mouse companion is always on interface 0. Any other companion takes 0, or 1 when the
    // vendor collection already holds 0.
    if (place.mouse)
        bus.add(simHidPath(kSteelSeries, pid, 0, 0, instance), kSteelSeries, pid, 0x01, 0x02, 8, 0, 0);
    else
        bus.add(simHidPath(kSteelSeries, pid, place.interfaceNumber == 0 ? 1 : 0, 0, instance), kSteelSeries, pid, 0x0C,
                0x01, 3, 0, 0);
    vendor = &bus.add(simHidPath(kSteelSeries, pid, place.interfaceNumber, 0, instance), kSteelSeries, pid,
                      place.usagePage, place.usage, 65, 65, 0);
    vendor->product = L"SteelSeries";
    // The handler captures this, so the device must outlive the collection's use of it. When
    // silent is set, every request is dropped; an unmatched request queues nothing.
    vendor->onWrite = [this](const Bytes& request) {
        if (silent) return;
        if (std::optional<Bytes> r = answer(request)) vendor->queueInput(*r, replyDelayMs);
    };
}

std::optional<Bytes> SimSteelSeriesDevice::answer(const Bytes& w) {
    using M = Model;
    // Requests of devices without report ids come with a 0 first.
    auto is = [&](std::initializer_list<uint8_t> bytes) {
        // A request matches when it begins with the given bytes, so longer requests still match.
        return w.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), w.begin());
    };
    uint8_t command = 0;
    switch (model_) {
        case M::Arctis1:
            if (!is({0x06, 0x12})) return std::nullopt;
            command = 0x12;
            break;
        case M::ArctisPro7:
            if (!is({0x06, 0x18})) return std::nullopt;
            command = 0x18;
            break;
        case M::Arctis9:
            if (!is({0x00, 0x20})) return std::nullopt;
            command = 0x20;
            break;
        case M::NovaPro:
            if (!is({0x06, 0xB0})) return std::nullopt;
            command = 0xB0;
            break;
        case M::Arctis7Plus:
        case M::Nova5:
        case M::GameBuds:
        case M::Nova7:
            if (!is({0x00, 0xB0})) return std::nullopt;
            command = 0xB0;
            break;
        case M::ArctisProWireless:
            // Either of two commands is accepted, with a leading zero only when takesLeadingZero
            // is set. The command byte taken from the request then selects what statusBytes
            // reports.
            if (takesLeadingZero && (is({0x00, 0x41, 0xAA}) || is({0x00, 0x40, 0xAA})))
                command = w[1];
            else if (!takesLeadingZero && (is({0x41, 0xAA}) || is({0x40, 0xAA})))
                command = w[0];
            else
                return std::nullopt;
            break;
        case M::Aerox:
            if (!is({0x00, 0x92}) && !is({0x00, 0xD2})) return std::nullopt;
            command = w[1];
            break;
        case M::Rival:
            if (!is({0x00, 0xAA, 0x01})) return std::nullopt;
            command = 0xAA;
            break;
        case M::RivalPro:
            if (!is({0x00, 0x92})) return std::nullopt;
            command = 0x92;
            break;
    }
    // A status set by the test replaces the computed bytes verbatim.
    Bytes data = status ? *status : statusBytes(command);
    // Reports with an id of their own (06) carry it in place of the 0 byte.
    if (model_ == M::Arctis1 || model_ == M::ArctisPro7 || model_ == M::NovaPro) return data;
    data.insert(data.begin(), 0x00);
    return data;
}

Bytes SimSteelSeriesDevice::statusBytes(uint8_t command) const {
    using M = Model;
    const SimSteelSeriesBattery& b = battery;
    Bytes r(32, 0);
    switch (model_) {
        case M::Arctis1:
            r[0] = 0x06, r[1] = 0x12, r[2] = byteOf(b.on ? 0 : 1), r[3] = byteOf(b.level);
            break;
        case M::ArctisPro7:
            r[0] = 0x06, r[1] = 0x18, r[2] = byteOf(b.on ? b.level : 0);
            break;
        case M::Arctis9:
            // Level maps linearly from 100: level 0 gives 100, 50 gives 127 and 100 gives 154.
            r[0] = 0x20, r[3] = byteOf(100 + b.level * 54 / 100), r[4] = byteOf(b.charging ? 1 : 0);
            break;
        case M::ArctisProWireless:
            // Command 0x41 reports 1 when on and 2 when off. The other command reports the level
            // in four steps.
            r[0] = byteOf(command == 0x41 ? (b.on ? 1 : 2) : toSteps(b.level, 4));
            break;
        case M::NovaPro:
            r[0] = 0x06, r[1] = 0xB0, r[6] = byteOf(toSteps(b.level, 8));
            r[15] = byteOf(!b.on ? 1 : b.charging ? 2 : 0);
            break;
        case M::Arctis7Plus:
            r[0] = 0xB0, r[1] = byteOf(b.on ? 3 : 1), r[2] = byteOf(toSteps(b.level, 4)), r[3] = byteOf(b.charging);
            break;
        case M::Nova5:
            r[0] = 0xB0, r[1] = byteOf(b.on ? 3 : 2), r[3] = byteOf(b.level), r[4] = byteOf(b.charging);
            break;
        case M::GameBuds:
            // A bud reports 3 only when the device is on and that bud's flag is set. A negative
            // rightLevel reuses the main level.
            r[0] = 0xB0, r[3] = byteOf(b.on && leftBud ? 3 : 0), r[4] = byteOf(b.on && rightBud ? 3 : 0);
            r[5] = byteOf(b.level), r[6] = byteOf(rightLevel >= 0 ? rightLevel : b.level);
            break;
        case M::Nova7:
            r[0] = 0xB0, r[2] = byteOf(fourSteps ? toSteps(b.level, 4) : b.level);
            r[3] = byteOf(!b.on ? 0 : b.charging ? 1 : 3);
            break;
        case M::Aerox:
            r[0] = command;
            // The level becomes level/5 + 1, with the top bit set while charging: level 40 while
            // charging gives 9 | 0x80 = 0x89. Off gives 0.
            r[1] = byteOf(b.on ? (b.level / 5 + 1) | (b.charging ? 0x80 : 0) : 0);
            break;
        case M::Rival:
            r[0] = byteOf(b.level), r[2] = byteOf(b.charging);
            break;
        case M::RivalPro:
            r[0] = 0x92, r[1] = 0x00, r[2] = byteOf(b.level);
            break;
    }
    return r;
}

// --- Arctis Nova Elite ------------------------------------------------------------------

SimNovaEliteBase::SimNovaEliteBase(SimBus& bus, int instance) {
    constexpr uint16_t pid = 0x2244;
    // The three station collections share interface 3 and differ in the collection number of their
    // path.
    consumer = &bus.add(simHidPath(kSteelSeries, pid, 3, 1, instance), kSteelSeries, pid, 0x000C, 0x0001, 64, 0, 0);
    vendorFF00 = &bus.add(simHidPath(kSteelSeries, pid, 3, 2, instance), kSteelSeries, pid, 0xFF00, 0x0001, 64, 64, 0);
    vendorFFC0 = &bus.add(simHidPath(kSteelSeries, pid, 3, 3, instance), kSteelSeries, pid, 0xFFC0, 0x0001, 64, 64, 0);
    // The headset's own volume collection on interface 5 is no part of the station's status.
    bus.add(simHidPath(kSteelSeries, pid, 5, 0, instance), kSteelSeries, pid, 0x000C, 0x0001, 3, 0, 0);
    for (SimCollection* c : {consumer, vendorFF00, vendorFFC0})
        c->product = L"Arctis Nova Elite";
    // Both vendor collections take the same request. Replies always go to consumer and vendorFF00,
    // whichever collection was written.
    for (SimCollection* c : {vendorFF00, vendorFFC0})
        c->onWrite = [this](const Bytes& request) { answer(request); };
}

void SimNovaEliteBase::answer(const Bytes& w) {
    if (w.size() < 2 || w[0] != 0x01 || w[1] != 0xB0) return;
    // The state is 1 when off, else 2 when charging, else 0.
    const int state = !battery.on ? 1 : battery.charging ? 2 : 0;
    if (stateReports) consumer->queueInput({0x07, 0xB5, 0x00, 0x00, byteOf(state)}, replyDelayMs);
    // Nothing is queued for the level while off. This report and the full status are delayed 10
    // and 20 ms beyond the state report's delay.
    if (levelReports && battery.on)
        consumer->queueInput({0x07, 0xB7, byteOf(battery.level), 0x00, byteOf(battery.charging ? 2 : 0)},
                             replyDelayMs + 10);
    if (fullStatus) {
        Bytes full(64, 0);
        full[0] = 0x01, full[1] = 0xB0;
        full[6] = byteOf(battery.on ? battery.level : 0);
        full[14] = byteOf(battery.on ? 0 : 1);
        full[15] = byteOf(battery.charging ? 2 : 0);
        vendorFF00->queueInput(full, replyDelayMs + 20);
    }
}

/*
 * Builds each simulated controller's HID collection on the bus and drives it with
 * streamInputForever generators, each given a delay to its first report and a period. The
 * generators read the objects' public fields on every tick, so battery, level or charging changed
 * between scans appears in the next reports. The PlayStation pad switches to full reports once
 * feature report 5 is read, and Steam slots read the bus's request log back to tell when a host
 * opened them.
 */
#include "tests/sim/controller_streams.h"

#include "tests/sim/hidpp_responder.h"

namespace {

constexpr uint16_t kSony = 0x054C, kNintendo = 0x057E, kValve = 0x28DE;

bool isDualShock4(uint16_t pid) { return pid == 0x05C4 || pid == 0x09CC || pid == 0x0BA0; }

SimCollection& addPadCollection(SimBus& bus, uint16_t pid, SimPadLink link, int instance) {
    const bool bluetooth = link == SimPadLink::Bluetooth;
    // Windows gives the Bluetooth collections their long full reports.
    const uint16_t input = bluetooth ? (isDualShock4(pid) ? 547 : 78) : 64;
    const std::wstring path = bluetooth ? simBluetoothHidPath(0x1124, kSony, pid, 0, instance)
                                        : simHidPath(kSony, pid, 3, 0, instance);
    // Output reports are 32 bytes on a cable and absent over Bluetooth; feature reports are 64
    // bytes on both links.
    SimCollection& c = bus.add(path, kSony, pid, 0x0001, 0x0005, input, bluetooth ? 0 : 32, 64);
    c.product = isDualShock4(pid) ? L"Wireless Controller" : L"DualSense Wireless Controller";
    return c;
}

}  // namespace

SimPlayStationPad::SimPlayStationPad(SimBus& bus, uint16_t pid, SimPadLink link, int instance)
    : collection(addPadCollection(bus, pid, link, instance)), pid_(pid), link_(link) {
    // Every feature read is answered without touching the report; reading id 5 switches the stream
    // to full reports for good.
    collection.onGetFeature = [this](uint8_t id, Bytes&) {
        if (id == 5) fullReports = true;
        return true;
    };
    // The first report comes 1 ms after start, then one every 4 ms.
    collection.streamInputForever([this] { return nextReport(); }, 1, kPeriodMs);
}

Bytes SimPlayStationPad::nextReport() const {
    const bool ds4 = isDualShock4(pid_);
    if (link_ == SimPadLink::Bluetooth) {
        if (!fullReports) return {0x01, 0x80, 0x80, 0x80, 0x80, 0x08, 0x00, 0x00, 0x00, 0x00};
        Bytes r(78, 0);
        r[0] = ds4 ? 0x11 : 0x31;
        r[ds4 ? 32 : 54] = battery;
        return r;
    }
    Bytes r(64, 0);
    r[0] = 0x01;
    r[ds4 ? 30 : 53] = battery;
    // The 0x0BA0 adapter counts as a DualShock 4, so its battery sits at 30 and the no-controller
    // flag right after it; padPaired affects only the Adapter link.
    if (link_ == SimPadLink::Adapter && !padPaired) r[31] = 0x04;
    return r;
}

SimSwitchProPad::SimSwitchProPad(SimBus& bus, int instance)
    : collection(bus.add(simHidPath(kNintendo, 0x2009, -1, 0, instance), kNintendo, 0x2009, 0x0001, 0x0004, 64, 64, 0)) {
    collection.product = L"Pro Controller";
    collection.streamInputForever(
        [this] {
            Bytes r(64, 0);
            r[0] = 0x30;
            r[1] = 0x3C;  // timer
            r[2] = battery;
            return r;
        },
        2, kPeriodMs);
}

SimSteamController::SimSteamController(SimBus& bus, uint16_t pid, int slot, bool idle, int instance,
                                       SimSteamPace pace)
    : collection(bus.add(simHidPath(kValve, pid, pid == 0x1302 || pid == 0x1303 ? 2 : slot, 0, instance), kValve, pid,
                         0xFF00, 0x0001, 65, 65, 65)),
      pid_(pid) {
    collection.product = pid == 0x1142 ? L"Valve Software Wired Controller" : L"Steam Controller";
    // An idle slot gets no stream, so its readers see nothing.
    if (idle) return;
    // No report ids on these collections: every report starts with the 0 id byte.
    collection.streamInputForever(
        [this] {
            Bytes r = pid_ == 0x1142 ? Bytes{0x00, 0x01, 0x00, 0x01, 0x3C} : Bytes{0x00, 0x42, 0x00, 0x01};
            r.resize(65, 0);
            return r;
        },
        3, pace.stateEveryMs);
    // Battery frames run on a separate stream from state frames, first at batteryFirstMs (420 by
    // default) and then every second.
    collection.streamInputForever([this] { return batteryFrame(); }, pace.batteryFirstMs, kBatteryPeriodMs);
}

void SimSteamController::pulledOutOnceOpened() {
    // An endless stream runs only while a handle reads the collection: its
    // first tick after the open is the moment the adapter goes.
    collection.streamInputForever(
        [this] {
            // On its first tick, 0 ms after a reader opens the slot, the generator unplugs the
            // collection and returns an empty report.
            collection.unplug();
            return Bytes{};
        },
        0, 1);
}

std::optional<uint64_t> SimSteamController::firstReadOpen() const {
    // Opens without read access are skipped; the earliest reading open in log order is returned.
    for (const SimRequest& q : collection.requests)
        if (q.kind == SimRequest::Open && (q.access & GENERIC_READ)) return q.time;
    return std::nullopt;
}

Bytes SimSteamController::batteryFrame() const {
    Bytes r(65, 0);
    if (pid_ == 0x1142) {
        r[1] = 0x01, r[2] = 0x00, r[3] = 0x04, r[4] = 0x0B;
        r[15] = level;  // byte 14 of the frame
    } else {
        r[1] = 0x43;
        r[2] = charging ? 2 : 0;
        r[3] = level;
    }
    return r;
}

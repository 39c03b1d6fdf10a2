// The HyperX query callbacks, one per protocol family. Most families write a
// request on an output report and read input reports until the one that
// answers it: byte 0 of a reply is its report id, and unrelated reports
// (volume, mute, power events) come in between. The Stinger Core family
// answers on a feature report instead and may say it is busy.
#include "drivers/hyperx.h"
#include "drivers/toolkit.h"

#include <cmath>

namespace {

// --- Requests --------------------------------------------------------------------

bool hyperXCloudIIIRequest(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // Five bytes are required because the queries read up to r[4] of the reply.
    return requestReply(
        device, {0x66, cmd}, [cmd](const Bytes& r) { return r.size() >= 5 && r[0] == 0x66 && r[1] == cmd; }, reply, 800);
}

bool hyperXCloudIIISRequest(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // The reply must echo cmd in byte 5; a 0xFF in byte 6 marks a reply to read past, and seven
    // bytes cover r[6].
    return requestReply(
        device, {0x0C, 0x02, 0x03, 0x01, 0x00, cmd},
        [cmd](const Bytes& r) { return r.size() >= 7 && r[0] == 0x0C && r[5] == cmd && r[6] != 0xFF; }, reply, 1000);
}

bool hyperXCloudIIRequest(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // Eight bytes are required because the Cloud II query reads up to r[7].
    return requestReply(
        device, {0x06, 0xFF, 0xBB, cmd},
        [cmd](const Bytes& r) { return r.size() >= 8 && r[0] == 0x06 && r[1] == 0xFF && r[2] == 0xBB && r[3] == cmd; },
        reply, 1000);
}

bool hyperXCloudII1718Request(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // The command sits at byte 15 of this 17-byte request; the answer comes back with report id
    // 0x0B, not 0x06, and echoes 0xBB and cmd at bytes 2 and 3.
    const Bytes bytes = {0x06, 0x00, 0x02, 0x00, 0x9A, 0x00, 0x00, 0x68, 0x4A,
                         0x8E, 0x0A, 0x00, 0x00, 0x00, 0xBB, cmd,  0x00};
    return requestReply(
        device, bytes, [cmd](const Bytes& r) { return r.size() >= 8 && r[0] == 0x0B && r[2] == 0xBB && r[3] == cmd; },
        reply, 1000);
}

bool hyperXAlphaRequest(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // Byte 1 of the reply is not checked; only the id and the echoed cmd at byte 2.
    return requestReply(
        device, {0x21, 0xBB, cmd}, [cmd](const Bytes& r) { return r.size() >= 4 && r[0] == 0x21 && r[2] == cmd; },
        reply, 1000);
}

// "P" (0x50) requests are answered with "Q" (0x51), every other one with "S".
bool hyperXShortRequest(HidDevice& device, uint8_t c, uint8_t key, Bytes& reply) {
    // A status request 0x52 is thus answered with id 0x53, and the key must come back in byte 1.
    const uint8_t answerId = c == 0x50 ? 0x51 : 0x53;
    return requestReply(
        device, {c, key}, [answerId, key](const Bytes& r) { return r.size() >= 8 && r[0] == answerId && r[1] == key; },
        reply, 1000);
}

// --- Stinger Core ----------------------------------------------------------------

constexpr uint8_t kStingerReportId = 0xFF;
// With polling, at most ten reads 20 ms apart, so about 200 ms of sleep per request.
constexpr int kStingerTries = 10;
constexpr DWORD kStingerWaitMs = 20;

// Both are sent unchanged through setFeature; their first byte is the report id that getFeature
// later reads back.
const Bytes kStingerStatusRequest = {0xFF, 0x07, 0x00, 0xFD, 0x04, 0x00, 0x00, 0x02, 0x82, 0x03,
                                     0x05, 0x29, 0x0F, 0x00, 0x00, 0x03, 0x68, 0x10, 0x00, 0x00};
const Bytes kStingerBatteryRequest = {0xFF, 0x07, 0x00, 0xFD, 0x04, 0x0C, 0xF1, 0x02, 0x01, 0x04, 0xF0, 0x0C};

// Percent 100, 90, ... 0 at these millivolts.
constexpr int32_t kStingerPercent[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
// Each voltage table pairs with kStingerPercent by position and falls with it: charging 4050 mV
// sits at 80 %.
constexpr int32_t kStingerChargingMv[] = {4130, 4090, 4050, 4000, 3967, 3946, 3930, 3916, 3871, 3831, 3400};
constexpr int32_t kStingerDischargingMv[] = {4121, 4042, 3954, 3905, 3838, 3785, 3763, 3738, 3700, 3651, 3517};

// A reply of 12 bytes or fewer is no answer. Without polling the first reply
// counts, whatever it says.
bool hyperXStingerRead(HidDevice& device, const Bytes& requestBytes, bool (*predicate)(const Bytes&), Bytes& reply,
                       bool poll) {
    // The request is written once; every read after it, polled or not, waits kStingerWaitMs first.
    if (!device.setFeature(requestBytes)) return false;
    for (int attempt = 0; attempt < (poll ? kStingerTries : 1); ++attempt) {
        win32().Sleep(kStingerWaitMs);
        // A failed or short read ends the whole poll at once rather than counting as one busy try.
        if (!device.getFeature(kStingerReportId, reply) || reply.size() <= 12) return false;
        if (!poll || predicate(reply)) return true;
    }
    // After the last try, reply still holds the final busy answer, which the caller inspects with
    // isStingerBusy.
    return false;
}

bool isStingerBusy(const Bytes& r) {
    // The same bytes as hyperXStingerNotBusy rejects, but it also needs more than 12 bytes so that
    // r[11] is readable.
    return r.size() > 12 && r[1] == 1 && r[2] == 0;
}

// --- Cloud Flight ----------------------------------------------------------------

constexpr int32_t kFlightChargingAboveMv = 4107;
// The thresholds fall in order: above 4107 mV charging, 3976..4107 full, 3649..3975 on the curve,
// below that a small linear value.
constexpr int32_t kFlightFullFromMv = 3976;
constexpr int32_t kFlightCurveFromMv = 3649;

}  // namespace

// --- Pure decoding -----------------------------------------------------------------

bool hyperXStingerNotBusy(const Bytes& reply) {
    // A reply of two bytes or fewer never counts as not busy.
    return reply.size() > 2 && (reply[1] != 1 || reply[2] != 0);
}

bool hyperXStingerBatteryReady(const Bytes& reply) {
    return reply.size() > 2 && reply[0] == 0xFF && reply[1] == 0x12 && reply[2] == 0x05;
}

HyperXLevel hyperXCloudFlightLevel(int32_t mv) {
    HyperXLevel level;
    // No voltage at all is no measurement; a headset that answers is not at 0 %.
    if (mv <= 0) return level;
    // A charging headset reports no percent: it stays -1.
    if (mv > kFlightChargingAboveMv) {
        level.charging = true;
    } else if (mv >= kFlightFullFromMv) {
        level.percent = 100;
    } else if (mv >= kFlightCurveFromMv) {
        const double v = mv;
        const double p =
            0.00000002547505 * v * v * v * v - 0.0003900299 * v * v * v + 2.238321 * v * v - 5706.256 * v + 5452299;
        // The curve value is rounded to the nearest whole number and then passed through
        // clampPercent.
        level.percent = clampPercent(static_cast<int32_t>(std::lround(p)));
    } else {
        // Below the curve the headset is nearly empty: a token 0..4.
        level.percent = clampPercent(static_cast<int32_t>(mv * 0.00125));
    }
    return level;
}

HyperXLevel hyperXStingerLevel(uint8_t state, int32_t millivolts) {
    HyperXLevel level;
    // Only states 3, 5 and 6 carry a level; any other state gives percent -1 and charging false.
    if (state != 3 && state != 5 && state != 6) return level;
    level.charging = state == 5;
    // State 6 is 100 whatever the voltage; state 5 uses the charging curve and state 3 the
    // discharging one.
    level.percent = state == 6   ? 100
                    : state == 5 ? interpolateCurve(millivolts, kStingerChargingMv, kStingerPercent)
                                 : interpolateCurve(millivolts, kStingerDischargingMv, kStingerPercent);
    return level;
}

HyperXDriverState& hyperXDriverState() {
    // A function-local static, built on first use and shared by every Haste 2 query.
    static HyperXDriverState state;
    return state;
}

void resetHyperXDriverState() {
    // Both fields go back to their defaults, so the next sighting is treated as the first one in
    // the process.
    hyperXDriverState() = HyperXDriverState{};
}

// --- Queries -----------------------------------------------------------------------

bool queryHyperXCloudIII(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    // Status command 0x82 decides whether there is a reading at all; if it gets no answer, the
    // table tries the next collection.
    if (!hyperXCloudIIIRequest(device, 0x82, r)) return false;
    // These pids belong to the Cloud II Core row, which shares this query.
    const bool core = info.pid == 0x069F || info.pid == 0x0995;
    reading = makeHyperXReading(info.pid, core ? L"HyperX Cloud II Core Wireless" : L"HyperX Cloud III Wireless");
    // A disconnected headset still gives a reading, just without any battery fields.
    reading.connected = r[2] != 0;
    if (!reading.connected) return true;
    if (hyperXCloudIIIRequest(device, 0x8A, r)) reading.charging = r[2] == 1;
    // A percent above 100 leaves both the percent and the millivolts unset; the voltage is
    // big-endian, so r[2] 0x0F and r[3] 0xA0 give 4000 mV.
    if (hyperXCloudIIIRequest(device, 0x89, r) && r[4] <= 100) {
        reading.percent = r[4];
        reading.millivolts = r[2] * 256 + r[3];
    }
    return true;
}

bool queryHyperXCloudIIIS(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    if (!hyperXCloudIIISRequest(device, 0x02, r)) return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud III S Wireless");
    // Only status value 2 in byte 6 counts as connected.
    reading.connected = r[6] == 2;
    if (!reading.connected) return true;
    if (hyperXCloudIIISRequest(device, 0x06, r) && r[6] <= 100) reading.percent = r[6];
    // Both 1 and 2 in byte 6 count as charging.
    if (hyperXCloudIIISRequest(device, 0x48, r)) reading.charging = r[6] == 1 || r[6] == 2;
    return true;
}

bool queryHyperXCloudII(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    // This family has no connected status; a percent above 100 means no reading, so the next
    // collection is tried.
    if (!hyperXCloudIIRequest(device, 0x02, r) || r[7] > 100) return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud II Wireless");
    reading.percent = r[7];
    // Big-endian, as with the Cloud III: r[5] is the high byte.
    reading.millivolts = r[5] * 256 + r[6];
    if (hyperXCloudIIRequest(device, 0x03, r)) reading.charging = r[4] == 1;
    return true;
}

bool queryHyperXCloudII1718(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    // The same check as the Cloud II, but this model's reply gives no millivolts.
    if (!hyperXCloudII1718Request(device, 0x02, r) || r[7] > 100) return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud II Wireless");
    reading.percent = r[7];
    if (hyperXCloudII1718Request(device, 0x03, r)) reading.charging = r[4] == 1;
    return true;
}

bool queryHyperXCloudAlpha(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    if (!hyperXAlphaRequest(device, 0x03, r)) return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud Alpha Wireless");
    // Here a 1 in r[3] means disconnected, and any other value means connected.
    reading.connected = r[3] != 1;
    if (!reading.connected) return true;
    if (hyperXAlphaRequest(device, 0x0C, r)) reading.charging = r[3] == 1;
    if (hyperXAlphaRequest(device, 0x0B, r) && r[3] <= 100) reading.percent = r[3];
    return true;
}

bool queryHyperXCloudAlpha2(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    if (!hyperXShortRequest(device, 0x52, 1, r)) return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud Alpha 2 Wireless");
    reading.connected = r[2] != 0;
    // The battery is read only when connected. Its millivolts are little-endian, unlike the Cloud
    // III: r[6] is the low byte.
    if (reading.connected && hyperXShortRequest(device, 0x50, 2, r) && r[2] <= 100) {
        reading.percent = r[2];
        reading.charging = r[3] == 1;
        reading.millivolts = r[6] + r[7] * 256;
    }
    return true;
}

bool queryHyperXPulsefireHaste2(const HidInterfaceInfo& info, DeviceReading& reading) {
    // After a reconnection the mouse reports a level before it has measured
    // one; the level shows once it has been connected this long.
    constexpr uint64_t kHoldAfterReconnectMs = 6000;
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes a, b;
    const bool answeredA = hyperXShortRequest(device, 0x52, 1, a);
    bool connected = false, levelKnown = false;
    // A status reply of 0 means disconnected. A valid level counts as connected even when the
    // status went unanswered. Only when neither request gives usable data is there no reading.
    if (answeredA && a[2] == 0) {
        connected = false;
    } else if (hyperXShortRequest(device, 0x50, 2, b) && b[2] <= 100) {
        connected = levelKnown = true;
    } else if (!answeredA) {
        return false;
    } else {
        connected = true;
    }

    HyperXDriverState& state = hyperXDriverState();
    const uint64_t now = win32().GetTickCount64();
    if (connected) {
        // The first sighting in the process is trusted at once.
        if (state.hasteFirstSeenTick == 0)
            state.hasteFirstSeenTick = state.hasteSeenBefore ? now : now - kHoldAfterReconnectMs;
    } else {
        // A disconnection restarts the hold for the next connection.
        state.hasteFirstSeenTick = 0;
    }
    // This is set even by a query that found the mouse disconnected, so a later connection is
    // always held.
    state.hasteSeenBefore = true;

    const bool core = info.pid == 0x0AB5;
    reading = makeHyperXReading(
        info.pid, core ? L"HyperX Pulsefire Haste 2 Core Wireless" : L"HyperX Pulsefire Haste 2 Wireless");
    // Overrides the Headset kind that makeHyperXReading sets.
    reading.kind = DeviceKind::Mouse;
    reading.connected = connected;
    // While the hold lasts, the percent and charging fields keep their defaults.
    if (levelKnown && now - state.hasteFirstSeenTick >= kHoldAfterReconnectMs) {
        reading.percent = b[2];
        reading.charging = b[3] == 1 || b[3] == 2;
        reading.millivolts = b[6] + b[7] * 256;
    }
    return true;
}

bool queryHyperXCloudFlight(const HidInterfaceInfo& info, DeviceReading& reading) {
    constexpr uint32_t kReplyWindowMs = 1000;
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes r;
    // The headset sends its battery report in answer; nothing in it says so,
    // so the first report long enough is taken.
    if (!requestReply(
            device, {0x21, 0xFF, 0x05}, [](const Bytes& x) { return x.size() >= 5; }, r, kReplyWindowMs))
        return false;
    reading = makeHyperXReading(info.pid, L"HyperX Cloud Flight");
    // The voltage is big-endian at bytes 3 and 4; this family gives no connected status.
    reading.millivolts = r[3] * 256 + r[4];
    const HyperXLevel level = hyperXCloudFlightLevel(reading.millivolts);
    reading.percent = level.percent;
    reading.charging = level.charging;
    return true;
}

bool queryHyperXCloudStingerCore(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    // Only these pids poll for a non-busy answer; 0x170B takes the first reply longer than 12
    // bytes, whatever it says.
    const bool poll = info.pid == 0x0A93 || info.pid == 0x1713 || info.pid == 0x173F;
    Bytes r;
    // A device that stayed busy for every try still counts as answering.
    if (!hyperXStingerRead(device, kStingerStatusRequest, hyperXStingerNotBusy, r, poll) && !(poll && isStingerBusy(r)))
        return false;
    reading = makeHyperXReading(
        info.pid, info.pid == 0x173F ? L"HyperX Cloud Core Wireless" : L"HyperX Cloud Stinger Core Wireless");
    // The reply is known to hold more than 12 bytes here, so r[11] exists.
    reading.connected = r[11] == 1;
    if (!reading.connected) return true;
    r.clear();
    // If the battery read fails, the reading stays connected but has no level.
    if (!hyperXStingerRead(device, kStingerBatteryRequest, hyperXStingerBatteryReady, r, poll)) return true;
    const uint8_t state = r[9];
    // The voltage is little-endian at bytes 11 and 12: 0xA0, 0x0F gives 4000 mV.
    const HyperXLevel level = hyperXStingerLevel(state, r[11] + r[12] * 256);
    // States with no level leave the millivolts unset too.
    if (level.percent < 0) return true;
    reading.millivolts = r[11] + r[12] * 256;
    reading.charging = level.charging;
    reading.percent = level.percent;
    return true;
}

// Razer wireless headsets (1532), each family in its own dialect: the
// BlackShark V2 HyperSpeed and V3 / V3 Pro in 64-byte output reports with an
// XOR byte, the Barracuda X (2022) through a PaPi channel (carrier B on one
// receiver, carrier A behind a presence check on the other), the V2 Pro
// (2020) and V3 X in feature reports, the V2 Pro (2023) in fixed PA frames.
// A headset that gives no level stays unclaimed for the later Razer drivers;
// the V3 families' last good reading is reported again for five minutes
// without touching the headset.
#include "drivers/razer_headsets.h"

#include "devices/scan_context.h"
#include "drivers/papi_framing.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// Tick differences are compared with <=, so a cached reading is reused while it is at most 299,999
// ms old, which is just under five minutes.
constexpr uint16_t kRazer = 0x1532;
constexpr int32_t kWriteTimeoutMs = 500;
constexpr uint64_t kCacheFreshMs = 299'999;

// Lives in one static instance, so the sequence counters carry on from one scan to the next
// instead of restarting.
struct RazerHeadsetState {
    std::map<uint16_t, RazerHeadsetCacheEntry> cache;
    uint8_t hyperSpeedSequence = 0;
    uint8_t v3xSequence = 0x40;
};

RazerHeadsetState& state() {
    static RazerHeadsetState s;
    return s;
}

// --- Models and their collections ------------------------------------------------

enum class Dialect { HyperSpeed, BarracudaX, V2Pro2020, V2Pro2023, V3X, V3 };

constexpr wchar_t kReceiver[] = L"2.4 GHz receiver";
constexpr wchar_t kCable[] = L"USB cable";
// −1 is outside the 16-bit usage range of caps.Usage, so it cannot collide with a real usage.
constexpr int32_t kAnyUsage = -1;

// In the order they are read.
struct HeadsetModel {
    uint16_t pid;
    Dialect dialect;
    int32_t usage;  // of its collections
    const wchar_t* name;
    const wchar_t* connection;
};

constexpr HeadsetModel kHeadsetModels[] = {
    {0x0565, Dialect::HyperSpeed, 0x0001, L"Razer BlackShark V2 HyperSpeed", kReceiver},
    {0x0550, Dialect::BarracudaX, 0x0001, L"Razer Barracuda X (2022)", kReceiver},
    {0x0552, Dialect::BarracudaX, 0x0000, L"Razer Barracuda X (2022)", kReceiver},
    {0x0528, Dialect::V2Pro2020, 0x0001, L"Razer BlackShark V2 Pro (2020)", kReceiver},
    {0x0555, Dialect::V2Pro2023, kAnyUsage, L"Razer BlackShark V2 Pro (2023)", kReceiver},
    {0x057D, Dialect::V3X, kAnyUsage, L"Razer BlackShark V3 X", kReceiver},
    {0x057C, Dialect::V3X, kAnyUsage, L"Razer BlackShark V3 X", kCable},
    {0x0576, Dialect::V3, kAnyUsage, L"Razer BlackShark V3 Pro", kReceiver},
    {0x0577, Dialect::V3, kAnyUsage, L"Razer BlackShark V3 Pro", kReceiver},
    {0x0579, Dialect::V3, kAnyUsage, L"Razer BlackShark V3", kReceiver},
    {0x057A, Dialect::V3, kAnyUsage, L"Razer BlackShark V3", kReceiver},
};

// The collections a dialect is spoken on: all tests must hold. usagePages:
// 0 is any page; a second page is tried after every collection of the
// first. Report lengths include the report id; a bound of 0 tests nothing.
struct DialectRow {
    Dialect dialect;
    const wchar_t* keyPrefix;
    int32_t interfaceNumber;  // -1: any
    uint16_t usagePages[2];
    uint16_t outputAbove, inputAbove, featureAbove, featureExactly;
    bool firstOnly;
};

// For example, V2Pro2020 needs interface 3 on page FF00 with a 64-byte feature report. V2Pro2023
// takes any interface on FF00 with output longer than 63 and input longer than 15 bytes.
constexpr DialectRow kDialects[] = {
    {Dialect::HyperSpeed, L"blackshark:", -1, {0xFF14, 0xFF00}, 63, 63, 0, 0, false},
    {Dialect::BarracudaX, L"barracuda:", -1, {0xFF00, 0}, 63, 63, 0, 0, false},
    {Dialect::V2Pro2020, L"blackshark:", 3, {0xFF00, 0}, 0, 0, 0, 64, false},
    {Dialect::V2Pro2023, L"blackshark:", -1, {0xFF00, 0}, 63, 15, 0, 0, false},
    {Dialect::V3X, L"blackshark:", 0, {0, 0}, 0, 0, 63, 0, true},
    {Dialect::V3, L"blackshark:", 5, {0, 0}, 63, 14, 0, 0, true},
};

const DialectRow& dialectOf(const HeadsetModel& m) {
    for (const DialectRow& d : kDialects)
        if (d.dialect == m.dialect) return d;
    return kDialects[0];
}

// A length equal to the bound fails, so an output bound of 63 admits 64-byte reports and up.
bool above(uint16_t length, uint16_t bound) {
    return bound == 0 || length > bound;
}

bool fits(const HeadsetModel& m, const DialectRow& d, const HidInterfaceInfo& info, uint16_t page) {
    const HIDP_CAPS& caps = info.caps;
    return info.vid == kRazer && info.pid == m.pid &&
           (d.interfaceNumber < 0 || info.interfaceNumber == d.interfaceNumber) &&
           (page == 0 || caps.UsagePage == page) && (m.usage == kAnyUsage || caps.Usage == m.usage) &&
           above(caps.OutputReportByteLength, d.outputAbove) && above(caps.InputReportByteLength, d.inputAbove) &&
           above(caps.FeatureReportByteLength, d.featureAbove) &&
           (d.featureExactly == 0 || caps.FeatureReportByteLength == d.featureExactly);
}

// With two pages, every match on the first page comes before any on the second. For example,
// HyperSpeed collections on FF14 are tried before those on FF00. Page 0 matches all pages in a
// single pass.
std::vector<const HidInterfaceInfo*> collectionsOf(const HeadsetModel& m, const std::vector<HidInterfaceInfo>& all) {
    const DialectRow& d = dialectOf(m);
    std::vector<const HidInterfaceInfo*> found;
    const int passes = d.usagePages[1] ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& info : all)
            if (fits(m, d, info, d.usagePages[pass])) found.push_back(&info);
    // Only the earliest match in interface-list order is kept.
    if (d.firstOnly && found.size() > 1) found.resize(1);
    return found;
}

// --- Shared pieces ---------------------------------------------------------------

uint8_t xorOf(const Bytes& bytes, size_t from, size_t to) {
    uint8_t x = 0;
    // The range is inclusive and is clipped to the buffer, so a short reply yields a partial XOR
    // instead of reading past its end.
    for (size_t i = from; i <= to && i < bytes.size(); ++i)
        x ^= bytes[i];
    return x;
}

struct Level {
    int32_t percent;
    bool charging;
};

// Reads input reports until decide returns true or limitMs after now; the
// time-out counts as no answer.
bool awaitReport(HidDevice& device, uint32_t limitMs, const std::function<bool(const Bytes&)>& decide) {
    return listenForInput(device, Deadline::after(limitMs), decide);
}

// --- BlackShark V2 HyperSpeed ------------------------------------------------------

int32_t razerHyperSpeedQuery(HidDevice& device, uint8_t id) {
    // Flushing drops queued input, so an old reply cannot be matched to this request.
    device.flush();
    const uint8_t s = state().hyperSpeedSequence++;
    Bytes request(64, 0);
    request[0] = 0x02;
    // Only the low five bits of the counter are used, so byte 2 runs 0x60..0x7F. For example, s =
    // 0x25 gives 0x65. The counter wraps at 256 without harm.
    request[2] = static_cast<uint8_t>((s & 0x1F) | 0x60);
    request[6] = 0x04;
    request[9] = 0x80;
    request[10] = id;
    // The request's check covers the report id (bytes 0..61), while the reply is checked over
    // bytes 1..61.
    request[62] = xorOf(request, 0, 61);
    if (!device.writeOutput(request, kWriteTimeoutMs)) return -1;
    int32_t value = -1;
    awaitReport(device, 650, [&](const Bytes& r) {
        // The reply's check byte leaves out its report id.
        if (r.size() < 64 || r[0] != 0x02 || r[2] != request[2] || r[10] != id || r[12] == 0 ||
            r[62] != xorOf(r, 1, 61))
            return false;
        // A zero in byte 12 rejects the reply. If nothing matches within 650 ms, value stays −1.
        value = r[13];
        return true;
    });
    return value;
}

std::optional<Level> readHyperSpeed(HidDevice& device) {
    const int32_t level = razerHyperSpeedQuery(device, kPaPropertyLevel);
    if (level < 0 || level > 100) return std::nullopt;
    // Charging is asked only after a valid level. A failed charging query returns −1 and so reads
    // as not charging.
    return Level{level, razerHyperSpeedQuery(device, kPaPropertyCharging) > 0};
}

// --- Barracuda X (2022) ---------------------------------------------------------------

// The receiver without a check value first says whether its headset is there.
bool barracudaXPresent(HidDevice& device) {
    device.flush();
    if (!device.writeOutput(Bytes{0x01, 0x40}, kWriteTimeoutMs)) return false;
    bool present = false;
    awaitReport(device, 500, [&](const Bytes& r) {
        // A reply of three bytes or fewer ends the wait with present still false.
        if (r.size() <= 3) return true;  // absent
        if (r[0] != 0x01 || r[1] != 0x40) return false;
        present = r[2] == 0x01 && r[3] == 0x01;
        return true;
    });
    return present;
}

std::optional<Level> readBarracudaX(RazerHeadsetChannel& channel) {
    // Only the carrier A receiver (pid 0x0552) is probed for presence; carrier B goes straight to
    // the queries.
    if (!channel.carrierA || barracudaXPresent(channel.device)) {
        // If query mode cannot be switched on, nothing is asked and mode 0 is not sent.
        if (!channel.setQueryMode(1)) return std::nullopt;
        const int32_t level = channel.queryProperty(kPaPropertyLevel);
        // Charging must be exactly 1. Query mode is switched off again whether or not the level
        // was valid.
        const int32_t charging = level == -1 ? -1 : channel.queryProperty(kPaPropertyCharging);
        channel.setQueryMode(0);
        if (level >= 0 && level <= 100) return Level{level, charging == 1};
    }
    return std::nullopt;
}

// --- BlackShark V2 Pro (2020) ---------------------------------------------------------

constexpr uint8_t kV2Pro2020Request[] = {0xFF, 0x0A, 0x00, 0xFD, 0x04, 0x12, 0xF1, 0x02, 0x05};
constexpr uint8_t kV2Pro2020Online[] = {0xFF, 0x0F, 0x05, 0xFE, 0x12, 0x04, 0x1F, 0x08, 0x05};
constexpr uint8_t kV2Pro2020Offline[] = {0xFF, 0x01, 0x00, 0xFE, 0x12, 0x04, 0x1F, 0x08, 0x05};
constexpr int kV2Pro2020Tries = 5;

template <size_t N>
bool startsWith(const Bytes& bytes, const uint8_t (&prefix)[N]) {
    return bytes.size() >= N && std::equal(prefix, prefix + N, bytes.begin());
}

// The reading of the status reply, or nothing. Charging hides the level;
// an offline headset (no voltage) is known but not connected.
std::optional<DeviceReading> readV2Pro2020(HidDevice& device, DeviceReading reading) {
    // The request is written once, then up to five replies are read, 100 ms apart.
    if (!device.setFeature(Bytes(std::begin(kV2Pro2020Request), std::end(kV2Pro2020Request)))) return std::nullopt;
    for (int attempt = 1; attempt <= kV2Pro2020Tries; ++attempt) {
        win32().Sleep(100);
        Bytes r;
        if (!device.getFeature(0xFF, r) || r.size() != 64) continue;
        const bool online = startsWith(r, kV2Pro2020Online);
        // An offline reply counts only on the fifth read, so earlier offline replies are retried
        // in case an online one follows.
        if (!online && !(attempt == kV2Pro2020Tries && startsWith(r, kV2Pro2020Offline))) continue;
        // Voltage is big-endian in bytes 12..13. For example, 0x0F 0xA0 gives 4000 mV.
        reading.millivolts = online ? (r[12] << 8 | r[13]) : 0;
        // An online reply whose voltage is zero still ends up not connected.
        reading.connected = reading.millivolts != 0;
        if (reading.connected) {
            reading.charging = r[11] == 0x09;
            // A level above 100 is left unset, but the reading is still returned.
            if (!reading.charging && r[14] <= 100) reading.percent = r[14];
        }
        return reading;
    }
    return std::nullopt;
}

// --- BlackShark V2 Pro (2023) ---------------------------------------------------------

int32_t razerV2Pro2023Query(HidDevice& device, uint8_t id) {
    device.flush();
    // Mode 1 is requested before each attempt as well, and mode 0 is sent at the end even when the
    // write failed or no value came.
    razerSendModeRequest(device, 1);
    const PaReport query = buildPaReport64(8, kPaCommandProperty, 0x03, id, 0x00);
    int32_t value = -1;
    for (int attempt = 0; attempt < 3 && value < 0; ++attempt) {
        razerSendModeRequest(device, 1);
        if (!device.writeOutput(Bytes(query.begin(), query.end()), kWriteTimeoutMs)) break;
        // A short report ends only this attempt: the next one asks again.
        awaitReport(device, 150, [&](const Bytes& r) {
            // A short report ends only the current wait, so the loop asks again while value is
            // still negative.
            if (r.size() <= 15) return true;
            if (r[0] != 0x02 || r[12] != id || r[13] != 0x01 || r[14] == 0) return false;
            value = r[15];
            return true;
        });
    }
    razerSendModeRequest(device, 0);
    return value;
}

std::optional<Level> readV2Pro2023(HidDevice& device) {
    const int32_t level = razerV2Pro2023Query(device, kPaPropertyLevel);
    if (level < 0 || level > 100) return std::nullopt;
    return Level{level, razerV2Pro2023Query(device, kPaPropertyCharging) > 0};
}

// --- BlackShark V3 X ---------------------------------------------------------------------

bool razerV3xQuery(HidDevice& device, uint8_t id, uint8_t& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Each attempt takes a fresh sequence number, so a late reply to an earlier attempt fails
        // the r[2] check and is not taken as this one's answer.
        const uint8_t q = ++state().v3xSequence;
        Bytes request(64, 0);
        request[0] = 0x07;
        request[2] = q;
        request[6] = 0x02;
        request[7] = 0x07;
        request[8] = id;
        // The check covers bytes 3..60 only and goes in byte 62.
        request[62] = xorOf(request, 3, 60);
        if (!device.setFeature(request)) return false;
        win32().Sleep(60);
        Bytes r;
        if (!device.getFeature(0x07, r)) continue;
        if (r.size() < 63 || r[2] != q || r[7] != 0x07 || r[8] != id || r[6] < 2) continue;
        // A reply that matches but carries any status other than 1 or 2 ends the query at once,
        // without further attempts.
        if (r[1] != 1 && r[1] != 2) return false;
        value = r[10];
        return true;
    }
    return false;
}

std::optional<Level> readV3X(HidDevice& device) {
    uint8_t level = 0, charging = 0;
    if (!razerV3xQuery(device, 0x80, level) || level > 100) return std::nullopt;
    // A failed charging query leaves charging at 0, which reports not charging.
    razerV3xQuery(device, 0x84, charging);
    return Level{level, charging == 1};
}

// --- BlackShark V3 and V3 Pro -------------------------------------------------------------

Bytes buildRazerV3Request(uint8_t a, uint8_t b) {
    Bytes request(64, 0);
    request[0] = 0x02;
    // The sequence byte is fixed at 0x60, unlike the HyperSpeed counter.
    request[2] = 0x60;
    request[6] = 0x04;
    request[9] = a;
    request[10] = b;
    request[62] = xorOf(request, 0, 61);
    return request;
}

std::optional<Level> readV3(HidDevice& device) {
    // The first three wake the headset's reporting; their answers do not matter.
    device.writeOutput(buildRazerV3Request(0x00, 0x02), kWriteTimeoutMs);
    device.writeOutput(buildRazerV3Request(0x00, 0x2A), kWriteTimeoutMs);
    device.writeOutput(buildRazerV3Request(0x80, 0x2A), kWriteTimeoutMs);
    // The pause and flush throw away whatever the wake-up writes produced before the real query
    // goes out.
    win32().Sleep(250);
    device.flush();
    if (!device.writeOutput(buildRazerV3Request(0x80, 0x21), kWriteTimeoutMs)) return std::nullopt;
    std::optional<Level> level;
    awaitReport(device, 600, [&](const Bytes& r) {
        if (r.size() <= 14) return true;
        if (r[0] != 0x02 || r[2] != 0x60 || r[10] != 0x21) return false;
        // A level above 100 still ends the wait, just without a result.
        if (r[13] <= 100) level = Level{r[13], r[14] != 0};
        return true;
    });
    return level;
}

// --- The scan -------------------------------------------------------------------------------

DeviceReading baseReading(const HeadsetModel& m) {
    DeviceReading r;
    // The key is the dialect's prefix plus the pid in four hex digits.
    r.key = dialectOf(m).keyPrefix + formatHex4(m.pid);
    r.name = m.name;
    r.kind = DeviceKind::Headset;
    r.connection = m.connection;
    r.graceSeconds = 0;
    return r;
}

DeviceReading withLevel(DeviceReading r, const Level& level) {
    r.percent = level.percent;
    r.charging = level.charging;
    return r;
}

// The reading of one collection, or nothing (the next collection is tried).
std::optional<DeviceReading> readCollection(const HeadsetModel& m, const HidInterfaceInfo& info) {
    std::optional<Level> level;
    if (m.dialect == Dialect::BarracudaX) {
        RazerHeadsetChannel channel;
        // Carrier A is used only by pid 0x0552; the other receiver speaks carrier B.
        channel.carrierA = m.pid == 0x0552;
        if (!channel.device.openReadWrite(info)) return std::nullopt;
        level = readBarracudaX(channel);
    } else {
        HidDevice device;
        // The feature-report dialects open the collection without access, and the others open it
        // for reading and writing.
        const bool feature = m.dialect == Dialect::V2Pro2020 || m.dialect == Dialect::V3X;
        if (!(feature ? device.openNoAccess(info) : device.openReadWrite(info))) return std::nullopt;
        switch (m.dialect) {
            case Dialect::HyperSpeed:
                level = readHyperSpeed(device);
                break;
            case Dialect::V2Pro2020:
                // Returns the full reading directly, which may be not connected or have no level,
                // rather than going through withLevel.
                return readV2Pro2020(device, baseReading(m));
            case Dialect::V2Pro2023:
                level = readV2Pro2023(device);
                break;
            case Dialect::V3X:
                level = readV3X(device);
                break;
            case Dialect::V3:
                level = readV3(device);
                break;
            case Dialect::BarracudaX:
                break;
        }
    }
    if (!level) return std::nullopt;
    return withLevel(baseReading(m), *level);
}

bool isCached(Dialect d) {
    return d == Dialect::V3X || d == Dialect::V3;
}

}  // namespace

std::map<uint16_t, RazerHeadsetCacheEntry>& initRazerHeadsetStateMap() {
    return state().cache;
}

// Replacing the whole state clears the cache and puts the counters back to 0 and 0x40.
void resetRazerHeadsetState() {
    state() = RazerHeadsetState{};
}

void ScanContext::scanRazerHeadsets() {
    for (const HeadsetModel& m : kHeadsetModels) {
        if (isClaimed(kRazer, m.pid)) continue;
        const std::vector<const HidInterfaceInfo*> found = collectionsOf(m, interfaces);
        // A model with no matching collection neither creates a cache entry nor uses an existing
        // one.
        if (found.empty()) continue;
        RazerHeadsetCacheEntry* cached = nullptr;
        if (isCached(m.dialect)) {
            // operator[] inserts an entry for the pid when there is none yet.
            cached = &state().cache[m.pid];
            // For example, with lastTick at 1,000,000, a scan at 1,299,999 reuses the reading,
            // while one at 1,300,000 reads the headset again.
            if (cached->valid && win32().GetTickCount64() - cached->lastTick <= kCacheFreshMs) {
                addReading(cached->reading, kRazer, m.pid);
                continue;
            }
        }
        // Collections are tried in collectionsOf order, and the first one that gives a reading
        // ends the walk.
        for (const HidInterfaceInfo* info : found) {
            std::optional<DeviceReading> reading = readCollection(m, *info);
            if (!reading) continue;
            // Only the V3 and V3 X dialects have an entry here, and it is stamped with the time of
            // the read.
            if (cached) *cached = {win32().GetTickCount64(), *reading, true};
            addReading(*reading, kRazer, m.pid);
            break;
        }
    }
}

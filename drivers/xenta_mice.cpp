// Xenta-chip mice (VID 1D57): receivers FA60 and FA65, cables FA55 and 2155.
// They never answer a request; they push 5-byte status frames on a page 000A
// collection whenever they like. So each collection stays open from scan to
// scan, a scan drains what queued since the last one, and the reading comes
// from the last two frames. The FA60 (ARDOR GAMING Fury V2) codes its level
// in nibbles and is believed only once two frames in a row agree.
#include "drivers/kept_devices.h"
#include "drivers/toolkit.h"
#include "drivers/xenta_mice.h"
#include "devices/scan_context.h"

#include <algorithm>

namespace {

constexpr uint16_t kXenta = 0x1D57;
constexpr uint16_t kFuryReceiver = 0xFA60;
constexpr uint16_t kXentaReceiver = 0xFA65;
constexpr uint16_t kXentaPids[] = {kFuryReceiver, kXentaReceiver, 0xFA55, 0x2155};
constexpr CollectionSelector kXentaSelector{0x000A, kAnyField, kAnyField, 5, 0, 0};
constexpr size_t kFrameLength = 5;

// A device opened in this scan waits this long for its first two frames; no
// drain, of a new device or a chatty old one, runs longer.
constexpr uint32_t kFirstFramesMs = 5000;
// An open device has queued what it sent; a short read collects the rest.
constexpr int32_t kDrainSliceMs = 30;
constexpr uint64_t kFrameStaleMs = 15000;
constexpr uint64_t kLevelFreshMs = 45000;

struct XentaModel {
    uint8_t code;
    const wchar_t* name;
    bool tenths;
};
constexpr XentaModel kXentaModelTable[] = {
    {0x3D, L"Delux M900 Pro", false},         // Delux M900 Pro
    {0x30, L"Delux M900 Pro", false},         // Delux M900 Pro
    {0x50, L"Delux M900 Pro", false},         // Delux M900 Pro
    {0x55, L"Attack Shark X11", false},       // Attack Shark X11
    {0x4E, L"Attack Shark X3 Max", false},    // Attack Shark X3 Max
    {0xE5, L"Attack Shark V3 Pro", false},    // Attack Shark V3 Pro
    {0x24, L"Attack Shark V6", false},        // Attack Shark V6
    {0x10, L"Attack Shark X6 / R1", true},    // Attack Shark X6 / R1
};

// The last matching row counts.
const XentaModel* findXentaModel(uint8_t code) {
    const XentaModel* found = nullptr;
    for (const XentaModel& row : kXentaModelTable)
        if (row.code == code) found = &row;
    return found;
}

bool isCable(uint16_t pid) { return pid != kFuryReceiver && pid != kXentaReceiver; }

struct XentaState {
    HidDevice device;
    Bytes lastFrame, previousFrame;
    uint64_t lastFrameTick = 0;
    int32_t level = -1;
    int32_t candidateLevel = -1;
    int32_t candidateCount = 0;
    uint64_t levelTick = 0;
};

// Only the scanning thread touches it; it is made before the program starts
// and closes whatever is still open at exit.
KeptDeviceMap<XentaState> xentaStates;

// Keeps an accepted frame and, on the Fury V2, counts its level towards
// confirmation; false for a frame that is not a status frame.
bool takeFrame(XentaState& state, uint16_t pid, const Bytes& frame) {
    uint8_t fields[4];
    if (!xentaCheckReply(frame, fields)) return false;
    const uint64_t now = win32().GetTickCount64();
    state.previousFrame = std::move(state.lastFrame);
    state.lastFrame.assign(frame.begin(), frame.begin() + kFrameLength);
    state.lastFrameTick = now;
    if (pid != kFuryReceiver || fields[0] != 0) return true;
    const int32_t level = decodeXentaLevel(frame.data(), frame.size());
    if (level < 0) return true;
    if (level == state.candidateLevel) {
        ++state.candidateCount;
    } else {
        state.candidateLevel = level;
        state.candidateCount = 1;
    }
    if (state.candidateCount >= 2) {
        state.level = level;
        state.levelTick = now;
    }
    return true;
}

// Reads what the device queued until a read comes back empty. A new device
// is waited for until its first two frames came; the same bound ends the
// drain of a device that pushes frames faster than a slice. A kept handle
// that a re-plug left dead is reopened once and then waited for as new.
void drain(XentaState& state, const HidInterfaceInfo& info, uint16_t pid, bool isNew) {
    const Deadline end = Deadline::after(kFirstFramesMs);
    int accepted = 0;
    bool reopened = false;
    while (!end.passed()) {
        const uint32_t left = std::max<uint32_t>(end.remainingMs(), 1);
        const uint32_t timeout = isNew && accepted <= 1 ? left : std::min<uint32_t>(kDrainSliceMs, left);
        Bytes frame;
        if (state.device.readInput(frame, static_cast<int32_t>(timeout)) < static_cast<int32_t>(kFrameLength)) {
            if (isNew || reopened ||
                !reopenAfterFailedRead(state.device, [&](HidDevice& d) { return d.openReadOnly(info); }))
                break;
            reopened = isNew = true;
            accepted = 0;
            continue;
        }
        if (takeFrame(state, pid, frame)) ++accepted;
    }
}

}  // namespace

bool xentaCheckReply(const Bytes& frame, uint8_t out[4]) {
    if (frame.size() < kFrameLength || frame[0] != 0x03 || (frame[2] != 0x40 && frame[2] != 0x41)) return false;
    std::copy_n(frame.begin() + 1, 4, out);
    return true;
}

int32_t decodeXentaLevel(const uint8_t* frame, size_t length) {
    if (length <= 4 || frame[0] != 0x03 || frame[1] != 0x00 || frame[2] != 0x40 || (frame[3] & 0x0F) != 3) return -1;
    switch (frame[3] >> 4) {
    case 0x1: return 25;
    case 0x3: return 50;
    case 0x7: return 75;
    case 0xF: return 100;
    default: return -1;
    }
}

XentaDecision decideXenta(const XentaFacts& f) {
    XentaDecision d;
    const auto decided = [&](int32_t percent) {
        d.percent = percent;
        return d;
    };
    if (f.pid == kFuryReceiver && f.decodes) {
        d.furyName = true;
        if (f.fresh) d.percent = f.level;
    } else if (f.pid == kXentaReceiver && (f.code == 0x30 || f.code == 0x50)) {
        if (f.q == 2) return decided(100);
        if (f.q == 3) {
            d.charging = true;
            if (f.r <= 100) return decided(f.r);
        } else if (f.q == 1 && f.stable && f.r >= 1 && f.r <= 100) {
            return decided(f.r);
        }
    } else if (f.q == 2 || f.q == 3 || isCable(f.pid)) {
        d.charging = true;
        if (f.q == 2 && !isCable(f.pid)) return decided(100);
    } else if (f.stable) {
        if (f.tenths && f.r >= 1 && f.r <= 10) return decided(f.r * 10);
        if (!f.tenths && f.q == 1 && f.r >= 1 && f.r <= 100) return decided(f.r);
    }
    d.asleep = d.percent == -1 && !d.charging;
    return d;
}

void resetXentaStates() { xentaStates.clear(); }

void ScanContext::scanXentaMice() {
    for (const uint16_t pid : kXentaPids) {
        if (isClaimed(kXenta, pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kXenta, pid, kXentaSelector)) {
            // Each collection has its own wait: up to 5 s for a new one's first
            // frames, only what has queued for a kept one.
            XentaState& state = xentaStates.visit(info->path);
            const bool isNew = !state.device.isOpen();
            if (isNew && !state.device.openReadOnly(*info)) {
                xentaStates.forget(info->path);
                continue;
            }
            drain(state, *info, pid, isNew);

            const uint64_t now = win32().GetTickCount64();
            XentaFacts facts;
            facts.pid = pid;
            facts.level = state.level;
            facts.fresh = pid == kFuryReceiver && state.level >= 0 && now - state.levelTick <= kLevelFreshMs;
            uint8_t fields[4];
            if (!xentaCheckReply(state.lastFrame, fields)) continue;
            if (!facts.fresh && now - state.lastFrameTick > kFrameStaleMs) continue;
            facts.code = fields[0];
            facts.q = fields[2];  // fields[1] is the 40 or 41 marker
            facts.r = fields[3];
            const XentaModel* model = findXentaModel(facts.code);
            facts.tenths = model && model->tenths;
            facts.stable = state.previousFrame == state.lastFrame;
            facts.decodes = decodeXentaLevel(state.lastFrame.data(), state.lastFrame.size()) >= 0;
            const XentaDecision decision = decideXenta(facts);

            DeviceReading r;
            r.key = L"xenta:" + formatHex4(pid);
            r.name = decision.furyName ? L"ARDOR GAMING Fury V2" : model ? model->name : L"Wireless mouse";
            r.kind = DeviceKind::Mouse;
            r.connection = isCable(pid) ? L"USB cable" : L"2.4 GHz receiver";
            r.percent = decision.percent;
            r.charging = decision.charging;
            r.asleep = decision.asleep;
            r.graceSeconds = 0;
            r.vid = kXenta;
            addReading(r, kXenta, pid);
            break;
        }
    }
    xentaStates.closeUnvisited();
}

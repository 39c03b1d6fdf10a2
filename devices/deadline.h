#pragma once
// A point on the seam's tick-count clock that bounds how long something may
// take; tests run it on virtual time.
//
// What holds for a scan: every device wait has its own time-out, and on top
// of it the scan keeps one account per physical device
// (devices/device_budget.h). A physical device is what Windows shows as one:
// all the collections and interfaces of one USB device or of one Bluetooth
// device, however many; two devices of one model are two. Each device behind
// a receiver (a slot) is a device of its own, while a slot that never answers
// costs the receiver what asking it costs (an HID++ ping time-out, say).
// A device that gives nothing usable (silent, failing, or streaming replies
// that never match) waits at most kDeviceReadBudgetMs in a scan, or, where its
// family waits longer for a first answer, that one window, once per device. A
// device that has answered runs its exchange to the end, each wait bounded by
// its own time-out.
#include "devices/win32_api.h"

#include <algorithm>
#include <cstdint>

// What one device that gives nothing usable may wait in a scan, over all its
// collections. A well-behaved device needs a small fraction of it.
inline constexpr uint32_t kDeviceReadBudgetMs = 2500;

// What one transfer (a feature get or set, an output write, a read that
// completes, a socket connect or send) may take on top of the waits a protocol
// names: a few milliseconds on the bus, and the tick count moves in 15.6 ms
// steps, so one tick each.
inline constexpr uint32_t kTransferAllowanceMs = 16;

// A family's first-answer window: the waits its protocol allows before the
// last read that can still bring a first answer, and the transfers up to it.
constexpr uint32_t firstAnswerWindowMs(uint32_t waitsMs, uint32_t transfers) {
    return waitsMs + transfers * kTransferAllowanceMs;
}

// The families that listen longer for a report the device sends unasked: the
// one window such a device may cost a scan instead.
// Steam controllers: 5 s of listening; on the newer adapter the read that
// shows a controller is there, then the one that brings the battery.
inline constexpr uint32_t kSteamListenWindowMs = firstAnswerWindowMs(5000, 2);
// Rapoo: a kept handle's empty 30 ms drain read, then 5 s of listening.
inline constexpr uint32_t kRapooListenWindowMs = firstAnswerWindowMs(30 + 5000, 1);
// Xenta: 5 s of listening for a newly opened receiver's first two frames.
inline constexpr uint32_t kXentaListenWindowMs = firstAnswerWindowMs(5000, 2);
// AirPods and Beats: fifteen 200 ms pauses of a freshly started watcher; its
// activation and start, and the advertisement it hands over.
inline constexpr uint32_t kAirPodsWatchWindowMs = firstAnswerWindowMs(15 * 200, 3);

// The families whose exchange waits longer than kDeviceReadBudgetMs for the
// device's first answer: that wait, once per device, instead.
// Galaxy Buds: one RFCOMM connect of up to 4 s, then 3 s of listening; the
// connect and the receive that brings the status frame.
inline constexpr uint32_t kGalaxyBudsAnswerWindowMs = firstAnswerWindowMs(4000 + 3000, 2);
// AULA and MCHOSE polled receivers: the model query's one send and 1300 ms,
// then the 4000 ms battery request, sent at 0, 1300, 2600 and 3900 ms.
inline constexpr uint32_t kAulaAnswerWindowMs = firstAnswerWindowMs(1300 + 4000, 1 + 4 + 1);
// Areson receivers: two sends, each read back for 1800 ms, 200 ms apart.
inline constexpr uint32_t kAresonAnswerWindowMs = firstAnswerWindowMs(1800 + 200 + 1800, 3);
// MCHOSE 0x4D mice: three requests, each read until 1000 ms after it, 150 ms apart.
inline constexpr uint32_t kMchose4dAnswerWindowMs = firstAnswerWindowMs(3 * 1000 + 2 * 150, 4);
// Razer Barracuda Pro: the query-mode drain, write and settle, then four
// level queries of one drain, one write and six 150 ms reads each.
inline constexpr uint32_t kBarracudaProAnswerWindowMs = firstAnswerWindowMs(20 + 50 + 4 * (20 + 6 * 150), 1 + 4 + 1);
// Logitech HID++ receivers: a 400 ms ping of the receiver itself, then one of
// each of its six slots; a slot's ping time-out is the receiver's time.
inline constexpr uint32_t kHidppReceiverWindowMs = firstAnswerWindowMs(7 * 400, 7 + 1);
// Razer control report: five transaction ids of eight set, pause and get
// cycles each, pausing 15 ms in the first cycle and 40 ms in the others.
inline constexpr uint32_t kRazerControlAnswerWindowMs = firstAnswerWindowMs(5 * (15 + 7 * 40), 5 * 8 * 2);
// Corsair property protocol: the level of slots 9, 10, 11 and 8, each asked in
// both request layouts with a 300 ms wait; a slot's wait is the receiver's.
inline constexpr uint32_t kCorsairPropertyWindowMs = firstAnswerWindowMs(4 * 2 * 300, 4 * 2 + 1);
// Endgame Gear 4k receiver: battery, the wake-up pair and battery again, each
// sent and read back at 150, 250 and 350 ms while the receiver is busy.
inline constexpr uint32_t kEndgameAnswerWindowMs = firstAnswerWindowMs(4 * (150 + 250 + 350), 4 * (1 + 3));

class Deadline {
public:
    explicit Deadline(uint64_t tick) : at_(tick) {}
    static Deadline after(uint64_t ms) { return Deadline(win32().GetTickCount64() + ms); }
    static Deadline never() { return Deadline(~uint64_t{0}); }

    bool passed() const { return win32().GetTickCount64() >= at_; }
    // Milliseconds left, 0 once passed; fits a wait's DWORD time-out.
    uint32_t remainingMs() const {
        const uint64_t now = win32().GetTickCount64();
        return now >= at_ ? 0 : static_cast<uint32_t>(std::min<uint64_t>(at_ - now, 0x7FFFFFFF));
    }
    // The earlier of this deadline and ms from now.
    Deadline within(uint64_t ms) const { return Deadline(std::min(at_, win32().GetTickCount64() + ms)); }
    uint64_t tick() const { return at_; }

private:
    uint64_t at_;
};

/*
 * Runs the polling loop. Each round builds a fresh reading vector, either by scanning or from a
 * fixed demo table, and posts it to the main window. It then waits for quitEvent, refreshEvent or
 * the end of the period. Periods step through kPollWaitsMs and then stay at kPollPeriodMs, and a
 * refresh only cuts the current wait short.
 */
#include "app/poll_thread.h"

#include "app/app_state.h"
#include "devices/win32_api.h"
#include "drivers/scan_dispatcher.h"

#include <iterator>

// Past the table the steady period applies: 0 gives 3000 ms, 2 gives 15000 ms, and 3 or more give
// 60000 ms.
DWORD pollWaitPeriod(uint32_t completedWaits) {
    return completedWaits < std::size(kPollWaitsMs) ? kPollWaitsMs[completedWaits] : kPollPeriodMs;
}

DWORD WINAPI runPollThread(void*) {
    // quitEvent comes first so that, with both set, WaitForMultipleObjects reports the lower index
    // and the thread quits rather than scanning again.
    const HANDLE events[] = {quitEvent, refreshEvent};
    // Every wait counts, also one a refresh cut short: the quick polls after
    // start are not repeated because the user asked for a refresh.
    uint32_t completedWaits = 0;
    for (;;) {
        auto readings = std::make_unique<ReadingVector>();
        if (demoMode)
            makeDemoReadings(*readings);
        else
            *readings = scanAllDevices();
        // A failed post frees the vector inside postPollResults; the loop goes on to its wait
        // either way.
        postPollResults(mainWindow, std::move(readings));

        const DWORD period = pollWaitPeriod(completedWaits);
        const DWORD result = win32().WaitForMultipleObjects(2, events, FALSE, period);
        // The count stops at the table's size, so it cannot overflow over a long run.
        if (completedWaits < std::size(kPollWaitsMs)) ++completedWaits;
        if (result == WAIT_OBJECT_0) return 0;
        // A wait fails at once only without its events; keep to the cadence
        // rather than scanning back to back.
        if (result == WAIT_FAILED) win32().Sleep(period);
    }
}

DeviceReading makeDemoReading(const wchar_t* key, const wchar_t* name, DeviceKind kind, int32_t percent,
                              uint16_t vid, bool charging) {
    DeviceReading r;
    r.key = key;
    r.name = name;
    r.kind = kind;
    r.percent = percent;
    r.vid = vid;
    r.charging = charging;
    // Every demo reading shares one connection text; other fields are left as DeviceReading
    // initialises them.
    r.connection = L"demo";
    return r;
}

void makeDemoReadings(ReadingVector& readings) {
    using K = DeviceKind;
    struct Row {
        const wchar_t* key;
        const wchar_t* name;
        DeviceKind kind;
        int32_t percent;
        uint16_t vid;
        bool charging;
    };
    static constexpr Row rows[] = {
        {L"razer:demo", L"Razer DeathAdder V3 Pro", K::Mouse, 78, 0x1532, false},
        {L"demo:logi", L"Logitech G PRO X 2 LIGHTSPEED", K::Headset, 64, 0x046D, false},
        {L"steelseries:demo", L"SteelSeries Arctis Nova 7", K::Headset, 55, 0, false},
        {L"hsc:1b1c:0a6b", L"Corsair HS80 RGB Wireless", K::Headset, 81, 0x1B1C, false},
        {L"hyperx:demo", L"HyperX Cloud III Wireless", K::Headset, 47, 0, false},
        {L"rog:demo", L"ROG Harpe Ace", K::Mouse, 90, 0, false},
        {L"zowie:demo", L"ZOWIE EC2-CW", K::Mouse, 66, 0x04A5, false},
        {L"bt:demo-ps", L"Wireless Controller", K::Controller, 38, 0x054C, false},
        {L"xbox:demo", L"Xbox Wireless Controller", K::Controller, 72, 0x045E, false},
        {L"bt:demo-buds", L"Galaxy Buds3 Pro", K::Headset, 59, 0, false},
        {L"airpods:demo", L"AirPods Pro", K::Headset, 85, 0, false},
        {L"jabra:demo", L"Jabra Evolve2 65", K::Headset, 23, 0x0B0E, false},
        {L"jbl:demo", L"JBL Quantum 910", K::Headset, 70, 0x0ECB, false},
        {L"coolermaster:demo", L"Cooler Master MM712", K::Mouse, 12, 0x2516, false},
        {L"steam:demo", L"Steam Controller", K::Controller, 50, 0x28DE, true},
        {L"bt:demo-plain", L"Bluetooth Headphones", K::Headset, 100, 0, false},
    };
    // The table's order is the order of the posted vector, which mergePollResults folds in key by
    // key.
    for (const Row& row : rows)
        readings.push_back(makeDemoReading(row.key, row.name, row.kind, row.percent, row.vid, row.charging));
}

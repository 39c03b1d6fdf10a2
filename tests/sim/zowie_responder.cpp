/*
 * Each simulated ZOWIE mouse gets a write handler that ignores anything but its one request and
 * answers it with a battery reply queued 10 or 12 ms later on the virtual clock. The EC-CW replies
 * on the collection written to. The U2 is written through one collection and replies on a second.
 */
#include "tests/sim/zowie_responder.h"

SimZowieEcCw::SimZowieEcCw(SimBus& bus, uint16_t pid, uint16_t usagePage, int instance)
    : collection(bus.add(simHidPath(0x04A5, pid, 2, 0, instance), 0x04A5, pid, usagePage, 0x0001, 65, 65, 0)) {
    collection.product = L"ZOWIE EC-CW";
    collection.onWrite = [this](const Bytes& w) {
        if (w.size() < 3 || w[0] != 0x00 || w[1] != 0xA5 || w[2] != 0x03) return;
        Bytes r(65, 0);  // no report ids: the 0 byte first
        // Worked bytes: 3900 mV is 0x0F3C, so byte 1 gets 3C and byte 2 gets 0F.
        r[1] = static_cast<uint8_t>(millivolts), r[2] = static_cast<uint8_t>(millivolts >> 8);
        r[3] = level;
        collection.queueInput(r, 10);
    };
}

SimZowieU2::SimZowieU2(SimBus& bus, uint16_t pid, int instance)
    : requests(bus.add(simHidPath(0x04A5, pid, 1, 1, instance), 0x04A5, pid, 0xFF03, 0x0001, 0, 16, 0)),
      replies(bus.add(simHidPath(0x04A5, pid, 1, 2, instance), 0x04A5, pid, 0xFF04, 0x0001, 16, 0, 0)) {
    requests.product = L"ZOWIE U2";
    replies.product = L"ZOWIE U2";
    requests.onWrite = [this](const Bytes& w) {
        if (w.size() < 3 || w[0] != 0x08 || w[1] != 0xB4 || w[2] != 0x15) return;
        const int32_t tens = millivolts / 10;
        Bytes r(16, 0);
        r[0] = 0x09;
        // Worked bytes: 3900 mV gives 390 tens, 0x0186, so byte 1 is 01 and byte 2 is 86; without
        // battery data only byte 1 changes.
        r[1] = batteryData ? static_cast<uint8_t>(tens >> 8) : 0xE6;
        r[2] = static_cast<uint8_t>(tens);
        r[4] = marker;
        replies.queueInput(r, 12);
    };
}

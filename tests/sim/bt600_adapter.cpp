/*
 * Simulates the adapter's one 64-byte vendor collection. onWrite checks the 07 01 01 10 header and
 * answers link and battery requests with packets built by packet. An answer can be preceded by an
 * unrequested event or by a wrong early copy, each queued at a fixed offset before answerDelayMs.
 */
#include "tests/sim/bt600_adapter.h"

namespace {

constexpr uint16_t kPlantronics = 0x047F;
Bytes packet(uint8_t byte5, uint8_t byte8, uint8_t byte9, uint8_t byte10) {
    Bytes r(64, 0);
    r[0] = 0x07;
    r[1] = 0x01;
    r[2] = 0x01;
    r[3] = 0x10;
    // Byte 4 is 8 minus byte 8: 0 for a link answer, 5 for a battery answer and 4 for the event.
    r[4] = static_cast<uint8_t>(8 - byte8);
    r[5] = byte5;
    r[8] = byte8;
    r[9] = byte9;
    r[10] = byte10;
    return r;
}

}  // namespace

SimBt600Adapter::SimBt600Adapter(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(kPlantronics, pid, 3), kPlantronics, pid, 0xFFA2, 0x0003, 64, 64, 0)) {
    collection.product = L"Plantronics BT600";
    collection.onWrite = [this](const Bytes& r) {
        if (r.size() < 11 || r[0] != 0x07 || r[1] != 0x01 || r[2] != 0x01 || r[3] != 0x10) return;
        // Byte 5 of 0 marks the opening request; it is answered with byte 5 of 0 and is gated by
        // answersOpening. Any other byte 5 is the link request, answered with 0x02 and gated by
        // answersLink.
        const bool open = r[5] == 0x00;
        Bytes answer;
        if (r[8] == 1 && r[9] == 1 && r[10] == 2 && (open ? answersOpening : answersLink)) {
            answer = packet(open ? 0x00 : 0x02, 8, 1, 2);
        } else if (r[8] == 2 && r[9] == 10 && r[10] == 26 && answersBattery) {
            answer = packet(0x02, 3, 10, 26);
            answer[11] = step;
            answer[12] = steps;
            answer[13] = charging ? 1 : 0;
            if (wrongByte5First) {
                Bytes early = answer;
                early[5] = 0x00;
                // With the default 12 ms, the event comes at 8 ms, the wrong copy at 10 ms and the
                // answer at 12 ms.
                collection.queueInput(early, answerDelayMs - 2);
            }
        } else {
            return;
        }
        // A headset event nobody asked for, as the adapter sends them any time.
        if (chatters) collection.queueInput(packet(0x00, 4, 7, 0), answerDelayMs - 4);
        collection.queueInput(answer, answerDelayMs);
    };
}

/*
 * Sets up ASTRO base-station responders on the simulated bus. Each constructor adds one collection
 * with an onWrite callback that queues input reports answering recognised requests, unless silent
 * is set.
 */
#include "tests/sim/astro_base_station.h"

SimA50xBaseStation::SimA50xBaseStation(SimBus& bus, uint16_t pid, int interfaceNumber)
    : collection(bus.add(simHidPath(0x046D, pid, interfaceNumber), 0x046D, pid, 0xFF32, 0x0074, 64, 64, 64)) {
    collection.product = L"ASTRO A50 X Base Station";
    collection.onWrite = [this](const Bytes& written) {
        const Bytes request{0x02, 0x0C, 0x03, 0x00, 0x06, 0x0C};
        if (silent || written.size() < request.size() || !std::equal(request.begin(), request.end(), written.begin()))
            return;
        // The `before` reports go out at 5, 6, … ms and the status answer right after them. For
        // example, with two before reports they arrive at 5 and 6 ms and the answer at 7 ms.
        uint64_t at = 5;
        for (const Bytes& other : before) collection.queueInput(other, at++);
        collection.queueInput({0x02, 0x0C, 0x06, 0x00, 0x06, 0x0C, level, 0x00, static_cast<uint8_t>(charging)}, at);
    };
}

SimAstroBaseStation::SimAstroBaseStation(SimBus& bus, uint16_t pid, int interfaceNumber)
    : collection(bus.add(simHidPath(0x9886, pid, interfaceNumber), 0x9886, pid, 0xFF00, 0x0001, 65, 65, 0)) {
    collection.product = L"ASTRO Wireless Transmitter";
    collection.onWrite = [this](const Bytes& written) {
        if (silent || written.size() < 2 || written[0] != 0x02) return;
        // Both register reads are answered after 4 ms; with levelHasValue false, the level read
        // gets 02 01 00 00 instead.
        if (written[1] == 0x54) collection.queueInput({0x02, 0x02, 0x01, status}, 4);
        if (written[1] == 0x7C) {
            if (levelHasValue)
                collection.queueInput({0x02, 0x02, 0x01, level}, 4);
            else
                collection.queueInput({0x02, 0x01, 0x00, 0x00}, 4);
        }
    };
}

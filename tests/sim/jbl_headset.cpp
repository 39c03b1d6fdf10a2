/*
 * Two JBL responders. The Quantum350 answers feature gets straight from its fields. The other
 * Quantum answers a matching status set feature by queueing the before reports and then a status
 * input report.
 */
#include "tests/sim/jbl_headset.h"

SimJblQuantum350::SimJblQuantum350(SimBus& bus)
    : collection(bus.add(simHidPath(0x0ECB, 0x206B, 3), 0x0ECB, 0x206B, 0x0001, 0x0000, 0, 0, 2)) {
    collection.product = L"JBL Quantum350 Wireless";
    collection.onGetFeature = [this](uint8_t id, Bytes& report) {
        // The value goes in byte 1, after the report id; any other id is refused.
        if (id == 0x68) report[1] = headsetOn;
        else if (id == 0x49) report[1] = level;
        else return false;
        return true;
    };
}

Bytes SimJblQuantum::status(uint8_t value, uint8_t flags) {
    // The value goes in byte 15 and the flags in byte 10; the report is padded to 64 bytes.
    Bytes r = {0x86, 0x00, 0xDD, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, flags, 0x0D, 0x00, 0x01, 0x00, value};
    r.resize(64, 0);
    return r;
}

SimJblQuantum::SimJblQuantum(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(0x0ECB, pid, 3), 0x0ECB, pid, 0xFF12, 0x0001, 64, 0, 64)) {
    collection.product = L"JBL Quantum650 Wireless";
    collection.onSetFeature = [this](const Bytes& sent) {
        const Bytes request = {0x88, 0x00, 0xDD, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x0D, 0x00};
        // A set that does not match, or any set while silent, still succeeds; it just brings no
        // reply.
        if (silent || sent.size() < request.size() || !std::equal(request.begin(), request.end(), sent.begin()))
            return true;
        uint64_t at = 5;
        // The before reports come at 5, 6, ... ms and the status report one millisecond after the
        // last; with no before reports it comes at 5.
        for (const Bytes& other : before) collection.queueInput(other, at++);
        collection.queueInput(status(value), at);
        return true;
    };
}

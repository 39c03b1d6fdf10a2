/*
 * Accepts a set of feature report 0 only when the command bytes and the 16-bit sum of bytes 1..62
 * match. Every later get of report 0 is then answered from the reply script.
 */
#include "tests/sim/pulsar_responder.h"

SimPulsarMouse::SimPulsarMouse(SimCollection& collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 65 || r[0] != 0 || r[2] != 0x08 || r[3] != 0x81 || r[4] != 0x01) return false;
        uint32_t sum = 0;
        for (size_t i = 1; i <= 62; ++i) sum += r[i];
        // If bytes 2..4 hold 08 81 01 and the other summed bytes are 0, the sum is 0x8A, so byte
        // 63 must be 0x8A and byte 64 must be 0x00.
        if (r[63] != (sum & 0xFF) || r[64] != ((sum >> 8) & 0xFF)) return false;
        ++goodRequests_;
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (id != 0 || goodRequests_ == 0 || r.size() < 65) return false;
        // The script moves forward on each read, not on each request, and one good request opens
        // reads for good.
        if (!replies.empty()) {
            current_ = replies.front();
            if (replies.size() > 1) replies.pop_front();
        }
        r[1] = current_.status;
        r[2] = current_.echo[0];
        r[3] = current_.echo[1];
        r[4] = current_.echo[2];
        r[7] = current_.level;
        return true;
    };
}

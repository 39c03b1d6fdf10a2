/*
 * Answers Jabra Link requests on one collection. The sequence of each matching request is recorded
 * before anything else, even when the reply is the no-headset error or there is no reply.
 */
#include "tests/sim/jabra_link.h"

SimJabraLink::SimJabraLink(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(0x0B0E, pid, 3), 0x0B0E, pid, 0xFF00, 0x0001, 64, 64, 0)) {
    collection.product = L"Jabra Link 380";
    collection.onWrite = [this](const Bytes& request) {
        // Requests under 7 bytes or without 05 04 .. seq 46 are ignored; byte 2 is not checked.
        if (silent || request.size() < 7 || request[0] != 0x05 || request[1] != 0x04 || request[4] != 0x46) return;
        const uint8_t seq = request[3], cmd = request[5], sub = request[6];
        sequences.push_back(seq);
        Bytes reply{0x05, 0x00, 0x04, seq};
        if (!headsetOn) {
            reply.insert(reply.end(), {0xC6, 0xFE, sub});
        } else {
            Bytes payload;
            if (cmd == 0x12 && sub == 0x02) {
                payload = {flags, level};
            } else if (cmd == 0x02 && sub == 0x00) {
                ++nameRequests;
                // nameLengthExtra raises only the length byte; the name bytes that are sent stay
                // the same.
                payload.push_back(static_cast<uint8_t>(name.size() + nameLengthExtra));
                payload.insert(payload.end(), name.begin(), name.end());
            } else {
                // An unknown command while the headset is on gets no reply, though its sequence
                // has already been recorded.
                return;
            }
            // The low bits carry 6 plus the payload size: the 2-byte battery payload gives C8.
            reply.push_back(static_cast<uint8_t>(0xC0 | (6 + payload.size())));
            reply.insert(reply.end(), {cmd, sub});
            reply.insert(reply.end(), payload.begin(), payload.end());
        }
        uint64_t at = 3;
        if (staleFirst) {
            Bytes stale = reply;
            // The stale copy uses seq - 1, so 0 wraps to 255; it comes at 3 ms and the right reply
            // at 4 ms.
            stale[3] = static_cast<uint8_t>(seq - 1);
            collection.queueInput(stale, at++);
        }
        if (!onlyStale) collection.queueInput(reply, at);
    };
}

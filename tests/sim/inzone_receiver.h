#pragma once
// A simulated Sony INZONE receiver, from its side: it takes the framed
// request (02 0C 01 00 FC 08 96 C3 41 04 01, sequence, byte sum) on its
// 0xFF04 collection, drops one whose sum is wrong, and answers with a framed
// reply that echoes the request's sequence. Single-level headsets send
// (charging, level); earbuds send (0, left, 0, right, 0, 0).
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <functional>
#include <vector>

class SimInzoneReceiver {
public:
    SimInzoneReceiver(SimBus& bus, uint16_t pid, bool earbuds, int collectionNumber = 0);
    SimCollection& collection;
    bool answers = true;
    uint64_t answerMs = 8;  // how long after a request is written its answer comes
    Bytes payload;  // set by the constructor: level 80, not charging
    // Reports sent ahead of each answer, given the request's sequence
    // (stale replies, broken frames).
    std::function<std::vector<Bytes>(uint16_t sequence)> strays;
    std::vector<uint16_t> sequences;  // of every request with a good sum

    // 02 len 04 FF 00 00 96 C3 10 04 <kind> seq payload sum.
    static Bytes reply(uint16_t sequence, const Bytes& payload, uint8_t kind = 0x10);
    // Writes the byte sum after the frame's last byte (byte 1 says where).
    static void seal(Bytes& frame);

private:
    bool earbuds_;
};

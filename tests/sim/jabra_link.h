#pragma once
// The device side of a Jabra Link dongle (0B0E, page FF00, 64-byte reports,
// report id 5). Requests 05 04 00 seq 46 cmd sub are answered with
// 05 00 04 seq (C0 | n) cmd sub payload, n the frame length, echoing the
// request's sequence number: command 12/02 with flags (bit 0 charging) and
// level, command 02/00 with the name's length and its UTF-8 bytes. While no
// headset is connected every request gets the error reply 05 00 04 seq C6 FE.
#include "tests/sim/sim_bus.h"

#include <string>
#include <vector>

struct SimJabraLink {
    SimJabraLink(SimBus& bus, uint16_t pid);
    SimJabraLink(const SimJabraLink&) = delete;
    SimJabraLink& operator=(const SimJabraLink&) = delete;

    SimCollection& collection;
    bool headsetOn = true;
    uint8_t flags = 0x01;  // bit 0: charging
    uint8_t level = 55;
    std::string name = "Evolve2 65";  // UTF-8
    int nameLengthExtra = 0;          // added to the length byte, to claim more than is sent
    bool staleFirst = false;          // a reply with the previous sequence number comes first
    bool onlyStale = false;           // ... and the right one never
    bool silent = false;
    std::vector<uint8_t> sequences;   // of the requests received
    int nameRequests = 0;
};

#pragma once
// Bluetooth devices at the far end of RFCOMM sockets, from the device's side:
// per address and service, a peer refuses the connection, accepts and stays
// silent, never answers, or accepts and sends bytes unprompted at virtual
// times (optionally closing after them, or flooding without end). Sockets are
// non-blocking; connects complete, and data arrives, while the program waits
// in select, on the virtual clock.
//
// Without a SimRfcommPeers every connect fails at once (no such device).
//
//   SimRfcommPeers peers(bus);
//   peers.add(0xA1B2C3D4E5F6, kBudsService).talks({{100, noise}, {150, hex("FD 08 ...")}});
#include "tests/sim/sim_bus.h"

#include <deque>
#include <string>
#include <vector>

struct SimRfcommChunk {
    uint64_t atMs;  // after the connection opened
    Bytes bytes;
};

struct SimRfcommService {
    enum class Kind { Refuses, Silent, NeverAnswers, Talks };
    Kind kind = Kind::Refuses;
    uint64_t connectMs = 40;  // until the connect is accepted or refused
    std::vector<SimRfcommChunk> chunks;
    bool closesAfterChunks = false;
    Bytes flood;  // when not empty: sent again every floodPeriodMs after the chunks, forever
    uint64_t floodPeriodMs = 10;

    SimRfcommService& refuses() { return kind = Kind::Refuses, *this; }
    SimRfcommService& silent() { return kind = Kind::Silent, *this; }
    SimRfcommService& neverAnswers() { return kind = Kind::NeverAnswers, *this; }
    SimRfcommService& talks(std::vector<SimRfcommChunk> sent) {
        kind = Kind::Talks;
        chunks = std::move(sent);
        return *this;
    }
};

struct SimRfcommAttempt {
    uint64_t address;
    GUID service;
    uint64_t time;
};

class SimRfcommPeers {
public:
    explicit SimRfcommPeers(SimBus& bus);
    ~SimRfcommPeers();
    SimRfcommPeers(const SimRfcommPeers&) = delete;
    SimRfcommPeers& operator=(const SimRfcommPeers&) = delete;

    // The peer's behaviour on one service; services not added refuse.
    SimRfcommService& add(uint64_t address, const GUID& service);

    bool socketFails = false;  // socket() fails, as without a Bluetooth stack

    // What the program did.
    std::vector<SimRfcommAttempt> attempts;  // connects, in order
    size_t bytesReceived = 0;                // handed out by recv
    int openSockets() const;

    const SimRfcommService* find(uint64_t address, const GUID& service) const;

private:
    struct Entry {
        uint64_t address;
        GUID service;
        SimRfcommService behaviour;
    };
    SimBus& bus_;
    std::deque<Entry> entries_;
};

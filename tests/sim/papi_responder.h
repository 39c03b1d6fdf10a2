#pragma once
// A simulated headset receiver that speaks PaPi frames, from the receiver's
// side: it reads "PA" frames from carrier A (01 80 len frame) or carrier B
// (02 80 len crc frame) output reports, acknowledges carrier B through input
// report 0x02 ('O' accepted, 'F' busy, as scripted), and answers with "PI"
// frames cut into pieces of the same carrier, after stray bytes if asked.
//
//   SimPaPiReceiver receiver(bus, 0x0550, SimPaPiReceiver::Carrier::B);
//   receiver.level = 64;
//   receiver.acks = {'F', 'F'};  // busy twice, then accepted
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class SimPaPiReceiver {
public:
    enum class Carrier { A, B };

    // One vendor collection (64-byte input and output reports) on the bus.
    SimPaPiReceiver(SimBus& bus, uint16_t pid, Carrier carrier, uint16_t usagePage = 0xFF00, uint16_t usage = 0x0001,
                    int interfaceNumber = 3, uint16_t vid = 0x1532);
    SimPaPiReceiver(const SimPaPiReceiver&) = delete;
    SimPaPiReceiver& operator=(const SimPaPiReceiver&) = delete;

    SimCollection& collection;
    Carrier carrier;

    // The headset behind the receiver. Off: the receiver still confirms query
    // mode but answers no property.
    bool headsetOn = true;
    int level = 75;
    bool charging = false;
    // Properties answered with status 0 (no value), though a value byte follows.
    std::vector<uint8_t> withoutValue;
    // Queries of the level the headset lets pass unanswered before it answers
    // one, as a headset that is slow to wake does.
    int levelQueriesUnanswered = 0;

    // Properties the receiver pushes on its own at once after every property
    // query, each in a frame of its own, before the answer (if the headset
    // gives one).
    std::vector<uint8_t> pushedProperties;

    // Carrier B: acknowledgements for the next reports, then 'O'. A busy
    // receiver drops the frame it was sent.
    std::deque<uint8_t> acks;
    // Carrier B reports with a wrong check value are refused ('E'); a report
    // whose check bytes are both 0 passes when this is false.
    bool requireCheckValue = true;
    // Whether query-mode replies echo the sequence with bit 7 set.
    bool echoBit7 = true;

    // Answers for the 01 40 presence request: 01 40 01 <headsetOn>.
    bool answersPresence = false;

    // Reply shaping: payload bytes per piece, stray bytes before each frame,
    // delay of the first piece and between pieces.
    size_t pieceSize = 61;
    Bytes strayBytes;
    uint64_t replyDelayMs = 2;

    // Every PA frame accepted, in order, and the carrier reports as written.
    std::vector<Bytes> frames;
    std::vector<Bytes> writes() const;
    bool queryMode = false;

    // A PI frame: "PI", command, five zeros, length, payload.
    static Bytes piFrame(uint8_t command, const Bytes& payload);
    // The reply pieces of a frame in a carrier.
    static std::vector<Bytes> pieces(Carrier carrier, const Bytes& stream, size_t pieceSize);

private:
    void onWrite(const Bytes& report);
    void answer(const Bytes& frame);
    void send(const Bytes& frame);
    uint8_t lastAck_ = 0;
};

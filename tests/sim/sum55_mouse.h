#pragma once
// A simulated 2.4 GHz mouse (or its receiver) that answers the 17-byte Sum55
// command frame, from the device's side. Sent as an output report on its
// command collection (page 0xFF02, usage 2, 17-byte input and output
// reports), the frame is answered on that collection with id 0x08; sent as a
// feature report on its 0xFF02 collection (17-byte feature report), with id
// 0x09 on its sibling 0xFF01 reply collection. Command 0x03 answers whether
// the receiver has its mouse, 0x04 the level, charging flag and cell voltage.
// Beside them it has the mouse and keyboard collections of a real receiver,
// all on paths that group as one device.
//
//   SimSum55Mouse receiver(bus, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
//   receiver.level = 64;  receiver.millivolts = 3900;
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <string>
#include <vector>

class SimSum55Mouse {
public:
    enum class Channel {
        Output,   // frames as output reports, replies on the same collection (id 0x08)
        Feature,  // frames as feature reports, replies on the 0xFF01 sibling (id 0x09)
    };
    enum class Power {
        On,
        Off,     // the receiver has no mouse: 0x03 answers 0 in byte 6
        Asleep,  // 0x03 answers, 0x04 does not (length-prefixed: 0x04 answers, 0x03 says 0)
        Silent,  // nothing answers
    };

    SimSum55Mouse(SimBus& bus, uint16_t vid, uint16_t pid, const std::wstring& product = L"",
                  Channel channel = Channel::Output, int instance = 0);
    SimSum55Mouse(const SimSum55Mouse&) = delete;
    SimSum55Mouse& operator=(const SimSum55Mouse&) = delete;

    Power power = Power::On;
    uint8_t level = 80;
    bool charging = false;
    uint16_t millivolts = 3900;
    uint64_t replyDelayMs = 8;
    bool validSum = true;  // false: every reply's check byte is off by one
    // The XM2we's layout: a payload length in byte 5 and the payload from
    // byte 6 (battery: level, charging; online: 1 or 0).
    bool lengthPrefixed = false;
    // Reports sent before each answer, 2 ms apart, the answer after them.
    std::vector<Bytes> before;
    // Frames a sleeping mouse lets pass unanswered while it wakes.
    int framesUnanswered = 0;

    SimCollection* command = nullptr;  // where frames go
    SimCollection* reply = nullptr;    // where answers come (the command collection on the output channel)
    std::vector<SimCollection*> others;

    // Every valid frame received, as sent.
    std::vector<Bytes> frames;
    // The answer to a command as the firmware builds it (id 0x08 or 0x09,
    // valid sum), or empty when it does not answer.
    Bytes answerTo(uint8_t command) const;

private:
    void receive(const Bytes& frame);
    Channel channel_;
};

#pragma once
// A Keychron 64-byte command collection (65 with the report id) from its
// side: a frame whose bytes sum to 0xA1 is answered with an input report that
// carries the command in byte 0 and its argument in byte 3; a frame with a
// wrong sum is ignored. 0x01 is the device status, 0x41 the wireless status,
// 0x40 the model code. Fields the test leaves unset are not answered.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>
#include <vector>

class SimKeychronCommandDevice {
public:
    explicit SimKeychronCommandDevice(SimCollection& collection);

    struct Status {  // the 0x01 answer
        uint8_t link = 0;         // byte 5
        uint16_t vid = 0x3434;    // bytes 6-7, the device answering
        uint8_t chargeState = 0;  // byte 10
        uint8_t level = 0;        // byte 11
    };
    struct Wireless {  // the 0x41 answer
        uint8_t charging = 0;     // byte 5 (4K mice)
        uint8_t level = 0;        // byte 6 (4K mice)
        uint8_t chargeState = 0;  // byte 10
        uint8_t level11 = 0;      // byte 11
    };
    std::optional<Status> status;
    std::optional<Wireless> wireless;
    std::optional<uint16_t> modelCode;  // the 0x40 answer, bytes 4-5
    uint64_t replyDelayMs = 4;

    // The three kinds of device this collection belongs to.
    void asReceiver(uint8_t level, uint8_t chargeState);
    void asFourK(uint8_t level, uint8_t charging, uint16_t model);
    void asCable(uint8_t level, uint8_t chargeState, uint8_t link = 3);

    // The frames received with a good sum (64 bytes, report id dropped), and
    // how many had a bad one.
    std::vector<Bytes> frames;
    int badFrames = 0;

private:
    SimCollection& collection_;
};

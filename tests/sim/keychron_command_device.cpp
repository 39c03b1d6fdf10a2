/*
 * Makes a collection answer Keychron command frames. Each 65-byte write with report id 0 carries a
 * 64-byte frame whose bytes must sum to A1 modulo 256; good frames are kept and bad ones counted.
 * The reply depends on which of status, wireless and modelCode are set, which the as... helpers
 * fill in for each device kind. A command whose data is unset gets no reply.
 */
#include "tests/sim/keychron_command_device.h"

#include <numeric>

SimKeychronCommandDevice::SimKeychronCommandDevice(SimCollection& collection) : collection_(collection) {
    collection.onWrite = [this](const Bytes& r) {
        if (r.size() != 65 || r[0] != 0x00) return;
        const Bytes frame(r.begin() + 1, r.end());
        // The sum is taken in unsigned and cut to 8 bits, so only its low byte has to be A1.
        if (static_cast<uint8_t>(std::accumulate(frame.begin(), frame.end(), 0u)) != 0xA1) {
            ++badFrames;
            return;
        }
        frames.push_back(frame);
        // Frame offsets move up by one in the reply, since reply[0] is the report id.
        Bytes reply(collection_.caps.InputReportByteLength, 0);  // reply[0]: the report id
        const auto put16 = [&](size_t at, uint16_t v) {
            reply[at + 1] = static_cast<uint8_t>(v);
            reply[at + 2] = static_cast<uint8_t>(v >> 8);
        };
        const uint8_t cmd = frame[0], arg = frame[3];
        if (cmd == 0x01 && arg == 0x01 && status) {
            reply[1 + 5] = status->link;
            // The vid is little-endian, at frame offsets 6 and 7.
            put16(6, status->vid);
            reply[1 + 10] = status->chargeState;
            reply[1 + 11] = status->level;
        } else if (cmd == 0x41 && arg == 0x01 && wireless) {
            reply[1 + 5] = wireless->charging;
            reply[1 + 6] = wireless->level;
            reply[1 + 10] = wireless->chargeState;
            reply[1 + 11] = wireless->level11;
        } else if (cmd == 0x40 && modelCode) {
            // The model code needs only command 40; arg is not checked.
            put16(4, *modelCode);
        } else {
            return;
        }
        reply[1] = cmd;
        reply[1 + 3] = arg;
        // cmd and arg are echoed at frame offsets 0 and 3.
        collection_.queueInput(reply, replyDelayMs);
    };
}

void SimKeychronCommandDevice::asReceiver(uint8_t level, uint8_t chargeState) {
    status = Status{1, 0x3434, chargeState, level};
}

void SimKeychronCommandDevice::asFourK(uint8_t level, uint8_t charging, uint16_t model) {
    // This setup answers status with link 1 and vid 2B1A but a level of 0; the level comes from
    // the wireless command.
    status = Status{1, 0x2B1A, 0, 0};
    wireless = Wireless{charging, level, 0, 0};
    modelCode = model;
}

void SimKeychronCommandDevice::asCable(uint8_t level, uint8_t chargeState, uint8_t link) {
    status = Status{link, 0x0000, chargeState, level};
}

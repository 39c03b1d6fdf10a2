/*
 * Builds simulated GameSir, Flydigi and BEITONG controllers on a SimBus. Each one is a vendor
 * collection whose onWrite checks the written request and queues a fixed reply built from the
 * state captured at setup. The reply is queued after how.replyDelayMs, or never when how.silent is
 * set. answerWrites covers the controllers that match a plain byte prefix. The Flydigi controller
 * uses its own handler because its reply depends on the command byte it receives.
 */
#include "tests/sim/gamepad_vendors.h"

namespace {

constexpr uint8_t kBeitongNibbles[16] = {0x0, 0xA, 0x6, 0xF, 0x1, 0xC, 0x2, 0x9,
                                          0xE, 0x3, 0x7, 0xD, 0x4, 0xB, 0x5, 0x8};

// Answers a written request that starts with `request` with the reply the
// controller builds.
template <typename Build>
void answerWrites(SimCollection& c, Bytes request, SimGamepadReply how, Build build) {
    // The lambda captures c by reference, so the collection must outlive any write to it. The
    // request and the reply builder are copied into it.
    c.onWrite = [&c, request, how, build](const Bytes& written) {
        // Only the start of the write has to match; extra bytes after the prefix are ignored, and
        // a shorter write never matches.
        if (how.silent || written.size() < request.size() || !std::equal(request.begin(), request.end(), written.begin()))
            return;
        c.queueInput(build(written), how.replyDelayMs);
    };
}

}  // namespace

// The high nibble is swapped through kBeitongNibbles and the low nibble has bit 3 flipped. For
// example, a low nibble of 5 becomes 0xD.
uint8_t simBeitongEncode(uint8_t value) {
    return static_cast<uint8_t>((kBeitongNibbles[value >> 4] << 4) | ((value & 0x0F) ^ 0x08));
}

SimCollection& addSimGameSirNova(SimBus& bus, uint16_t pid, uint8_t levelByte, SimGamepadReply how) {
    auto& c = bus.add(simHidPath(0x3537, pid, 1), 0x3537, pid, 0xFF7A, 0x0001, 32, 32, 0);
    c.product = L"GameSir-Nova";
    answerWrites(c, {0x00, 0x01, 0x01}, how, [levelByte](const Bytes&) {
        Bytes reply(32, 0);
        reply[0] = 0x01;
        reply[1] = 0x01;
        reply[18] = levelByte;
        return reply;
    });
    return c;
}

SimCollection& addSimGameSirCyclone2(SimBus& bus, uint8_t level, bool charging, SimGamepadReply how) {
    auto& c = bus.add(simHidPath(0x3537, 0x100B, 2), 0x3537, 0x100B, 0xFFF0, 0x0040, 64, 64, 0);
    c.product = L"GameSir-Cyclone 2";
    answerWrites(c, {0x0F, 0x03}, how, [level, charging](const Bytes&) {
        Bytes reply(64, 0);
        reply[0] = 0x12;
        reply[1] = 0x03;
        reply[35] = charging ? 1 : 0;
        reply[36] = level;
        return reply;
    });
    return c;
}

// instance goes into the HID path so that two Vaders on one bus get distinct collections.
SimCollection& addSimFlydigiVader(SimBus& bus, const SimFlydigiState& state, SimGamepadReply how, int instance) {
    auto& c = bus.add(simHidPath(0x37D7, 0x2401, 2, 0, instance), 0x37D7, 0x2401, 0xFFA0, 0x0001, 32, 32, 0);
    c.product = L"Flydigi Vader 5 Pro";
    c.onWrite = [&c, state, how](const Bytes& written) {
        // A request must be at least 6 bytes, with 5A A5 at bytes 1 and 2. Byte 3 selects the
        // command, and the reply echoes it at byte 2.
        if (how.silent || written.size() < 6 || written[1] != 0x5A || written[2] != 0xA5) return;
        Bytes reply(32, 0);
        reply[0] = 0x5A;
        reply[1] = 0xA5;
        reply[2] = written[3];
        if (written[3] == 0x07) {
            // When answersMode is false, the mode query goes unanswered even though the status
            // query is still answered.
            if (!state.answersMode) return;
            reply[3] = state.mode7 ? 0x01 : 0x00;
        } else if (written[3] == 0x01) {
            reply[5] = 0x82;
            reply[6] = state.m;
            reply[11] = state.d;
        } else {
            return;
        }
        // Inserting 04 at the front and dropping the last byte keeps the reply at 32 bytes. Every
        // field moves up by one, so the battery byte d lands at index 12.
        if (state.prefixed) {
            reply.insert(reply.begin(), 0x04);
            reply.pop_back();
        }
        c.queueInput(reply, how.replyDelayMs);
    };
    return c;
}

SimCollection& addSimBeitongKp20(SimBus& bus, uint8_t level, bool charging, SimGamepadReply how) {
    auto& c = bus.add(simHidPath(0x20BC, 0x5128, 1), 0x20BC, 0x5128, 0x00FF, 0x0003, 32, 32, 0);
    c.product = L"KP20";
    answerWrites(c, {0x02, 0xAD}, how, [level, charging](const Bytes&) {
        Bytes reply(32, 0);
        reply[0] = 0x02;
        reply[1] = simBeitongEncode(0x15);
        reply[2] = simBeitongEncode(level);
        reply[3] = simBeitongEncode(0x00);
        reply[4] = simBeitongEncode(charging ? 1 : 0);
        return reply;
    });
    return c;
}

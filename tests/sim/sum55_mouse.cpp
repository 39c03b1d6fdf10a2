/*
 * Simulates the device side of the Sum55 protocol. The constructor registers the receiver's
 * collections on the bus and hooks the command collection, so each frame written, or set as a
 * feature, goes to receive. receive records the frame and queues the noise reports and the answer
 * built by answerTo on the reply collection. The output and feature channels differ only in where
 * frames arrive, where answers leave and the id in byte 0.
 */
#include "tests/sim/sum55_mouse.h"

#include <numeric>

namespace {

// A frame counts only if it has at least 17 bytes, starts with 0x08 and its first 17 bytes sum to
// 0x55 modulo 256. The sum is taken in unsigned int and cut to a byte, and frames on the feature
// channel must also start with 0x08.
bool validFrame(const Bytes& f) {
    return f.size() >= 17 && f[0] == 0x08 &&
           static_cast<uint8_t>(std::accumulate(f.begin(), f.begin() + 17, 0u)) == 0x55;
}

}  // namespace

SimSum55Mouse::SimSum55Mouse(SimBus& bus, uint16_t vid, uint16_t pid, const std::wstring& product, Channel channel,
                             int instance)
    : channel_(channel) {
    // Every collection gets a path under the same vid, pid and instance, differing only in
    // interface and collection number, and carries the product string.
    auto add = [&](int iface, int number, uint16_t page, uint16_t usage, uint16_t in, uint16_t out,
                   uint16_t feature) -> SimCollection& {
        auto& c = bus.add(simHidPath(vid, pid, iface, number, instance), vid, pid, page, usage, in, out, feature);
        c.product = product;
        return c;
    };
    others.push_back(&add(0, 0, 0x01, 0x02, 8, 0, 0));
    others.push_back(&add(1, 1, 0x01, 0x06, 9, 2, 0));
    if (channel == Channel::Output) {
        // On the output channel one collection both takes frames and carries answers, so command
        // and reply point to the same object.
        command = reply = &add(1, 2, 0xFF02, 0x02, 17, 17, 0);
        command->onWrite = [this](const Bytes& f) { receive(f); };
    } else {
        reply = &add(1, 2, 0xFF01, 0x00, 17, 0, 0);
        command = &add(1, 3, 0xFF02, 0x02, 0, 0, 17);
        // The feature handler accepts every set, valid or not; receive drops frames that fail the
        // check.
        command->onSetFeature = [this](const Bytes& f) {
            receive(f);
            return true;
        };
    }
}

// Silent never answers. Asleep withholds 0x04 only in the plain layout; the length-prefixed layout
// answers 0x04 and reports itself offline in 0x03.
Bytes SimSum55Mouse::answerTo(uint8_t cmd) const {
    // The XM2we answers its battery while asleep and says so in its online reply.
    if (power == Power::Silent || (power == Power::Asleep && cmd == 0x04 && !lengthPrefixed)) return {};
    Bytes r(17, 0);
    r[0] = channel_ == Channel::Output ? 0x08 : 0x09;
    r[1] = cmd;
    // Length-prefixed online reply: length 1 in byte 5, and 1 only when On, so both Asleep and Off
    // say 0.
    if (cmd == 0x03 && lengthPrefixed) {
        r[5] = 1;
        r[6] = power == Power::On ? 1 : 0;
    } else if (cmd == 0x03) {
        r[6] = power == Power::Off ? 0 : 1;
    } else if (cmd == 0x04 && lengthPrefixed) {
        if (power == Power::Off) return {};
        r[5] = 2;
        r[6] = level;
        r[7] = charging ? 1 : 0;
    } else if (cmd == 0x04) {
        if (power == Power::Off) return {};
        r[6] = level;
        r[7] = charging ? 1 : 0;
        // The voltage goes big-endian: 3900 mV is 0x0F3C, so byte 8 is 0x0F and byte 9 is 0x3C.
        r[8] = static_cast<uint8_t>(millivolts >> 8);
        r[9] = static_cast<uint8_t>(millivolts);
    } else {
        return {};
    }
    // The check byte makes the 17 bytes sum to 0x55 mod 256. If bytes 0..15 sum to 0x90, byte 16
    // is 0xC5, and 0x90 + 0xC5 = 0x155. With validSum false it is one higher, and the sum lands on
    // 0x56.
    r[16] = static_cast<uint8_t>(0x55 - std::accumulate(r.begin(), r.begin() + 16, 0u) + (validSum ? 0 : 1));
    return r;
}

void SimSum55Mouse::receive(const Bytes& frame) {
    if (!validFrame(frame)) return;
    frames.push_back(frame);
    // While frames holds no more than framesUnanswered entries, each new frame is recorded but
    // gets no reply. The count is taken from the size of frames.
    if (static_cast<int>(frames.size()) <= framesUnanswered) return;
    uint64_t at = replyDelayMs;
    // Noise reports start at replyDelayMs, 2 ms apart, and the answer takes the next slot. With
    // two noise reports and a delay of 8, they go at 8 and 10 ms and the answer at 12 ms.
    for (const Bytes& noise : before) reply->queueInput(noise, at), at += 2;
    if (Bytes answer = answerTo(frame[1]); !answer.empty()) reply->queueInput(answer, at);
}

/*
 * Four responders, each attaching handlers to one collection it adds on the bus. The HyperSpeed
 * and V3 answer valid output reports by queuing input reports after a delay. The V2 Pro (2020) and
 * V3 X instead answer feature gets, the V3 X from the request its last valid set stored. Fields
 * such as headsetOn, level and charging are read when a request arrives, so a test may change them
 * between requests.
 */
#include "tests/sim/razer_headset_responders.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint16_t kRazer = 0x1532;
constexpr uint64_t kReplyMs = 3;

// XOR of bytes from..to, both ends included.
uint8_t xorOf(const Bytes& bytes, size_t from, size_t to) {
    uint8_t x = 0;
    for (size_t i = from; i <= to; ++i)
        x ^= bytes[i];
    return x;
}

}  // namespace

SimRazerHyperSpeed::SimRazerHyperSpeed(SimBus& bus, uint16_t usagePage, int interfaceNumber, uint16_t pid)
    : collection(bus.add(simHidPath(kRazer, pid, interfaceNumber), kRazer, pid, usagePage, 0x0001, 64, 64, 0)) {
    collection.product = L"Razer BlackShark V2 HyperSpeed";
    collection.onWrite = [this](const Bytes& request) {
        if (request.size() < 64 || request[0] != 0x02 || request[62] != xorOf(request, 0, 61)) return;
        // Sequences are recorded before the power check, so a request sent to a switched-off
        // headset still shows here even though it gets no reply.
        sequences.push_back(request[2]);
        if (!headsetOn) return;
        const uint8_t id = request[10];
        Bytes reply(64, 0);
        reply[0] = 0x02;
        reply[2] = request[2];
        reply[10] = id;
        reply[12] = 0x01;
        reply[13] = static_cast<uint8_t>(id == 0x21 ? level : charging ? 1 : 0);
        // The two choices differ only by byte 0, so the wrong check byte equals the right one XOR
        // 0x02.
        reply[62] = wrongCheckByte ? xorOf(reply, 0, 61) : xorOf(reply, 1, 61);
        // An unrelated report first, as the headset's button events come.
        collection.queueInput(Bytes{0x02, 0x00, 0x11}, 1);
        // The unrelated report arrives at 1 ms and the reply at 3 ms, so a reader that takes the
        // first input as the answer gets the wrong report.
        collection.queueInput(reply, kReplyMs);
    };
}

SimRazerV2Pro2020::SimRazerV2Pro2020(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(kRazer, pid, 3), kRazer, pid, 0xFF00, 0x0001, 0, 0, 64)) {
    collection.product = L"Razer BlackShark V2 Pro";
    collection.onSetFeature = [](const Bytes& request) {
        static const Bytes kRequest = {0xFF, 0x0A, 0x00, 0xFD, 0x04, 0x12, 0xF1, 0x02, 0x05};
        // Only the exact nine-byte request is accepted; any other makes the set fail.
        return std::equal(kRequest.begin(), kRequest.end(), request.begin());
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& report) {
        // Gets do not depend on a prior set: with replies {offline(), online(...)}, the first read
        // returns offline and every later read online.
        if (id != 0xFF || replies.empty()) return false;
        const Bytes& r = replies[std::min<size_t>(static_cast<size_t>(reads++), replies.size() - 1)];
        // Copies the shorter of the two, leaving the rest of the report as it came.
        std::copy_n(r.begin(), std::min(r.size(), report.size()), report.begin());
        return true;
    };
}

// Millivolts go high byte first: 3900 gives 0F 3C in bytes 12 and 13, and the result is padded
// with zeros to 64 bytes.
Bytes SimRazerV2Pro2020::online(int millivolts, uint8_t status, uint8_t level) {
    Bytes r = {0xFF,
               0x0F,
               0x05,
               0xFE,
               0x12,
               0x04,
               0x1F,
               0x08,
               0x05,
               0x00,
               0x00,
               status,
               static_cast<uint8_t>(millivolts >> 8),
               static_cast<uint8_t>(millivolts & 0xFF),
               level};
    r.resize(64, 0);
    return r;
}

Bytes SimRazerV2Pro2020::offline() {
    Bytes r = {0xFF, 0x01, 0x00, 0xFE, 0x12, 0x04, 0x1F, 0x08, 0x05};
    r.resize(64, 0);
    return r;
}

SimRazerV3X::SimRazerV3X(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(kRazer, pid, 0), kRazer, pid, 0x000C, 0x0001, 0, 0, 64)) {
    collection.product = L"Razer BlackShark V3 X HyperSpeed";
    // Held by both handlers, so a get answers whatever request the last valid set stored.
    auto pending = std::make_shared<Bytes>();
    collection.onSetFeature = [this, pending](const Bytes& request) {
        if (request[0] != 0x07 || request[62] != xorOf(request, 3, 60)) return false;
        sequences.push_back(request[2]);
        *pending = request;
        return true;
    };
    collection.onGetFeature = [this, pending](uint8_t id, Bytes& report) {
        // Fails until a valid set has stored a request.
        if (id != 0x07 || pending->empty()) return false;
        const Bytes& request = *pending;
        // 0x02 means the headset is on and 0x04 that it is off; no check byte is written into the
        // reply.
        report[1] = headsetOn ? 0x02 : 0x04;
        report[2] = request[2];
        report[6] = 0x02;
        report[7] = 0x07;
        report[8] = request[8];
        report[10] = static_cast<uint8_t>(request[8] == 0x80 ? level : charging ? 1 : 0);
        return true;
    };
}

SimRazerV3::SimRazerV3(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(kRazer, pid, 5), kRazer, pid, 0xFF00, 0x0001, 64, 64, 0)) {
    collection.product = L"Razer BlackShark V3 Pro";
    collection.onWrite = [this](const Bytes& request) {
        // Only the level request 80 21 gets a reply, and byte 2 holds the fixed 0x60 rather than
        // the request's sequence.
        if (request[0] != 0x02 || request[62] != xorOf(request, 0, 61) || !headsetOn) return;
        if (request[9] != 0x80 || request[10] != 0x21) return;
        Bytes reply(64, 0);
        reply[0] = 0x02;
        reply[2] = 0x60;
        reply[10] = 0x21;
        reply[13] = static_cast<uint8_t>(level);
        reply[14] = charging ? 1 : 0;
        collection.queueInput(reply, kReplyMs);
    };
}

/*
 * Simulated ROG devices that answer vendor requests by queuing 8-, 32- or 64-byte input reports a
 * few milliseconds later: a headset, a single wireless mouse or keyboard endpoint, and an Omni
 * receiver. The receiver adds a pairing-list collection plus one keyboard and one mouse endpoint
 * on the same interface.
 */
#include "tests/sim/rog_responder.h"

namespace {

constexpr uint16_t kVid = 0x0B05;

}  // namespace

SimRogHeadset::SimRogHeadset(SimBus& bus, uint16_t pid)
    : collection(bus.add(simHidPath(kVid, pid, 3), kVid, pid, 0xFF00, 0x0001, 64, 64, 0)) {
    collection.product = L"ROG Wireless Headset";
    // One answer serves both routes; refusesSetOutputReport makes the set fail, so the program has
    // to write the request instead.
    auto answer = [this](const Bytes& request) {
        if (request.size() < 3 || request[0] != 0xCC || request[1] != 0x12) return;
        const uint8_t cmd = request[2];
        Bytes reply{0xCC, 0x12, cmd, 0x00, 0x00, 0x00, 0x00, 0x00};
        // A sleeping headset replies FF AA in bytes 5 and 6 whatever the command; when awake,
        // command 7 puts the level in byte 6, command 8 puts charging in byte 5, and other
        // commands get zeros.
        if (asleep) {
            reply[5] = 0xFF;
            reply[6] = 0xAA;
        } else if (cmd == 7) {
            reply[6] = level;
        } else if (cmd == 8) {
            reply[5] = charging ? 1 : 0;
        }
        collection.queueInput(reply, 6);
    };
    collection.onSetOutputReport = [this, answer](const Bytes& request) {
        if (refusesSetOutputReport) return false;
        answer(request);
        return true;
    };
    collection.onWrite = answer;
}

SimRogEndpoint::SimRogEndpoint(SimBus& bus, uint16_t vid, uint16_t pid, int interfaceNumber, int collectionNumber,
                               uint8_t reportId, bool mouse, size_t levelByte)
    : collection(bus.add(simHidPath(vid, pid, interfaceNumber, collectionNumber), vid, pid, 0xFF01, 0x0001, 65, 65, 0)),
      reportId(reportId),
      mouse(mouse),
      levelByte(levelByte) {
    collection.product = mouse ? L"ROG Wireless Mouse" : L"ROG Wireless Keyboard";
    collection.onWrite = [this](const Bytes& request) {
        // Only requests with this endpoint's report id followed by 0x12 are answered; silent drops
        // them all.
        if (silent || request.size() < 3 || request[0] != this->reportId || request[1] != 0x12) return;
        Bytes reply(32, 0);
        reply[0] = this->reportId;
        if (asleep) {
            reply[1] = 0xFF;
            reply[2] = 0xAA;
        } else {
            reply[1] = 0x12;
            reply[2] = request[2];
            // levelByte is set per endpoint: 6 for the Omni receiver's keyboard and 5 for its
            // mouse; charging goes to byte 10 for a mouse and byte 9 for a keyboard.
            reply[this->levelByte] = level;
            reply[this->mouse ? 10 : 9] = charging ? 1 : 0;
        }
        collection.queueInput(reply, 4);
    };
}

SimRogOmniReceiver::SimRogOmniReceiver(SimBus& bus)
    : list(bus.add(simHidPath(kVid, 0x1ACE, 2, 1), kVid, 0x1ACE, 0xFF01, 0x0001, 65, 65, 0)),
      keyboard(std::make_unique<SimRogEndpoint>(bus, kVid, 0x1ACE, 2, 2, 1, false, 6)),
      mouse(std::make_unique<SimRogEndpoint>(bus, kVid, 0x1ACE, 2, 3, 1, true, 5)) {
    list.product = L"ROG Omni Receiver";
    list.onWrite = [this](const Bytes& request) {
        if (request.size() < 3 || request[0] != 0x01 || request[1] != 0xA0) return;
        Bytes reply(64, 0);
        reply[0] = 0x01;
        reply[1] = 0xA0;
        reply[2] = request[2];
        size_t at = 5;
        for (uint16_t pid : paired) {
            // Each pid takes a 4-byte slot from byte 5, low byte first; the last slot starts at
            // byte 61, so at most 15 pids fit and any further ones are left out.
            if (at + 1 >= reply.size()) break;
            reply[at] = static_cast<uint8_t>(pid & 0xFF);
            reply[at + 1] = static_cast<uint8_t>(pid >> 8);
            at += 4;
        }
        list.queueInput(reply, 4);
    };
}

/*
 * Answers the 91-byte feature report 0 of a simulated Razer device. A valid set stores the request
 * and restarts the status script for its transaction id, and each following get walks that script
 * and builds a reply with a fresh check byte. The consumer-control collection on interface 1 gets
 * no handlers. Both handlers advance the bus clock by transferMs, whether the transfer succeeds or
 * not.
 */
#include "tests/sim/razer_control_responder.h"

#include <algorithm>

namespace {

constexpr uint16_t kRazer = 0x1532;

// XOR of bytes 3..88, which both the request and the reply carry in byte 89.
uint8_t checkByte(const Bytes& report) {
    uint8_t x = 0;
    for (size_t i = 3; i <= 88; ++i)
        x ^= report[i];
    return x;
}

}  // namespace

SimRazerControlDevice::SimRazerControlDevice(SimBus& bus, uint16_t pid, const std::wstring& product, Kind kind,
                                             int instance)
    : collection(bus.add(simHidPath(kRazer, pid, 0, 0, instance), kRazer, pid, kind == Vendor ? 0xFF00 : 0x01,
                         kind == Mouse      ? 0x02
                         : kind == Keyboard ? 0x06
                                            : 0x01,
                         kind == Keyboard ? 9 : 8, 0, 91)) {
    collection.product = product;
    auto& consumer = bus.add(simHidPath(kRazer, pid, 1, 0, instance), kRazer, pid, 0x0C, 0x01, 3, 0, 0);
    consumer.product = product;

    collection.onSetFeature = [this, clock = &bus](const Bytes& request) {
        clock->advance(transferMs);
        // A short request, another report id or a bad check byte makes the set fail and leaves the
        // earlier pending request and script position as they were.
        if (request.size() < 91 || request[0] != 0x00 || request[89] != checkByte(request)) return false;
        pending_ = request;
        step_ = 0;
        // Only scripted ids count against requestsUnanswered: with it at 2, the first two such
        // requests read back zeros and the third is answered.
        ignoring_ = statuses.count(request[2]) && requestsUnanswered > 0;
        if (ignoring_) --requestsUnanswered;
        return true;
    };
    collection.onGetFeature = [this, clock = &bus](uint8_t id, Bytes& report) {
        clock->advance(transferMs);
        if (id != 0x00) return false;
        if (pending_.empty() || ignoring_) return true;  // all zeros: nothing asked, or not yet awake
        auto script = statuses.find(pending_[2]);
        if (script == statuses.end() || script->second.empty()) return true;
        const std::vector<uint8_t>& s = script->second;
        const uint8_t command = pending_[8];
        // With script {1, 2}, reads after one request give 1, 2, 2, ... because step_ is clamped
        // to the last index.
        uint8_t status = s[std::min(step_++, s.size() - 1)];
        if (std::find(unsupported.begin(), unsupported.end(), command) != unsupported.end()) status = 5;
        report[1] = status;
        report[2] = pending_[2];
        report[6] = 0x02;
        report[7] = 0x07;
        report[8] = command;
        // Only a done status carries a value: the level for command 0x80, and the charging flag
        // for any other command.
        if (status == 2) report[10] = command == 0x80 ? levelByte : static_cast<uint8_t>(charging ? 1 : 0);
        report[89] = checkByte(report);
        return true;
    };
}

/*
 * Scripts an Endgame Gear receiver's feature exchange. A set-feature of report 0xA1 stores the
 * command byte, and each later get-feature of 0xA1 fills byte 1 with a status and, for done
 * answers, the payload. Busy and error statuses come from the test's queues, consumed one per
 * read, so a driver's polling loop can be driven read by read.
 */
#include "tests/sim/endgame_responder.h"

namespace {
constexpr uint8_t kReportA1 = 0xA1;
}

SimEndgameReceiver::SimEndgameReceiver(SimCollection& collection) : collection_(collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 3 || r[0] != kReportA1) return false;
        command_ = r[1];
        // Storing a new command resets the count of model reads, so modelBusyReads applies afresh
        // after each request.
        modelReads_ = 0;
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        // Before any command, or into a buffer shorter than 20 bytes, the read fails.
        if (id != kReportA1 || command_ == 0 || r.size() < 20) return false;
        uint8_t status = 1;
        switch (command_) {
        case 0xB4:
            if (!batteryReads.empty()) {
                status = batteryReads.front();
                batteryReads.pop_front();
            }
            // The level is written only with status 1; a busy or unreachable status leaves byte 16
            // untouched.
            if (status == 1) r[16] = level;
            break;
        case 0x0E:
            // With modelBusyReads 2 the first two reads are busy (3) and the third gives 67 33 and
            // the id little-endian: 0x1982 as 82 19.
            if (modelReads_++ < modelBusyReads) status = 3;
            else if (modelId == 0) status = 2;
            else {
                r[16] = 0x67;
                r[17] = 0x33;
                r[18] = static_cast<uint8_t>(modelId);
                r[19] = static_cast<uint8_t>(modelId >> 8);
            }
            break;
        case 0x0F:
            if (!wakeReads.empty()) {
                status = wakeReads.front();
                wakeReads.pop_front();
            }
            break;
        default: status = 2;
        }
        r[1] = status;
        return true;
    };
}

std::vector<std::pair<uint8_t, uint8_t>> SimEndgameReceiver::commands() const {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    // Each logged set-feature is read at bytes 1 and 2, the command and its argument.
    for (const Bytes& b : collection_.sent(SimRequest::SetFeature)) out.emplace_back(b[1], b[2]);
    return out;
}

int SimEndgameReceiver::answerReads() const { return collection_.count(SimRequest::GetFeature); }

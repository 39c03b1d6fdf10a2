/*
 * Answers output reports written to the collection by queueing an input report of the collection's
 * input length after replyDelayMs. Only two requests get a reply: 0xB2 when paired is not empty,
 * and 0xA7 0x31 when answersBattery is set. Anything else, including a report whose id byte is not
 * 0, is dropped without an answer.
 */
#include "tests/sim/keychron_echo_device.h"

SimKeychronEchoDevice::SimKeychronEchoDevice(SimCollection& collection) : collection_(collection) {
    collection.onWrite = [this](const Bytes& r) {
        // r[0] is the report id 0; the reply carries it too.
        if (r.size() < 3 || r[0] != 0x00) return;
        Bytes reply(collection_.caps.InputReportByteLength, 0);
        // The 0xB2 reply writes as far as index 1 + 2 + 5 * 2 + 4 = 17 for the third device, so an
        // input report shorter than 18 bytes is never answered.
        if (reply.size() < 18) return;
        if (r[1] == 0xB2 && !paired.empty()) {
            reply[1] = 0xB2;
            for (size_t i = 0; i < paired.size() && i < 3; ++i) {
                // Entry i starts at 3 + 5i. For i = 0 the pid goes little-endian into bytes 5-6
                // and the state into byte 7. Devices past the third are left out.
                const size_t at = 1 + 2 + 5 * i;
                reply[at + 2] = static_cast<uint8_t>(paired[i].pid);
                reply[at + 3] = static_cast<uint8_t>(paired[i].pid >> 8);
                reply[at + 4] = paired[i].state;
            }
        } else if (r[1] == 0xA7 && r[2] == 0x31 && answersBattery) {
            reply[1] = 0xA7;
            reply[2] = 0x31;
            reply[3] = level;
            reply[4] = charging;
        } else {
            return;
        }
        collection_.queueInput(reply, replyDelayMs);
    };
}

std::vector<Bytes> SimKeychronEchoDevice::commands() const { return collection_.sent(SimRequest::Write); }

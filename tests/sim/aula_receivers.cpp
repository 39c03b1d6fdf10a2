/*
 * Two receiver simulations hook a given collection's onWrite. The polled one answers 0x13 commands
 * with checksummed replies. The framed one acknowledges each 09 66 frame and, after an accepted
 * closing frame, pushes its records. sends, dataFrames and hostAcks read back what the host wrote
 * through the collection's sent log. The free functions build the status reports the framed
 * receiver pushes.
 */
#include "tests/sim/aula_receivers.h"

#include "tests/sim/bytes.h"

namespace {

// Builds a 20-byte 09 66 05 01 <type> report and overlays the (offset, value) pairs. Byte 19 is
// then computed by sum8Of over [1, 19), so the pairs are covered by it.
Bytes statusReport(uint8_t type, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    Bytes r(20, 0);
    r[0] = 0x09;
    r[1] = 0x66;
    r[2] = 0x05;
    r[3] = 0x01;
    r[4] = type;
    for (const auto& [at, value] : bytes) r[at] = value;
    r[19] = sum8Of(r, 1, 19);
    return r;
}

}  // namespace

SimAulaPolledReceiver::SimAulaPolledReceiver(SimCollection& collection) : collection_(collection) {
    collection.onWrite = [this](const Bytes& r) {
        // Unlike the framed reports, this checksum covers the report id in byte 0 as well.
        if (r.size() < 20 || r[0] != 0x13 || r[19] != sum8Of(r, 0, 19)) return;
        const uint8_t command = r[1];
        // With answerFromSend 3, a command is ignored until sends counts 3 writes of it.
        if (sends(command) < answerFromSend) return;
        Bytes reply(20, 0);
        reply[0] = 0x13;
        // The reply echoes the command with bit 7 set, so 0x4A comes back as 0xCA.
        reply[1] = static_cast<uint8_t>(command | 0x80);
        if (command == 0x4A) {
            if (batteryReply) {
                // batteryReply is queued exactly as given, with no checksum added.
                collection_.queueInput(*batteryReply, replyDelayMs);
                return;
            }
            if (level < 0) return;
            reply[5] = static_cast<uint8_t>(level);
            reply[6] = state;
        } else if (command == 0x05 && !modelKey.empty()) {
            // With the default modelKeyAt 5, a 6-byte key fills bytes 5-10.
            std::copy(modelKey.begin(), modelKey.end(), reply.begin() + static_cast<ptrdiff_t>(modelKeyAt));
        } else {
            return;
        }
        reply[19] = sum8Of(reply, 0, 19);
        collection_.queueInput(reply, replyDelayMs);
    };
}

int SimAulaPolledReceiver::sends(uint8_t command) const {
    int n = 0;
    // Each matching write adds the bool as 0 or 1.
    for (const Bytes& b : collection_.sent(SimRequest::Write)) n += b.size() > 1 && b[0] == 0x13 && b[1] == command;
    return n;
}

Bytes aulaLiveRecord(uint8_t level, uint8_t state) { return statusReport(0x0E, {{5, 0x87}, {11, level}, {12, state}}); }
Bytes aulaStoredRecord(uint8_t level, uint8_t state) {
    return statusReport(0x0E, {{5, 0xFE}, {6, 0x05}, {7, level}, {8, state}});
}
Bytes aulaNotification() { return statusReport(0x07, {}); }

SimAulaFramedReceiver::SimAulaFramedReceiver(SimCollection& collection) : collection_(collection) {
    collection.onWrite = [this](const Bytes& r) {
        if (silent || r.size() < 20 || r[0] != 0x09 || r[1] != 0x66) return;
        // Bit 7 of bytes 3 and 4 is a sequence bit; the low seven bits hold the index and the
        // type.
        const uint8_t type = r[4] & 0x7F, index = r[3] & 0x7F;
        const bool chunk = type == 14 && r[19] == sum8Of(r, 1, 19);
        const bool closing = type == 8 && index == 5 && r[13] == sum8Of(r, 1, 13);
        if (!chunk && !closing) return;
        Bytes ack(20, 0);
        ack[0] = 0x09;
        ack[1] = 0x66;
        ack[2] = r[2];
        ack[3] = r[3];
        ack[4] = r[4] & 0x80;
        // spoiled_.insert succeeds only the first time for an index, so only the first
        // acknowledgement of that frame has its bit flipped and a resend gets the right one.
        if (wrongFirstAck.count(index) && spoiled_.insert(index).second) ack[4] ^= 0x80;
        ack[5] = sum8Of(ack, 1, 5);
        acks_.push_back(ack);
        collection_.queueInput(ack, ackDelayMs);
        // Records follow only a closing frame whose acknowledgement carried the correct sequence
        // bit. A spoiled closing acknowledgement therefore holds the records back until the host
        // sends the frame again.
        if (!closing || ack[4] != (r[4] & 0x80)) return;
        uint64_t at = ackDelayMs + firstRecordMs;
        for (const Bytes& record : records) {
            collection_.queueInput(record, at);
            at += 10;
        }
        if (notifies) collection_.queueInput(aulaNotification(), at);
    };
}

std::vector<Bytes> SimAulaFramedReceiver::dataFrames() const {
    std::vector<Bytes> frames;
    for (const Bytes& b : collection_.sent(SimRequest::Write))
        if (b.size() > 4 && (b[4] & 0x7F) != 0) frames.push_back(b);
    return frames;
}

std::vector<Bytes> SimAulaFramedReceiver::hostAcks() const {
    std::vector<Bytes> acks;
    for (const Bytes& b : collection_.sent(SimRequest::Write))
        if (b.size() > 4 && (b[4] & 0x7F) == 0) acks.push_back(b);
    return acks;
}

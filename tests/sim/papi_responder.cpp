/*
 * Simulates a receiver that takes PA frames out of 64-byte output reports, records them and
 * answers with PI frames queued as input pieces. onWrite unwraps the carrier; for carrier B it
 * also checks the CRC and the scripted acknowledgement, which is read back through input report
 * 0x02. It then passes the frame to answer. answer switches query mode and answers property
 * queries through send, which puts strayBytes in front and cuts the stream with pieces. Every
 * property answer depends on queryMode, which a 0x0E request sets.
 */
#include "tests/sim/papi_responder.h"

#include <algorithm>

namespace {

// Written here from the receiver's side, apart from the driver's framing code.
uint16_t crcXmodem(const Bytes& bytes) {
    // CRC-16 with polynomial 0x1021 and start value 0, most significant bit first, as XMODEM
    // defines it.
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace

SimPaPiReceiver::SimPaPiReceiver(SimBus& bus, uint16_t pid, Carrier c, uint16_t usagePage, uint16_t usage,
                                 int interfaceNumber, uint16_t vid)
    : collection(bus.add(simHidPath(vid, pid, interfaceNumber), vid, pid, usagePage, usage, 64, 64, 0)), carrier(c) {
    collection.product = L"Razer Headset Receiver";
    collection.onWrite = [this](const Bytes& report) { onWrite(report); };
    collection.onGetInputReport = [this](uint8_t id, Bytes& report) {
        // Nothing is answered before the first carrier B report. After that the last
        // acknowledgement is read back in byte 1 as often as asked.
        if (id != 0x02 || lastAck_ == 0) return false;
        report[1] = lastAck_;
        return true;
    };
}

std::vector<Bytes> SimPaPiReceiver::writes() const {
    return collection.sent(SimRequest::Write);
}

Bytes SimPaPiReceiver::piFrame(uint8_t command, const Bytes& payload) {
    // The length is little-endian, so a 300-byte payload gives 0x2C 0x01 in bytes 8-9.
    Bytes frame = {'P',
                   'I',
                   command,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(payload.size() & 0xFF),
                   static_cast<uint8_t>(payload.size() >> 8)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Carrier A pieces start 01 80 n and carrier B pieces start 02 n. A 130-byte stream with pieceSize
// 61 becomes pieces of 61, 61 and 8 bytes, and an empty stream gives no pieces.
std::vector<Bytes> SimPaPiReceiver::pieces(Carrier c, const Bytes& stream, size_t pieceSize) {
    std::vector<Bytes> out;
    for (size_t at = 0; at < stream.size(); at += pieceSize) {
        const size_t n = std::min(pieceSize, stream.size() - at);
        Bytes piece =
            c == Carrier::A ? Bytes{0x01, 0x80, static_cast<uint8_t>(n)} : Bytes{0x02, static_cast<uint8_t>(n)};
        piece.insert(piece.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                     stream.begin() + static_cast<std::ptrdiff_t>(at + n));
        out.push_back(std::move(piece));
    }
    return out;
}

void SimPaPiReceiver::send(const Bytes& frame) {
    Bytes stream = strayBytes;
    stream.insert(stream.end(), frame.begin(), frame.end());
    // The first piece comes replyDelayMs after the write, and each later piece 1 ms after the one
    // before it.
    uint64_t delay = replyDelayMs;
    for (const Bytes& piece : pieces(carrier, stream, pieceSize)) {
        collection.queueInput(piece, delay);
        delay += 1;
    }
}

void SimPaPiReceiver::onWrite(const Bytes& report) {
    // Reports shorter than 64 bytes are ignored, which keeps every index below in range.
    if (report.size() < 64) return;
    if (answersPresence && report[0] == 0x01 && report[1] == 0x40) {
        collection.queueInput(Bytes{0x01, 0x40, 0x01, static_cast<uint8_t>(headsetOn ? 1 : 0)}, replyDelayMs);
        return;
    }
    Bytes frame;
    if (carrier == Carrier::A && report[0] == 0x01 && report[1] == 0x80) {
        // The length byte is capped at 61, the room left after the 3-byte header.
        frame.assign(report.begin() + 3, report.begin() + 3 + std::min<size_t>(report[2], 61));
    } else if (carrier == Carrier::B && report[0] == 0x02 && report[1] == 0x80) {
        Bytes zeroed(report.begin(), report.begin() + 64);
        zeroed[3] = zeroed[4] = 0;
        // The check value is little-endian in bytes 3-4 and is computed over all 64 bytes with
        // those two bytes zeroed.
        const uint16_t crc = static_cast<uint16_t>(report[3] | report[4] << 8);
        const bool unchecked = crc == 0 && !requireCheckValue;
        if (!unchecked && crc != crcXmodem(zeroed)) {
            // A refused report does not use up a scripted acknowledgement.
            lastAck_ = 'E';
            return;
        }
        lastAck_ = 'O';
        if (!acks.empty()) {
            lastAck_ = acks.front();
            acks.pop_front();
        }
        // Any acknowledgement other than 'O' drops the frame, so it is neither recorded nor
        // answered.
        if (lastAck_ != 'O') return;
        // Capped at 59, the room left after the 5-byte header.
        frame.assign(report.begin() + 5, report.begin() + 5 + std::min<size_t>(report[2], 59));
    } else {
        return;
    }
    // A frame needs 'P', 'A', a command and a sequence byte. Anything shorter or tagged
    // differently is dropped without being recorded.
    if (frame.size() < 4 || frame[0] != 'P' || frame[1] != 'A') return;
    frames.push_back(frame);
    answer(frame);
}

void SimPaPiReceiver::answer(const Bytes& frame) {
    const uint8_t command = frame[2], sequence = frame[3];
    const Bytes payload(frame.begin() + 4, frame.end());
    // 0x0E 02 E1 x turns query mode on for any nonzero x and off for 0. It is confirmed even while
    // the headset is off. With echoBit7 set, sequence 5 is echoed as 0x85.
    if (command == 0x0E && payload.size() >= 3 && payload[0] == 0x02 && payload[1] == 0xE1) {
        queryMode = payload[2] != 0;
        send(piFrame(0x0E, {0x0E, static_cast<uint8_t>(echoBit7 ? sequence | 0x80 : sequence), 0x00}));
        return;
    }
    if (command == 0x08 && payload.size() >= 2 && payload[0] == 0x03) {
        // Pushed frames are queued at 1, 2, 3 ms and so on, one step per piece, whatever
        // replyDelayMs and strayBytes are. They go out even while the headset is off or query mode
        // is off.
        uint64_t at = 1;
        for (uint8_t pushed : pushedProperties)
            for (const Bytes& piece : pieces(carrier, piFrame(0x08, {pushed, 0x01, 0x01, 0x00}), pieceSize))
                collection.queueInput(piece, at++);
    }
    if (command == 0x08 && payload.size() >= 2 && payload[0] == 0x03 && headsetOn && queryMode) {
        const uint8_t id = payload[1];
        // Only level queries (0x21) are swallowed, and only after the pushed properties were
        // queued.
        if (id == 0x21 && levelQueriesUnanswered > 0) {
            --levelQueriesUnanswered;
            return;
        }
        const bool known = id == 0x21 || id == 0x2A;
        // Id 0x21 carries the level and every other id the charging flag. The status byte is 1
        // only for 0x21 and 0x2A, and only when the id is not in withoutValue. An unknown id such
        // as 0x30 gets status 0 with the charging value.
        const uint8_t value = static_cast<uint8_t>(id == 0x21 ? level : charging ? 1 : 0);
        const bool hidden = std::find(withoutValue.begin(), withoutValue.end(), id) != withoutValue.end();
        send(piFrame(0x08, {id, 0x01, static_cast<uint8_t>(known && !hidden ? 1 : 0), value}));
    }
}

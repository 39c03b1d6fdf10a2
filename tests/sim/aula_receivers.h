#pragma once
// AULA and MCHOSE keyboard receivers from their side.
//
// Polled: 20-byte requests with report id 0x13 and a checksum in byte 19; a
// request with a bad checksum is ignored. The battery command 0x4A is answered
// with the level in byte 5 and the state in byte 6, the model command 0x05
// with a 6-byte key at byte 5 (or 4). A receiver whose keyboard is off, or
// that has not woken yet, stays silent.
//
// Framed: every data frame (09 66, type 14 chunk or 8 closing frame, with its
// checksum) is acknowledged with its sequence bits; after the closing frame
// the keyboard pushes its status reports and, optionally, a notification, and
// records what the host writes back.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class SimAulaPolledReceiver {
public:
    explicit SimAulaPolledReceiver(SimCollection& collection);

    int level = -1;  // -1: the battery command goes unanswered
    uint8_t state = 0;
    Bytes modelKey;  // empty: the model command goes unanswered
    size_t modelKeyAt = 5;
    int answerFromSend = 1;               // the first request of a command that is answered
    std::optional<Bytes> batteryReply;    // sent as it is instead of the one built from level
    uint64_t replyDelayMs = 8;

    int sends(uint8_t command) const;

private:
    SimCollection& collection_;
};

// Status reports and notifications as the keyboard sends them.
Bytes aulaLiveRecord(uint8_t level, uint8_t state);    // record 0x87
Bytes aulaStoredRecord(uint8_t level, uint8_t state);  // record 0xFE 05
Bytes aulaNotification();

class SimAulaFramedReceiver {
public:
    explicit SimAulaFramedReceiver(SimCollection& collection);

    bool silent = false;
    // Frames (by index byte, 1-5) whose first acknowledgement has the wrong
    // sequence bit 0.
    std::set<uint8_t> wrongFirstAck;
    std::vector<Bytes> records;  // pushed after the closing frame, 10 ms apart
    bool notifies = true;        // a notification after the records
    uint64_t ackDelayMs = 4;
    uint64_t firstRecordMs = 10;  // from the closing frame's acknowledgement

    std::vector<Bytes> dataFrames() const;  // what the host sent to be acknowledged
    std::vector<Bytes> hostAcks() const;    // what the host acknowledged
    const std::vector<Bytes>& acksSent() const { return acks_; }

private:
    SimCollection& collection_;
    std::vector<Bytes> acks_;
    std::set<uint8_t> spoiled_;
};

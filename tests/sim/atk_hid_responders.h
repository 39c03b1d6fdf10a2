#pragma once
// Two ATK HID devices from their side.
//
// NK mouse receiver (373B:1216, vendor collection FF05/1, 64-byte reports):
// takes 08 sum 72 02 00 01 cmd 01 (sum: bytes 2-63) and answers
// 08 72 status 00 00 cmd 00 value; status 0xFF when the command failed.
// 0x07 gives the level, 0x0F 1 while charging. A bad sum gets no answer.
//
// V75X keyboard, cable (320F:5055) or dongle (320F:5088), vendor collection
// FF1C/0x92 with 32-byte reports: takes 04 seq-lo seq-hi 1A and answers
// 04 seq-lo seq-hi 1A 00 00 00 00 level state; while busy it first answers
// with a non-zero status in byte 5 or byte 6 and a stale level.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <set>
#include <string>

class SimAtkNkMouse {
public:
    // Adds the receiver's mouse collection and its vendor collection.
    explicit SimAtkNkMouse(SimBus& bus, int instance = 0);

    uint8_t level = 75;
    uint8_t charging = 0;
    std::set<uint8_t> failing;  // commands answered with status 0xFF
    bool silent = false;
    bool strayReportFirst = false;  // a report of another command ahead of each answer

    SimCollection& collection;  // the vendor collection

private:
    void received(const Bytes& report);
};

class SimAtkV75x {
public:
    // Adds the keyboard collection and the vendor collection of pid.
    SimAtkV75x(SimBus& bus, uint16_t pid, const std::wstring& product);

    uint8_t level = 80;
    uint8_t state = 0;            // 0 not charging, 1 or 2 charging
    bool asleep = false;          // no answer
    bool staleReplyFirst = false; // an answer with the previous sequence ahead of each one
    bool busyRepliesFirst = false; // two busy answers (byte 5, then byte 6 set) ahead of each one
    uint64_t answerMs = 30;        // how long after a request its answer comes

    std::vector<uint16_t> sequences;  // of the requests received, in order

    SimCollection& collection;  // the vendor collection

private:
    void received(const Bytes& report);
};

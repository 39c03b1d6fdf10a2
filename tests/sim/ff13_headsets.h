#pragma once
// Simulated headsets of the vendor page 0xFF13 protocol, from the headset's
// side: requests arrive as 62-byte output reports with id 6, answers wait in
// input report 7. The Audeze Maxwell (cable or dongle) answers its level
// request in the report it keeps for get-input-report; the Alienware AW920H
// answers 06 C0 0A, sent as a set-output-report, with an input report and
// keeps the same answer for get-input-report.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>
#include <vector>

class SimAudezeMaxwell {
public:
    // A dongle without its headset names itself "Maxwell Dongle".
    SimAudezeMaxwell(SimBus& bus, uint16_t pid, const wchar_t* product = L"Audeze Maxwell");
    SimCollection& collection;
    bool awake = true;  // a sleeping headset leaves report 7 empty
    int level = 75;
    // Report 7 for each fetch after a request, in order (the last one
    // repeats); empty: 07 00 00 00 D6 0C 00 00 <level>.
    std::vector<Bytes> fetches;
    int requests = 0;  // level requests received

    static Bytes levelReport(uint8_t level);

private:
    size_t fetched_ = 0;
};

class SimAlienwareAw920h {
public:
    explicit SimAlienwareAw920h(SimBus& bus);
    SimCollection& collection;
    bool answers = true;
    int level = 80;
    bool charging = false;
    bool levelInByte11 = false;  // byte 8 = 1: the level moves to byte 11
    bool wrongCheck = false;     // the XOR byte off by one
    // When the answer arrives after the request; past 20 ms it is missed by
    // the set-and-read and found by a later fetch.
    uint64_t answerMs = 2;
    // Sent instead of the composed answer, when set.
    std::optional<Bytes> scripted;
    int requests = 0;

    // 07 C0 0A 09 .., bytes 6, 7, 8, 11 as given and the XOR of 3..12 in 13.
    static Bytes answer(uint8_t byte6, uint8_t byte7, uint8_t byte8, uint8_t byte11);

private:
    Bytes current_;  // what get-input-report 7 returns
};

#pragma once
// Simulated Corsair products, from the device's side.
//
// A SimCorsairReceiver answers property requests per device slot (9..11 for
// the devices paired to it, 8 for itself) in one of the two request layouts
// only, on a 64- or 65-byte vendor collection; a slot may fail its requests
// or answer a level of 0 for its first reads. A SimCorsairLegacyHeadset
// answers the two-byte status request of older wireless headsets.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <map>
#include <string>

class SimCorsairReceiver {
public:
    enum class Layout { A, B };
    struct Slot {
        std::map<uint8_t, uint32_t> properties;  // 15 level in tenths, 16 charging, 18 product id
        bool fails = false;                      // every request answers with an error status
        bool silent = false;                     // no answer at all, as a device asleep behind it
        int zeroLevelReads = 0;                  // level reads answered with 0 before the real one
    };

    SimCorsairReceiver(SimBus& bus, uint16_t pid, const std::wstring& product, Layout layout = Layout::A,
                       uint16_t reportLength = 64, uint16_t usagePage = 0xFF42, int instance = 0);
    SimCorsairReceiver(const SimCorsairReceiver&) = delete;
    SimCorsairReceiver& operator=(const SimCorsairReceiver&) = delete;

    Slot& slot(uint8_t number) { return slots[number]; }

    Layout layout;
    std::map<uint8_t, Slot> slots;
    // Virtual time from a request to its answer.
    uint64_t replyDelayMs = 5;
    SimCollection* vendor = nullptr;
    SimCollection* mouse = nullptr;  // the receiver's own mouse collection
    // Slots asked, in order, with the property asked.
    std::vector<std::pair<uint8_t, uint8_t>> asked;

private:
    void receive(const Bytes& request);
};

class SimCorsairLegacyHeadset {
public:
    SimCorsairLegacyHeadset(SimBus& bus, uint16_t pid, const std::wstring& product);
    uint8_t levelByte = 0x48;  // bit 7 is not part of the level
    uint8_t state = 1;         // 0 off, 1 and 2 on battery, 3 no level, 4 and 5 charging
    bool silent = false;
    SimCollection* vendor = nullptr;
};

#pragma once
// A simulated Razer mouse, keyboard or receiver that answers the 91-byte
// control report (feature report 0) from the device's side: it answers only
// the transaction ids it is given a status script for, and for each request
// sent it walks that script, one status per read, the last one repeating.
//
//   SimRazerControlDevice mouse(bus, 0x007B, L"Razer Viper Ultimate Dongle");
//   mouse.statuses[0x3F] = {1, 2};  // busy, then done
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SimRazerControlDevice {
public:
    enum Kind { Mouse, Keyboard, Vendor };
    // Interface 0 holds the control report on its mouse, keyboard or vendor
    // collection; interface 1 a consumer-control collection.
    SimRazerControlDevice(SimBus& bus, uint16_t pid, const std::wstring& product, Kind kind = Mouse, int instance = 0);
    SimRazerControlDevice(const SimRazerControlDevice&) = delete;
    SimRazerControlDevice& operator=(const SimRazerControlDevice&) = delete;

    SimCollection& collection;
    // Transaction id -> statuses (1 busy, 2 done, 3 failed, 4 timed out, 5
    // not supported). Ids without a script get no valid reply.
    std::map<uint8_t, std::vector<uint8_t>> statuses;
    uint8_t levelByte = 255;
    bool charging = false;
    // Commands answered with status 5 whatever the script says.
    std::vector<uint8_t> unsupported;
    // Requests of a scripted id the device lets pass without a valid reply
    // before it answers one, as a device slow to wake does.
    int requestsUnanswered = 0;
    // Virtual time the device takes over each control transfer, on top of
    // the bus's own.
    uint64_t transferMs = 0;

    // Every request as sent, and the virtual times of the reads.
    std::vector<Bytes> requests() const { return collection.sent(SimRequest::SetFeature); }
    int reads() const { return collection.count(SimRequest::GetFeature); }

private:
    Bytes pending_;
    size_t step_ = 0;
    bool ignoring_ = false;
};

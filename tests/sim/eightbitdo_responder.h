#pragma once
// Simulated 8BitDo receivers and controllers, from the device's side.
//
// SimEightBitDoVendor is the 64-byte vendor collection of a receiver or of a
// controller on its cable: it answers the status, battery and device
// commands from what is behind it. SimEightBitDoGamePad is a game-pad
// collection that streams report 0x01 with the battery in byte 14; models
// that need it start reporting the battery only after feature report 6.
//
//   SimEightBitDoVendor dongle(bus, 0x6013);
//   dongle.behind = SimEightBitDoVendor::Behind::ControllerOff;
#include "tests/sim/sim_bus.h"

#include <cstdint>

class SimEightBitDoVendor {
public:
    enum class Behind {
        ControllerOn,   // on this receiver or this cable, reporting its battery
        ControllerOff,  // the receiver has no controller
        CableNoLevel,   // a controller on its cable: no level in the battery reply
    };
    // collectionNumber: one of several vendor collections of the interface (&Col01, ...).
    SimEightBitDoVendor(SimBus& bus, uint16_t pid, uint16_t usagePage = 0xFFA0, int instance = 0,
                        int collectionNumber = 0);
    Behind behind = Behind::ControllerOn;
    uint8_t batteryByte = 0x50;  // bit 7 charging, level in bits 0-6
    // What the device command reports as the controller's pid: its own pid
    // on a cable, the receiver's (0x6013, 0x3109) behind a receiver.
    uint16_t runningAs = 0x6013;
    bool answersDevice = true;
    bool answersStatus = true;
    bool answersBattery = true;
    SimCollection& collection;
    static constexpr uint64_t kReplyDelayMs = 6;

private:
    void answer(const Bytes& request);
};

class SimEightBitDoGamePad {
public:
    // bluetooth: a classic Bluetooth HID path (service 0x1124). firstReportMs:
    // when the controller, switched on, sends its first report.
    SimEightBitDoGamePad(SimBus& bus, uint16_t pid, bool bluetooth, bool needsFeature6, uint16_t inputLength = 64,
                         int instance = 0, uint64_t firstReportMs = 2);
    uint8_t batteryByte = 0x3C;
    bool batteryReported;  // false until feature report 6 was read, on models that need it
    SimCollection& collection;
    static constexpr uint64_t kPeriodMs = 8;
};

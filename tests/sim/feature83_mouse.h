#pragma once
// A simulated mouse (or its receiver) that speaks the 0x83 feature exchange,
// from the device's side: a set-feature request with 0x02 0x02 in bytes 3
// and 4 and 0x83 in byte 6 arms a reply, and the next get-feature of report
// id 0 returns it, in the normal layout or the shifted one (the firmware
// drops the report id and puts the status in byte 0). Without an armed
// request a get returns zeros. Beside its 65-byte vendor collection it has
// the collections a real receiver has (mouse, keyboard, consumer control),
// which no driver may open for I/O.
//
//   SimFeature83Mouse receiver(bus, 0x258A, 0x2022);
//   receiver.level = 55;  receiver.charging = true;
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class SimFeature83Mouse {
public:
    enum class Layout { Normal, Shifted };
    enum class Behaviour {
        Answers,
        Silent,    // gets succeed with zeros: the firmware ignores the request
        Garbage,   // gets return bytes that echo nothing
        FailsGet,  // every get-feature fails
        FailsSet,  // every set-feature fails
    };

    // The vendor collection is on interface 1 as collection 3: page 0xFFFF,
    // usage 0, 65-byte feature report. instance tells apart two of one model.
    SimFeature83Mouse(SimBus& bus, uint16_t vid, uint16_t pid, const std::wstring& product = L"", int instance = 0);
    SimFeature83Mouse(const SimFeature83Mouse&) = delete;
    SimFeature83Mouse& operator=(const SimFeature83Mouse&) = delete;

    Layout layout = Layout::Normal;
    Behaviour behaviour = Behaviour::Answers;
    uint8_t status = 0xA1;  // 0xA0 asleep, 0xA1 or 0xA2 level valid, else anything
    uint8_t level = 80;
    bool charging = false;
    // Statuses of the first answers, one per request, before `status` holds.
    std::deque<uint8_t> firstStatuses;
    // Gets after each request that still return zeros before the reply is ready.
    int busyReads = 0;

    // A further collection answering the same way (another usage, another
    // feature length), on interface 1 as collection number.
    SimCollection& addFeatureCollection(uint16_t usagePage, uint16_t usage, uint16_t featureLength, int number);

    SimCollection* vendor = nullptr;             // the 65-byte collection
    std::vector<SimCollection*> others;          // mouse, keyboard and consumer collections
    std::vector<SimCollection*> featureCollections;  // vendor and every added one

    // Every valid request the mouse received, and every get-feature it answered.
    int requests = 0;
    int gets = 0;

private:
    void answerOn(SimCollection& c);
    Bytes reply() const;

    SimBus& bus_;
    uint16_t vid_, pid_;
    int instance_;
    std::wstring product_;
    bool armed_ = false;
    int busyLeft_ = 0;
    uint8_t armedStatus_ = 0;
};

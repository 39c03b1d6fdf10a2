#pragma once
// Simulated SteelSeries headsets, mice and base stations, answering from the
// device's side:
//
//   SimSteelSeriesDevice   request -> the next input report holds the status,
//                          in the model's own layout (Arctis headsets, Aerox
//                          and Rival mice on cable or receiver), or among
//                          other reports (the Rival Pro's base station)
//   SimNovaEliteBase       a status request on one vendor collection brings
//                          the full status (01 B0) and short level and state
//                          reports (07 B7, 07 B5) on the other collections
//
// Devices without report ids send a 0 first, which the reader drops; the
// status layouts below count from the byte after it.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>

struct SimSteelSeriesBattery {
    bool on = true;  // the headset or mouse is linked to its receiver
    int level = 80;  // percent
    bool charging = false;
};

class SimSteelSeriesDevice {
public:
    enum class Model {
        Arctis1,            // 06 12 on page FF43
        ArctisPro7,         // 06 18 on page FF43
        Arctis9,            // 00 20 on interface 0
        ArctisProWireless,  // 00 41 AA / 00 40 AA (or without the 00) on interface 0
        NovaPro,            // 06 B0 on interface 4
        Arctis7Plus,        // 00 B0 on page FFC0, level 0..4
        Nova5,              // 00 B0 on page FFC0, Nova 5 and 3P layout
        GameBuds,           // 00 B0 on page FFC0, a level per bud
        Nova7,              // 00 B0 on page FFC0; level 0..4 when fourSteps
        Aerox,              // 00 92 on its cable, 00 D2 through its receiver; interface 3
        Rival,              // 00 AA 01; interface 3 (Rival 3) or 0 (Rival 650)
        RivalPro,           // 00 92 on interface 2, answered among other reports
    };
    SimSteelSeriesDevice(SimBus& bus, uint16_t pid, Model model, int instance = 0);
    SimSteelSeriesDevice(const SimSteelSeriesDevice&) = delete;
    SimSteelSeriesDevice& operator=(const SimSteelSeriesDevice&) = delete;

    SimSteelSeriesBattery battery;
    bool fourSteps = false;  // Nova 7 models that count their level 0..4
    bool leftBud = true, rightBud = true;
    int rightLevel = -1;           // GameBuds: -1 the same as battery.level
    bool takesLeadingZero = true;  // Arctis Pro Wireless: accepts "00 cmd AA"
    bool silent = false;
    // The status bytes to send instead of the model's own (after the 0 byte).
    std::optional<Bytes> status;
    uint64_t replyDelayMs = 2;

    SimCollection* vendor = nullptr;  // the collection the protocol runs on

private:
    std::optional<Bytes> answer(const Bytes& request);
    Bytes statusBytes(uint8_t command) const;
    Model model_;
};

class SimNovaEliteBase {
public:
    explicit SimNovaEliteBase(SimBus& bus, int instance = 0);
    SimNovaEliteBase(const SimNovaEliteBase&) = delete;
    SimNovaEliteBase& operator=(const SimNovaEliteBase&) = delete;

    SimSteelSeriesBattery battery;
    bool fullStatus = true;    // 01 B0 on the FF00 collection
    bool levelReports = true;  // 07 B7 on the consumer collection
    bool stateReports = true;  // 07 B5 on the consumer collection
    uint64_t replyDelayMs = 40;

    // In enumeration order: consumer (000C), vendor FF00, vendor FFC0.
    SimCollection* consumer = nullptr;
    SimCollection* vendorFF00 = nullptr;
    SimCollection* vendorFFC0 = nullptr;

private:
    void answer(const Bytes& request);
};

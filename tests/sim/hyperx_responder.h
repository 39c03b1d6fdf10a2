#pragma once
// Simulated HyperX headsets and the Pulsefire Haste 2 mouse, answering from
// the device's side, one responder per protocol family:
//
//   SimHyperXCloudIII      66 cmd                 -> 66 cmd ...        (Cloud III, Cloud II Core)
//   SimHyperXCloudIIIS     0C 02 03 01 00 cmd     -> 0C .. cmd value    (Cloud III S)
//   SimHyperXCloudII       06 FF BB cmd           -> 06 FF BB cmd ...   (Cloud II, 03F0)
//   SimHyperXCloudII1718   06 00 02 .. BB cmd 00  -> 0B .. BB cmd ...   (Cloud II, 0951:1718)
//   SimHyperXAlpha         21 BB cmd              -> 21 BB cmd value    (Cloud Alpha)
//   SimHyperXShort         52 01 / 50 02          -> 53 01 .. / 51 02 ..(Cloud Alpha 2, Haste 2)
//   SimHyperXCloudFlight   21 FF 05               -> battery millivolts (Cloud Flight)
//   SimHyperXStinger       feature FF requests, busy until ready     (Stinger Core, Cloud Core)
//
// Each owns its collections on the bus: a consumer-control collection and the
// vendor collection it talks on. Before every answer it may send unrelated
// reports (volume and mute events), and it can be off, charging, silent or
// deaf to single commands.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

struct SimHyperXBattery {
    bool on = true;  // the headset or mouse is linked to its receiver
    int level = 80;  // as the device reports it; above 100 is out of range
    bool charging = false;
    int millivolts = 3900;
};

class SimHyperXDevice {
public:
    SimHyperXDevice(const SimHyperXDevice&) = delete;
    SimHyperXDevice& operator=(const SimHyperXDevice&) = delete;
    virtual ~SimHyperXDevice() = default;

    SimHyperXBattery battery;
    bool silent = false;              // answers nothing at all
    std::set<uint8_t> deafTo;         // commands it does not answer
    std::vector<Bytes> strayReports;  // sent before every answer
    uint64_t replyDelayMs = 3;

    SimCollection* vendor = nullptr;  // the collection the protocol runs on
    SimCollection* consumer = nullptr;

protected:
    struct Layout {
        uint16_t usagePage, usage, input, output, feature;
    };
    SimHyperXDevice(SimBus& bus, uint16_t vid, uint16_t pid, const Layout& vendorLayout, int instance);
    // The answer to one output report, or nothing.
    virtual std::optional<Bytes> answer(const Bytes& request) = 0;
    SimBus& bus_;
};

class SimHyperXCloudIII : public SimHyperXDevice {
public:
    SimHyperXCloudIII(SimBus& bus, uint16_t pid, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

class SimHyperXCloudIIIS : public SimHyperXDevice {
public:
    SimHyperXCloudIIIS(SimBus& bus, uint16_t pid, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

class SimHyperXCloudII : public SimHyperXDevice {
public:
    SimHyperXCloudII(SimBus& bus, uint16_t pid, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

class SimHyperXCloudII1718 : public SimHyperXDevice {
public:
    explicit SimHyperXCloudII1718(SimBus& bus, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

class SimHyperXAlpha : public SimHyperXDevice {
public:
    SimHyperXAlpha(SimBus& bus, uint16_t pid, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

// The short-request protocol: the Cloud Alpha 2 on page FF13, the Haste 2
// mouse on a vendor page beside its mouse collection.
class SimHyperXShort : public SimHyperXDevice {
public:
    enum class Model { CloudAlpha2, Haste2 };
    SimHyperXShort(SimBus& bus, uint16_t pid, Model model, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

class SimHyperXCloudFlight : public SimHyperXDevice {
public:
    SimHyperXCloudFlight(SimBus& bus, uint16_t vid, uint16_t pid, int instance = 0);

private:
    std::optional<Bytes> answer(const Bytes& request) override;
};

// Feature-report firmware: a request is set, and the answer fetched with a
// get; the first busyReplies gets after each set find it busy.
class SimHyperXStinger : public SimHyperXDevice {
public:
    SimHyperXStinger(SimBus& bus, uint16_t vid, uint16_t pid, int instance = 0);
    int busyReplies = 0;
    // The battery state byte: 3 on battery, 5 charging, 6 full, others carry
    // no level; -1 derives it from battery.charging.
    int state = -1;

private:
    std::optional<Bytes> answer(const Bytes&) override { return std::nullopt; }
    enum class Pending { None, Status, Battery } pending_ = Pending::None;
    int busyLeft_ = 0;
};

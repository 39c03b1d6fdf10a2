#pragma once
// Each chain step's worst case as its protocol counts it, and the device that
// takes that longest path.
//
// The worst case is the time a device costs the step when it takes every
// write's whole time-out and answers nothing, counted per collection, try,
// write, service and slot as the protocol counts them: an expression of the
// protocol's own numbers, with the transfers on that path. The row's device
// is shaped as that path (every collection the step tries, every slot and
// service present) and must cost exactly that, within its transfers: a step
// that costs less cuts a device its protocol would still wait for, one that
// costs more waits longer than its protocol. A device that streams junk
// instead must cost no more. A step whose worst case is above
// kLongWorstCaseMs names the desk test whose device answers at the last read
// of that path and is read.
//
// The longest path is taken across the step's models and handle states: where
// only a device that answers goes down it (it must name its model before it is
// woken, or hand out its name a character at a time), the row builds that
// device, answering each request at the last moment it is still read; where
// it runs through a handle kept from the scan before, the row scans once
// before the scan it measures.
//
// The rows live in four files by step range; worst_case_test.cpp checks them.
#include "tests/drivers/chain_rows.h"
#include "tests/sim/quiet_device.h"
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Above this a step's worst case needs a desk answering at its last read.
inline constexpr uint32_t kLongWorstCaseMs = 2500;

// The write time-out most protocols give (HidDevice::exchange's, and the
// toolkit's request-reply exchange).
inline constexpr uint32_t kUsualWriteMs = 500;

// Sources beside the HID list are set up by hand; keep holds what must live
// through the scan, and the HID collections it adds are returned.
using WorstCaseKeep = std::vector<std::shared_ptr<void>>;
using WorstCaseArrange = std::vector<SimCollection*> (*)(SimBus& bus, SimQuietDevice::Mode mode, WorstCaseKeep& keep,
                                                        SimNoise& noise);

struct WorstCaseRow {
    uint8_t step;
    uint8_t subStep;
    const char* name;
    SimQuietDescriptor device;          // HID steps: the longest path's device
    WorstCaseArrange arrange = nullptr;  // other sources
    uint32_t worstMs = 0;               // the waits of the longest path
    uint32_t transfers = 0;             // the transfers on it
    // Suite.Test of the desk whose device answers at the last read of the
    // longest path; needed above kLongWorstCaseMs.
    const char* lastReadDesk = nullptr;
    // How long each write of the row's device takes before it is accepted:
    // the write time-out the step gives, so every write takes all of it.
    uint32_t writeMs = kUsualWriteMs;
    // Where junk that passes a reader's first checks takes the step down a
    // longer path than silence, that path's worst case; 0: worstMs.
    uint32_t junkWorstMs = 0;
    uint32_t junkTransfers = 0;
    // Where silence does not take the longest path, the device that does; it
    // costs exactly worstMs, and the silent device no more.
    WorstCaseArrange longestPath = nullptr;
    // The device that takes the junk's longer path to its end; it costs
    // exactly junkWorstMs within junkTransfers.
    WorstCaseArrange junkPath = nullptr;
    // Suite.Test of the desk whose device goes down the junk's path and
    // answers at its last read; needed where junkWorstMs is above
    // kLongWorstCaseMs.
    const char* junkLastReadDesk = nullptr;
    // The step scans the device once before the measured scan: the longest
    // path runs through what a scan keeps for the next (an open handle).
    bool warmUp = false;
};

// Collections Windows lists beside a vendor one: interface, collection,
// usage page, usage, input, output and feature lengths.
inline constexpr SimQuietCollection kMouse{0, 0, 0x01, 0x02, 8, 0, 0};
inline constexpr SimQuietCollection kKeyboard{0, 0, 0x01, 0x06, 9, 2, 0};
// A mouse receiver's keyboard and consumer collections on interface 1.
inline constexpr SimQuietCollection kKeyboardCol1{1, 1, 0x01, 0x06, 9, 2, 0};
inline constexpr SimQuietCollection kConsumerCol2{1, 2, 0x0C, 0x01, 3, 0, 0};

// The 0x83 feature mice: mouse, keyboard, consumer, then the vendor feature collection.
inline SimQuietDescriptor feature83Mouse(uint16_t vid, uint16_t pid, const wchar_t* product) {
    return {vid, pid, product, {kMouse, kKeyboardCol1, kConsumerCol2, {1, 3, 0xFFFF, 0x00, 0, 0, 65}},
            SimQuietDescriptor::SilentFeature::Zeros};
}

// The Sum55 frame as a feature report: a reply collection and a command collection.
inline SimQuietDescriptor sum55FeatureMouse(uint16_t vid, uint16_t pid, const wchar_t* product) {
    return {vid,
            pid,
            product,
            {kMouse, kKeyboardCol1, {1, 2, 0xFF01, 0x00, 17, 0, 0}, {1, 3, 0xFF02, 0x02, 0, 0, 17}},
            SimQuietDescriptor::SilentFeature::Zeros};
}

// The short names the row files use.
namespace worst_case_names {
using Mode = SimQuietDevice::Mode;
using Feature = SimQuietDescriptor::SilentFeature;
using Keep = WorstCaseKeep;
}  // namespace worst_case_names

// Steps 1 to 20, 21 to 40 with the further mice, 41 to 55, 56 to 73.
std::span<const WorstCaseRow> worstCaseRows01to20();
std::span<const WorstCaseRow> worstCaseRows21to40();
std::span<const WorstCaseRow> worstCaseRows41to55();
std::span<const WorstCaseRow> worstCaseRows56to73();

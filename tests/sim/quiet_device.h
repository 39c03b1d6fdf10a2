#pragma once
// A device that gives nothing usable, from its side, built from its
// descriptor alone: every collection of one VID:PID as Windows lists them.
//
// Silent: a device that is plugged in but never answers (a receiver whose
// mouse is off or out of range). Writes and set requests succeed and go
// nowhere, no input report ever arrives, input-report gets fail, and feature
// gets either fail or hand back zeros, as the descriptor says.
//
// Junk: the same device answering everything with reports of the right
// length and no sense: feature and input gets fill the report after its id
// with noise, each write or set request is followed by an input report on
// every collection that has input reports, and those collections stream
// noise without end. Every other answer repeats the first bytes of the last
// request before its noise, so it passes a reader's first checks and the
// noise reaches the decoding.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <string>
#include <vector>

// Noise: the same bytes on every run of a seed.
class SimNoise {
public:
    explicit SimNoise(uint32_t seed) : state_(seed ? seed : 1) {}
    Bytes next(size_t length);

private:
    uint32_t state_;
};

struct SimQuietCollection {
    int interfaceNumber;  // -1: a path without "&MI_"
    int collection;       // 0: a path without "&Col"
    uint16_t usagePage, usage;
    uint16_t input, output, feature;  // report lengths, id byte included
};

struct SimQuietDescriptor {
    enum class SilentFeature { Fails, Zeros };
    uint16_t vid = 0, pid = 0;
    std::wstring product;
    std::vector<SimQuietCollection> collections;
    SilentFeature silentFeature = SilentFeature::Fails;
};

class SimQuietDevice {
public:
    enum class Mode { Silent, Junk };
    // instance tells apart two devices of one descriptor, as Windows does.
    SimQuietDevice(SimBus& bus, const SimQuietDescriptor& descriptor, Mode mode, uint32_t seed = 1, int instance = 0);
    SimQuietDevice(const SimQuietDevice&) = delete;
    SimQuietDevice& operator=(const SimQuietDevice&) = delete;

    std::vector<SimCollection*> collections;

    // How often a junk device's collections push a report unasked.
    static constexpr uint64_t kStreamPeriodMs = 8;

private:
    Bytes noise(size_t length, uint8_t id);
    void heard(const Bytes& request);
    SimNoise noise_;
    Bytes lastRequest_;
    uint64_t answers_ = 0;
};

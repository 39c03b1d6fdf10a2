/*
 * Adds a device's collections to the bus. It then either stays silent or answers everything with
 * noise from a seeded generator. In silent mode, input-report gets fail, and feature gets fail or
 * succeed without data as the descriptor says. In noisy mode, heard remembers each set or write
 * and queues a noise report on every collection that has input reports; those collections also
 * stream noise forever. noise puts the report id in byte 0 and echoes the start of the last
 * request in every second answer.
 */
#include "tests/sim/quiet_device.h"

#include <algorithm>

namespace {

// How many leading bytes of the last request an echoing answer repeats: the
// report id and the command bytes most readers check first.
constexpr size_t kEchoedBytes = 3;

}  // namespace

SimQuietDevice::SimQuietDevice(SimBus& bus, const SimQuietDescriptor& d, Mode mode, uint32_t seed, int instance)
    : noise_(seed) {
    for (const SimQuietCollection& q : d.collections) {
        SimCollection& c = bus.add(simHidPath(d.vid, d.pid, q.interfaceNumber, q.collection, instance), d.vid, d.pid,
                                   q.usagePage, q.usage, q.input, q.output, q.feature);
        c.product = d.product;
        collections.push_back(&c);
    }
    if (mode == Mode::Silent) {
        const bool zeros = d.silentFeature == SimQuietDescriptor::SilentFeature::Zeros;
        for (SimCollection* c : collections) {
            // Succeeding without writing anything leaves the caller's buffer as it was.
            c->onGetFeature = [zeros](uint8_t, Bytes&) { return zeros; };
            c->onGetInputReport = [](uint8_t, Bytes&) { return false; };
        }
        return;
    }
    for (SimCollection* c : collections) {
        c->onGetFeature = [this](uint8_t id, Bytes& report) {
            report = noise(report.size(), id);
            return true;
        };
        // Input-report gets share the feature callback, so both draw from the same generator and
        // answer counter.
        c->onGetInputReport = c->onGetFeature;
        c->onSetFeature = [this](const Bytes& r) {
            heard(r);
            return true;
        };
        c->onSetOutputReport = c->onSetFeature;
        c->onWrite = [this](const Bytes& r) { heard(r); };
        const uint16_t input = c->caps.InputReportByteLength;
        // Collections without input reports get no stream.
        if (input == 0) continue;
        c->streamInputForever(
            [this, input] {
                // Streamed reports take the first byte of the last request heard as their id, or 0
                // before any request.
                const uint8_t id = lastRequest_.empty() ? 0 : lastRequest_[0];
                return noise(input, id);
            },
            1, kStreamPeriodMs);
    }
}

// A xorshift generator.
Bytes SimNoise::next(size_t length) {
    Bytes out(length);
    for (uint8_t& b : out) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Each byte is bits 11 to 18 of the state after one xorshift step with shifts 13, 17 and
        // 5.
        b = static_cast<uint8_t>(state_ >> 11);
    }
    return out;
}

Bytes SimQuietDevice::noise(size_t length, uint8_t id) {
    Bytes out = noise_.next(length);
    if (length == 0) return out;
    out[0] = id;
    // The counter is shared by all collections and streams. Every second answer copies up to three
    // leading bytes of the last request over byte 0 onward, so the request's own first byte
    // replaces the id.
    if (++answers_ % 2 == 0) {
        const size_t n = std::min({kEchoedBytes, lastRequest_.size(), length});
        std::copy_n(lastRequest_.begin(), n, out.begin());
    }
    return out;
}

void SimQuietDevice::heard(const Bytes& request) {
    lastRequest_ = request;
    const uint8_t id = request.empty() ? 0 : request[0];
    for (SimCollection* c : collections) {
        const uint16_t input = c->caps.InputReportByteLength;
        // Each collection's answer takes the request's first byte as id and is queued 1 ms later.
        if (input > 0) c->queueInput(noise(input, id), 1);
    }
}

#pragma once
// The device side of the simplest vendor protocols: a collection whose
// firmware answers one request with one input report. Writes that start with
// `request` are answered with `reply` after replyDelayMs; an empty reply, or
// `silent`, leaves them unanswered, as a mouse asleep or out of range does.
// Its feature report, when it declares one, is never asked for here.
#include "tests/sim/sim_bus.h"

struct SimExchangeDevice {
    SimExchangeDevice(SimBus& bus, const std::wstring& path, uint16_t vid, uint16_t pid, uint16_t usagePage,
                      uint16_t usage, uint16_t inputLength, uint16_t outputLength, const Bytes& request,
                      const Bytes& reply = {}, uint16_t featureLength = 0);
    SimExchangeDevice(const SimExchangeDevice&) = delete;
    SimExchangeDevice& operator=(const SimExchangeDevice&) = delete;

    SimCollection& collection;
    Bytes request;
    Bytes reply;
    bool silent = false;
    uint64_t replyDelayMs = 4;
    int answered = 0;
};

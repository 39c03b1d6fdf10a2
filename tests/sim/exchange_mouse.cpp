/*
 * Answers a single vendor request with a single input report on a simulated collection: each write
 * whose leading bytes equal `request` counts in `answered` and queues `reply`.
 */
#include "tests/sim/exchange_mouse.h"

#include <algorithm>

SimExchangeDevice::SimExchangeDevice(SimBus& bus, const std::wstring& path, uint16_t vid, uint16_t pid,
                                     uint16_t usagePage, uint16_t usage, uint16_t inputLength, uint16_t outputLength,
                                     const Bytes& request_, const Bytes& reply_, uint16_t featureLength)
    : collection(bus.add(path, vid, pid, usagePage, usage, inputLength, outputLength, featureLength)),
      request(request_),
      reply(reply_) {
    collection.onWrite = [this](const Bytes& written) {
        // A write shorter than the request can never match, and extra bytes after the prefix are
        // ignored.
        if (silent || reply.empty() || written.size() < request.size() ||
            !std::equal(request.begin(), request.end(), written.begin()))
            return;
        ++answered;
        collection.queueInput(reply, replyDelayMs);
    };
}

#pragma once
// A Finalmouse receiver from its side: after the enable request and the
// stream request (4-byte output reports [requestId 02 arg|80 00]) it sends
// the scripted status reports [replyId L type V values...] at their virtual
// times after the second request. The test gives the collection and ids.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <vector>

class SimFinalmouseReceiver {
public:
    SimFinalmouseReceiver(SimCollection& collection, uint8_t requestId, uint8_t replyId);

    struct Timed {
        uint64_t atMs;  // after the stream request
        Bytes report;
    };
    std::vector<Timed> stream;

    // Status reports of this receiver's reply id.
    Bytes voltage(uint16_t millivolts) const;
    Bytes awake(uint8_t state) const;
    Bytes charging(uint8_t state) const;
    Bytes level(uint8_t percent, uint16_t millivolts) const;

    // The output reports written to it.
    std::vector<Bytes> written() const { return collection_.sent(SimRequest::Write); }

private:
    SimCollection& collection_;
    uint8_t requestId_, replyId_;
    bool enabled_ = false;
};

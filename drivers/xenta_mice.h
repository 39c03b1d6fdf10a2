#pragma once
// Xenta-chip mice: the frame checks and the decision rules, apart from I/O.
#include "devices/hid_device.h"

#include <cstdint>

// A status frame: at least 5 bytes, 03 ?? 40|41 ...; copies bytes 1-4
// (model code, state Q, level R) to out.
bool xentaCheckReply(const Bytes& frame, uint8_t out[4]);

// The nibble-coded level of an ARDOR GAMING Fury V2 frame (03 00 40 x3 ..):
// 1, 3, 7, F in the high nibble give 25, 50, 75, 100; anything else -1.
int32_t decodeXentaLevel(const uint8_t* frame, size_t length);

// What one device's newest frames say, and what follows from it.
struct XentaFacts {
    uint16_t pid = 0;
    uint8_t code = 0, q = 0, r = 0;
    bool tenths = false;  // the model's level byte counts in tens
    bool stable = false;  // the frame before the newest was the same
    bool decodes = false; // the newest frame is a Fury V2 level frame
    bool fresh = false;   // a confirmed Fury V2 level is recent enough
    int32_t level = -1;   // that confirmed level
};
struct XentaDecision {
    int32_t percent = -1;
    bool charging = false;
    bool asleep = false;
    bool furyName = false;  // the reading is named "ARDOR GAMING Fury V2"
};
XentaDecision decideXenta(const XentaFacts& facts);

// Closes every kept Xenta device and forgets what the frames said.
void resetXentaStates();

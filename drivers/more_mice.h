#pragma once
// What the further mice drivers share beyond their scan steps: their
// process-wide state, reset between tests, and one reply wait.
#include "devices/hid_device.h"

#include <cstdint>

// The Delux M800 request number starts again from 0.
void resetDeluxSequence();
// The Wraith W1 links forget the model they last named.
void resetWraithModelIds();

// Listens up to timeoutMs for an input report of at least 10 bytes starting
// AA 30; true with it in reply.
bool ajazzWaitReply(HidDevice& device, Bytes& reply, uint32_t timeoutMs);

#pragma once
// What the further mice drivers share beyond their scan steps: their
// process-wide state, reset between tests.
#include "devices/hid_device.h"

#include <cstdint>

// The Delux M800 request number starts again from 0.
void resetDeluxSequence();
// The Wraith W1 links forget the model they last named.
void resetWraithModelIds();

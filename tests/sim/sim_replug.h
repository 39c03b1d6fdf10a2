#pragma once
// A device pulled out and plugged in again between two looks: its path is
// the same and opens again, but every handle opened before fails its I/O at
// once, as a handle to a removed device does.
#include "tests/sim/sim_bus.h"

void replugCollection(SimBus& bus, SimCollection& collection);

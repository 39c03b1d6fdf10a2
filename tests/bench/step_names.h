#pragma once
// Short names of the chain's drivers for the benchmark's table, found by the
// driver a row runs; a driver without one here is shown by its step alone.
#include "drivers/driver_chain.h"

const char* stepName(ChainStep::Run run);

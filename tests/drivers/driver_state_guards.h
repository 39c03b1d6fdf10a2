#pragma once
// Driver state that outlives a scan but never a test. Declared after its
// SimBus, a guard clears the state before the bus checks for leaked handles.
#include "drivers/rapoo_mice.h"
#include "drivers/zowie_mice.h"

struct KeptHandlesGuard {
    KeptHandlesGuard() { resetRapooHandles(); }
    ~KeptHandlesGuard() { resetRapooHandles(); }
};

struct ZowieStateGuard {
    ZowieStateGuard() { resetZowieState(); }
    ~ZowieStateGuard() { resetZowieState(); }
};

/*
 * Binds the mouse to one bus collection on page 000A that takes 5-byte input reports.
 */
#include "tests/sim/xenta_mouse.h"

SimXentaMouse::SimXentaMouse(SimBus& bus, uint16_t pid, int instance)
    : collection(bus.add(simHidPath(0x1D57, pid, 1, 2, instance), 0x1D57, pid, 0x000A, 0x0001, 5, 0, 0)) {}

#pragma once
// Sony controllers the PlayStation driver reads.
#include <cstdint>

// DualShock 4 (both revisions) and its wireless adapter.
bool isDualShock4Pid(uint16_t pid);

#pragma once
// The status reply that AJAZZ-chip mice (the AJAZZ 2255 and the MCHOSE G3 V2)
// answer their 55 30 A5 request with: AA 30 first, the level in byte 8 and
// the charging flag in byte 9.
#include "devices/hid_device.h"

#include <cstdint>

// Listens for up to timeoutMs from the call for an input report of at least
// 10 bytes starting AA 30, skipping others: true with it in reply.
bool ajazzWaitReply(HidDevice& device, Bytes& reply, uint32_t timeoutMs);

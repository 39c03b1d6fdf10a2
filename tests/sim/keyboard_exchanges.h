#pragma once
// The request each one-exchange keyboard expects and the reply its firmware
// gives, as the keyboard builds them; SimExchangeDevice (exchange_mouse.h)
// answers with them. Reports carry their id first (0 for id-less ones).
#include "devices/hid_device.h"

#include <cstdint>

// CHERRY MX 3.0S Wireless: 64 bytes, report id 4.
Bytes cherryRequest();
Bytes cherryReply(uint8_t level, uint8_t charging);

// Sonix-chip receivers: 33 bytes, id-less, checksums over the data bytes.
Bytes sonixRequest();
Bytes sonixReply(uint8_t level);

// Semico-chip keyboards: 65 bytes, id-less; link 0 is a keyboard that is off.
Bytes semicoRequest();
Bytes semicoReply(uint8_t level, uint8_t link);

#pragma once
// The byte-level pieces of the GameSir, Flydigi and BEITONG controller
// drivers that tests reach directly.
#include "devices/deadline.h"
#include "devices/hid_device.h"

#include <cstdint>

// A BEITONG KP20 byte as the controller means it: the high nibble through the
// inverse of its permutation, the low nibble with bit 3 flipped.
uint8_t beitongDecodeNibble(uint8_t x);

// The Flydigi reply to command (5A A5 command ..., a leading 0x04 removed),
// read within 800 ms; a reply found means the controller answers.
bool flydigiReadReply(HidDevice& device, uint8_t command, Bytes& reply);

#pragma once
// ASTRO headsets: the pieces tests reach apart from a scan.
#include "devices/hid_device.h"

// An A50 X / A50 Gen 5 status reply; a level byte above 100 is not one.
bool isA50xStatusReply(const Bytes& reply);
// Forgets every base station's remembered state (tests start from nothing).
void resetAstroState();

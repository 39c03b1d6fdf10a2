#pragma once
// The Audeze Maxwell driver remembers, per product id, when it first read the
// headset, so a level of 0 from a headset that has only just woken is taken
// as not yet known. Scanning thread only.

// Forgets every first-seen time. Tests only.
void resetAudezeFirstSeen();

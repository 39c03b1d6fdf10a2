#pragma once
// The Sony INZONE driver numbers its requests for the life of the process, so
// a reply left in a receiver's queue by an earlier request is never taken for
// the answer. Scanning thread only.

#include <cstdint>

// Starts the numbering again after last: with the default, as at process
// start. Tests only.
void resetInzoneSequence(uint16_t last = 1);

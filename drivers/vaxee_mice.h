#pragma once
// VAXEE and ZYGEN mice are keyed by their device path; the driver keeps the
// last reading of each path so that a device that has just gone is reported
// once more, as not connected.

// Forgets every kept reading (tests start from a fresh process).
void resetVaxeeLastReadings();

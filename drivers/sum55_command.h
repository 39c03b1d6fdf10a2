#pragma once
// The 17-byte command frame whose bytes all sum to 0x55, answered by the
// 2.4 GHz mice of many vendors (and one Corsair mouse): byte 0 the report id
// 0x08, byte 1 the command, byte 16 the check. Sent as an output report, the
// reply comes back as an input report on the same collection with id 0x08;
// sent as a feature report, on a sibling collection with id 0x09. The frame
// is built and its sum checked here only.
#include "devices/hid_device.h"

#include <cstdint>

inline constexpr size_t kSum55FrameLength = 17;
inline constexpr uint8_t kSum55ReportId = 0x08;
inline constexpr uint8_t kSum55FeatureReplyId = 0x09;  // replies to a frame sent as a feature report

inline constexpr uint8_t kSum55Online = 0x03;   // reply byte 6: 0 = the receiver has no mouse
inline constexpr uint8_t kSum55Battery = 0x04;  // reply byte 6 level, 7 charging, 8..9 millivolts (big-endian)

// [0x08, command, 0 x 14, check]: the 17 bytes sum to 0x55 modulo 256.
Bytes sum55Frame(uint8_t command);

// Whether the report has 17 bytes or more and its first 17 sum to 0x55.
bool sum55Valid(const Bytes& report);

// Sends the frame as an output report on a collection opened read-write and
// waits up to 500 ms after the write for the input report that answers it:
// id 0x08, the same command and a valid sum; other reports are passed over.
// False on a failed write, a read failure or a report of 16 bytes or fewer
// (at once), or when the window closes. reply holds the whole report.
bool transactSum55Command(HidDevice& device, uint8_t command, Bytes& reply);

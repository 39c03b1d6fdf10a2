#pragma once
// Small helpers that drivers of many vendors share.
#include "devices/deadline.h"
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Exactly four upper-case hexadecimal digits: device keys are built from it.
std::wstring formatHex4(uint16_t value);

int32_t clampPercent(int32_t value);

// (value - lo) * 100 / (hi - lo), truncated and clamped; when lo >= hi the
// value itself, clamped.
int32_t scaleToPercent(int32_t value, int32_t lo, int32_t hi);

// y for x on a piecewise-linear curve; xs holds count (>= 1) breakpoints in
// descending order, ys the matching outputs.
int32_t interpolateCurve(int32_t x, const int32_t* xs, const int32_t* ys, int32_t count);

template <size_t N>
int32_t interpolateCurve(int32_t x, const int32_t (&xs)[N], const int32_t (&ys)[N]) {
    return interpolateCurve(x, xs, ys, static_cast<int32_t>(N));
}

// A kind guessed from words in a product name ("Other" when none matches).
DeviceKind kindFromName(const std::wstring& name);

// Whether the lower-cased name contains the (lower-case) word.
bool lowerNameContains(const std::wstring& lowerName, const wchar_t* word);

// How long an output write of a request may take before it counts as failed.
inline constexpr int32_t kRequestWriteTimeoutMs = 500;

// The exchange most vendor protocols are made of: drop stale input reports,
// write the request (padded to the output length), then listen until a report
// satisfies matches, for at most timeoutMs and never past budget. True with
// that report in reply (the leading 0 of id-less reports dropped); false when
// the write fails or nothing matching arrives in time.
bool requestReply(HidDevice& device, const Bytes& request, const std::function<bool(const Bytes&)>& matches,
                  Bytes& reply, uint32_t timeoutMs, const Deadline& budget = Deadline::never());

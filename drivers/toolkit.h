#pragma once
// Small helpers that drivers of many vendors share.
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>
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
// satisfies matches, for at most timeoutMs, whatever the device sends. True
// with that report in reply (the leading 0 of id-less reports dropped); false
// when the write fails or nothing matching arrives in time.
bool requestReply(HidDevice& device, const Bytes& request, const std::function<bool(const Bytes&)>& matches,
                  Bytes& reply, uint32_t timeoutMs);

// The plain sum of bytes[first, last) (clipped to the buffer), for the
// checksums vendor protocols put in their requests; callers keep as many low
// bits as their frame has room for.
uint32_t sumBytes(const Bytes& bytes, size_t first, size_t last);

// The XOR of bytes[first, last) (clipped to the buffer), for the check bytes
// vendor frames carry.
uint8_t xorBytes(const Bytes& bytes, size_t first, size_t last);

// How a feature-report poll takes one reply: as the answer, as not yet the
// answer (read again), or as a sign the device will not answer.
enum class PollVerdict { Take, Skip, Fail };
enum class PollResult { Taken, Exhausted, Failed };

// The other exchange vendor protocols are made of, on feature reports: set
// request, then read feature report replyId once after each wait of waitsMs
// and hand it to judge (a failed read is judged as an empty reply). Taken: the
// reply judge took is in reply. Exhausted: every read was skipped; the last
// one is in reply. Failed: the send failed or judge gave up.
PollResult pollFeatureReply(HidDevice& device, const Bytes& request, uint8_t replyId, std::span<const uint32_t> waitsMs,
                            const std::function<PollVerdict(const Bytes&)>& judge, Bytes& reply);

// One report length a selector tests, the report-id byte included: a plain
// number is a minimum (0, the default, accepts every length); exactly(n)
// wants that length and no other.
struct ReportLength {
    constexpr ReportLength(uint16_t atLeast = 0) : bytes(atLeast) {}
    uint16_t bytes;
    bool exact = false;
    constexpr bool accepts(uint16_t actual) const { return exact ? actual == bytes : actual >= bytes; }
};
constexpr ReportLength exactly(uint16_t bytes) {
    ReportLength length(bytes);
    length.exact = true;
    return length;
}

// Which collections of a device a driver talks to, declared by each model
// row. A field left at kAnyField matches every value; each report length is
// tested on its own, so naming two of them says nothing of the third.
inline constexpr int32_t kAnyField = -0x10000;
struct CollectionSelector {
    int32_t usagePage = kAnyField;
    int32_t usage = kAnyField;
    int32_t interfaceNumber = kAnyField;  // -1: a path without "&mi_"
    ReportLength inputLength{};
    ReportLength outputLength{};
    ReportLength featureLength{};
};

bool matchesCollection(const HidInterfaceInfo& info, const CollectionSelector& selector);

// The collections of vid:pid among interfaces that match, in list order.
std::vector<const HidInterfaceInfo*> findCollections(const std::vector<HidInterfaceInfo>& interfaces, uint16_t vid,
                                                     uint16_t pid, const CollectionSelector& selector);

// The little-endian 16-bit value at bytes[at], bytes[at + 1]; the caller has
// checked the length.
inline uint16_t le16At(const Bytes& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

/*
 * Builds HID++ requests, writes each on one collection of a device pair and then listens on both
 * collections until a report answers it or the deadline passes. hidppTransact does the whole
 * exchange. hidppCall packs a HID++ 2.0 function number and our software id into byte 3 and counts
 * only data replies as success. hidppGetFeatureIndex uses hidppCall on the root feature to turn a
 * feature id into the index later calls must use. Every call blocks until its exchange ends.
 */
#include "drivers/hidpp_protocol.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Only the write uses this limit; how long to wait for the answer is set by each caller.
constexpr int32_t kWriteTimeoutMs = 500;

enum class Match { Other, Reply, Error };

// Whether a report read back answers the request (byte2, byte3) sent to
// deviceIndex. Reports of other requests or other devices are Other.
Match matchReply(const Bytes& reply, uint8_t deviceIndex, uint8_t byte2, uint8_t byte3) {
    // Seven bytes guarantee indexes 0..6 exist, so the error branch may read reply[4] and
    // hidppTransact may read reply[5].
    if (reply.size() < kHidppShortLength) return Match::Other;
    if (reply[0] != kHidppShortReportId && reply[0] != kHidppLongReportId) return Match::Other;
    if (reply[1] != deviceIndex) return Match::Other;
    if (reply[2] == byte2 && reply[3] == byte3) return Match::Reply;
    // An error reply shifts the request's bytes 2 and 3 along by one: a failed request 0x05/0x1D
    // comes back as 0xFF, 0x05, 0x1D, then the error code.
    if ((reply[2] == kHidpp10Error || reply[2] == kHidpp20Error) && reply[3] == byte2 && reply[4] == byte3)
        return Match::Error;
    return Match::Other;
}

}  // namespace

HidppResult hidppTransact(HidppDevicePair& pair, uint8_t deviceIndex, uint8_t byte2, uint8_t byte3,
                          std::span<const uint8_t> params, Bytes& data, uint8_t& errorCode, bool forceShort,
                          uint32_t timeoutMs) {
    // Without the long collection every request goes short, even when forceShort is false.
    const bool useLong = pair.longOpen && !forceShort;
    if (!useLong && !pair.shortOpen) return HidppResult::Nothing;

    Bytes request(useLong ? kHidppLongLength : kHidppShortLength, 0);
    request[0] = useLong ? kHidppLongReportId : kHidppShortReportId;
    request[1] = deviceIndex;
    request[2] = byte2;
    request[3] = byte3;
    // Params fill the report after its four header bytes: in a short report only the first 3 fit,
    // in a long one 16.
    std::copy_n(params.begin(), std::min(params.size(), request.size() - 4), request.begin() + 4);
    HidDevice& target = useLong ? pair.longDevice : pair.shortDevice;
    if (!target.writeOutput(request, kWriteTimeoutMs)) return HidppResult::Nothing;

    HidppResult result = HidppResult::Nothing;
    HidDevice* const both[] = {&pair.longDevice, &pair.shortDevice};
    listenForInput(both, Deadline::after(timeoutMs), [&](HidDevice&, const Bytes& reply) {
        switch (matchReply(reply, deviceIndex, byte2, byte3)) {
        case Match::Reply:
            // The data keeps the report's padding: 3 bytes from a short reply, 16 from a long one.
            data.assign(reply.begin() + 4, reply.end());
            result = HidppResult::Reply;
            return true;
        case Match::Error:
            // The error code follows the two echoed request bytes.
            errorCode = reply[5];
            result = HidppResult::Error;
            return true;
        case Match::Other:
            break;
        }
        // Reports for other requests or devices keep the listener going until the deadline.
        return false;
    });
    return result;
}

bool hidppCall(HidppDevicePair& pair, uint8_t deviceIndex, uint8_t featureIndex, uint8_t function,
               std::span<const uint8_t> params, Bytes& data) {
    uint8_t unusedError = 0;
    // The function number sits in the high nibble: function 1 gives byte 3 0x1D.
    const uint8_t byte3 = static_cast<uint8_t>((function << 4) | kHidppSoftwareId);
    return hidppTransact(pair, deviceIndex, featureIndex, byte3, params, data, unusedError, false,
                         kHidppCallTimeoutMs) == HidppResult::Reply;
}

uint8_t hidppGetFeatureIndex(HidppDevicePair& pair, uint8_t deviceIndex, uint16_t featureId) {
    constexpr uint8_t kRootFeature = 0x00, kGetFeature = 0;
    // The feature id goes high byte first: 0x1000 is sent as 0x10, 0x00.
    const uint8_t params[] = {static_cast<uint8_t>(featureId >> 8), static_cast<uint8_t>(featureId & 0xFF)};
    Bytes data;
    // A missing reply and an empty one both give 0, the same value as a feature the device lacks.
    if (!hidppCall(pair, deviceIndex, kRootFeature, kGetFeature, params, data) || data.empty()) return 0;
    return data[0];
}

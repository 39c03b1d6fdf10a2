#pragma once
// HID++ request and reply exchange, shared by every Logitech driver.
//
// A receiver or device has two vendor collections: the short report (id 0x10,
// 7 bytes) and the long report (id 0x11, 20 bytes). A request goes out on one
// of them and the answer may come back on either, in either size, so every
// exchange reads both. Bytes 1..3 of a reply echo the request (device index,
// feature index or sub id, function and software id); that echo is how a
// reply is told apart from stale ones and from notifications.
#include "devices/hid_device.h"

#include <cstdint>
#include <span>

constexpr uint8_t kHidppShortReportId = 0x10;
constexpr uint8_t kHidppLongReportId = 0x11;
constexpr size_t kHidppShortLength = 7;
constexpr size_t kHidppLongLength = 20;

// Device index of the device at the end of the cable or Bluetooth link
// itself; 1..6 address the devices paired to a receiver.
constexpr uint8_t kHidppDirectIndex = 0xFF;

// Our software id, echoed in the low nibble of byte 3 of HID++ 2.0 replies.
constexpr uint8_t kHidppSoftwareId = 0x0D;

// HID++ 1.0 sub ids as they appear in byte 2.
constexpr uint8_t kHidppReadRegister = 0x81;
constexpr uint8_t kHidpp10Error = 0x8F;
constexpr uint8_t kHidpp20Error = 0xFF;

constexpr uint32_t kHidppCallTimeoutMs = 500;

// The short and long collections through which one physical device is
// addressed. Both close when the pair goes out of scope.
struct HidppDevicePair {
    HidDevice shortDevice;
    HidDevice longDevice;
    bool shortOpen = false;
    bool longOpen = false;
};

enum class HidppResult : int32_t {
    Nothing = -1,  // no open collection, the write failed, or no answer in time
    Error = 0,     // an error reply; its code is returned
    Reply = 1,
};

// One request and its answer. The long report is used when it is open and
// forceShort is false (HID++ 1.0 register reads need the short one); params
// beyond the report's room are cut. On Reply, data is the reply from byte 4
// to its end; on Error, errorCode is the device's error code.
HidppResult hidppTransact(HidppDevicePair& pair, uint8_t deviceIndex, uint8_t byte2, uint8_t byte3,
                          std::span<const uint8_t> params, Bytes& data, uint8_t& errorCode, bool forceShort,
                          uint32_t timeoutMs);

// A HID++ 2.0 function call: true when the device answered with data.
bool hidppCall(HidppDevicePair& pair, uint8_t deviceIndex, uint8_t featureIndex, uint8_t function,
               std::span<const uint8_t> params, Bytes& data);

// The index of a HID++ 2.0 feature on the device, through the root feature;
// 0 when the device lacks it or does not answer.
uint8_t hidppGetFeatureIndex(HidppDevicePair& pair, uint8_t deviceIndex, uint16_t featureId);

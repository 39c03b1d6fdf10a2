#pragma once
// The vendor page 0xFF13 protocol of two wireless headsets (Audeze Maxwell,
// Alienware AW920H): requests are 62-byte output reports with id 6 on a
// collection of usage page 0xFF13, usage 1, and answers come back in input
// report 7, fetched with a get-input-report request or read as they arrive.
#include "devices/hid_device.h"
#include "drivers/toolkit.h"

#include <cstdint>
#include <initializer_list>

struct VendorPageFF13Protocol {
    static constexpr uint16_t kUsagePage = 0xFF13;
    static constexpr uint16_t kUsage = 0x0001;
    static constexpr size_t kReportLength = 62;
    static constexpr uint8_t kRequestId = 0x06;
    static constexpr uint8_t kAnswerId = 0x07;

    // Report id 6, the command bytes, zeros to 62 bytes.
    static Bytes request(std::initializer_list<uint8_t> command);
};

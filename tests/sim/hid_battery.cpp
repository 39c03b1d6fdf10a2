/*
 * Adds a collection with one battery value cap and answers the matching feature or input report.
 * The report carries the raw value written little-endian at the cap's byte offset.
 */
#include "tests/sim/hid_battery.h"

SimCollection& addSimBatteryCollection(SimBus& bus, uint16_t vid, uint16_t pid, int interfaceNumber,
                                       HIDP_REPORT_TYPE type, const SimValueCap& cap, uint32_t raw,
                                       uint16_t usagePage) {
    auto& c = bus.add(simHidPath(vid, pid, interfaceNumber), vid, pid, usagePage, 0x01, 8, 0, 8);
    c.addValueCap(type, cap);
    auto answer = [cap, raw](uint8_t id, Bytes& r) {
        if (id != cap.reportId) return false;
        // The cap's bits are rounded up to whole bytes, so an 8-bit cap writes one byte. at()
        // throws if the cap reaches past the report buffer.
        for (size_t i = 0; i < (cap.bitSize + 7u) / 8u; ++i)
            r.at(cap.byteOffset + i) = uint8_t(raw >> (8 * i));
        return true;
    };
    (type == HidP_Feature ? c.onGetFeature : c.onGetInputReport) = answer;
    return c;
}

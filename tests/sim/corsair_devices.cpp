/*
 * Builds a Corsair receiver as a mouse collection plus a vendor collection, and answers each write
 * to the vendor one by queueing a reply after replyDelayMs. The legacy headset answers its one
 * status request the same way after 10 ms. Replies depend only on the slot map and flags the test
 * sets.
 */
#include "tests/sim/corsair_devices.h"

SimCorsairReceiver::SimCorsairReceiver(SimBus& bus, uint16_t pid, const std::wstring& product, Layout layout,
                                       uint16_t reportLength, uint16_t usagePage, int instance)
    : layout(layout) {
    mouse = &bus.add(simHidPath(0x1B1C, pid, 0, 0, instance), 0x1B1C, pid, 0x01, 0x02, 8, 0, 0);
    mouse->product = product;
    vendor = &bus.add(simHidPath(0x1B1C, pid, 1, 0, instance), 0x1B1C, pid, usagePage, 0x01, reportLength,
                      reportLength, 0);
    vendor->product = product;
    vendor->onWrite = [this](const Bytes& request) { receive(request); };
}

void SimCorsairReceiver::receive(const Bytes& r) {
    // Too short for either layout: ignored and not logged.
    if (r.size() < 5) return;
    // Layout A: 02 slot 02 property (64-byte output) or 00 02 slot 02 property
    // (65-byte output); layout B: 00 slot 02 property. No slot is 2.
    const bool a64 = vendor->caps.OutputReportByteLength == 64 && r[0] == 0x02 && r[2] == 0x02;
    const bool a65 = r[0] == 0x00 && r[1] == 0x02 && r[3] == 0x02;
    const bool b = r[0] == 0x00 && r[1] != 0x02 && r[2] == 0x02;
    // Example in layout A with 65-byte output: 00 02 09 02 0F asks slot 9 for property 15. A
    // request in the other layout gets no answer.
    if (layout == Layout::A ? !(a64 || a65) : !b) return;
    const uint8_t number = a64 ? r[1] : a65 ? r[2] : r[1];
    const uint8_t property = a64 ? r[3] : a65 ? r[4] : r[3];
    // Logged before the silent check, so a silent slot's requests still appear in asked.
    asked.emplace_back(number, property);

    uint8_t status = 0;
    uint32_t value = 0;
    auto it = slots.find(number);
    if (it != slots.end() && it->second.silent) return;
    // An unknown slot, a failing slot or a missing property answers status 0x05 with value 0.
    if (it == slots.end() || it->second.fails) {
        status = 0x05;
    } else if (auto p = it->second.properties.find(property); p == it->second.properties.end()) {
        status = 0x05;
    } else if (property == 15 && it->second.zeroLevelReads > 0) {
        --it->second.zeroLevelReads;
    } else {
        value = p->second;
    }
    const uint8_t marker = number == 8 ? 0 : 1;
    Bytes reply = {0x00};  // the id-less report's leading 0, which the reader drops
    if (layout == Layout::A) reply.push_back(0x01);
    // The value goes out little-endian: 855 tenths, 0x357, gives 57 03 00 00.
    for (uint8_t byte : {marker, uint8_t{0x02}, status, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                         uint8_t(value >> 24)})
        reply.push_back(byte);
    vendor->queueInput(reply, replyDelayMs);
}

SimCorsairLegacyHeadset::SimCorsairLegacyHeadset(SimBus& bus, uint16_t pid, const std::wstring& product) {
    vendor = &bus.add(simHidPath(0x1B1C, pid, 3, 0), 0x1B1C, pid, 0xFFC5, 0x01, 64, 64, 0);
    vendor->product = product;
    vendor->onWrite = [this](const Bytes& r) {
        // Any other request is ignored; the reply carries levelByte and state as set.
        if (silent || r.size() < 2 || r[0] != 0xC9 || r[1] != 0x64) return;
        vendor->queueInput(Bytes{0x64, 0x00, levelByte, 0x00, state}, 10);
    };
}

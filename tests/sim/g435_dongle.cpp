/*
 * Emulates a G435 dongle that checks every framed packet before acting. A write must be 65 bytes
 * with report id 0, and then its length byte and CRC are verified. Valid packets are acknowledged
 * after 3 ms; the battery query also gets a voltage reply after voltageDelayMs while the headset
 * is on.
 */
#include "tests/sim/g435_dongle.h"

namespace {

// CRC-16/XMODEM, written here from the device's side so the driver's own
// routine is checked against an independent one.
uint16_t deviceCrc(const Bytes& packet) {
    uint16_t crc = 0;
    for (size_t i = 0; i < packet.size(); ++i) {
        // Bytes 2 and 3 hold the CRC itself, so they count as zero when it is computed.
        const uint8_t byte = (i == 2 || i == 3) ? 0 : packet[i];
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : crc << 1;
    }
    return crc;
}

}  // namespace

SimG435Dongle::SimG435Dongle(SimBus& bus, int interfaceNumber)
    : collection(bus.add(simHidPath(0x046D, 0x0ADF, interfaceNumber), 0x046D, 0x0ADF, 0xFF00, 0x0001, 65, 65, 20)) {
    collection.product = L"G435 Wireless Gaming Headset";
    collection.onWrite = [this](const Bytes& written) {
        if (written.size() != 65 || written[0] != 0) {
            ++rejected;
            return;
        }
        const Bytes packet(written.begin() + 1, written.end());
        // The CRC is stored little-endian in bytes 2-3; a length above 60 or a mismatch is counted
        // in rejected and gets no acknowledgement.
        if (packet[1] > 60 || deviceCrc(packet) != (packet[2] | packet[3] << 8)) {
            ++rejected;
            return;
        }
        // Every packet is acknowledged with its command echoed.
        collection.queueInput({0x00, packet[0], 0x00}, 3);
        const bool batteryQuery = packet[0] == 0x80 && packet[1] == 7 && packet[4] == 'P' && packet[5] == 'A' &&
                                  packet[6] == 0x06 && packet[8] == 0x01 && packet[9] == 0x00 && packet[10] == 0x31;
        if (!batteryQuery || !headsetOn) return;
        ++voltageReplies;
        Bytes reply{0x00, 0x80, 0x11, 0x22, 0x00, 0x07, 0x00, 0x06, 0x12, 0x00};
        // The voltage follows the fixed header little-endian, so 3900 mV ends the reply with 3C
        // 0F.
        reply.push_back(static_cast<uint8_t>(millivolts & 0xFF));
        reply.push_back(static_cast<uint8_t>(millivolts >> 8));
        collection.queueInput(reply, voltageDelayMs);
    };
}

/*
 * Builds the device side of 8BitDo receivers and game pads on the simulated bus. The vendor
 * collection registers a write handler that checks each request and queues a 64-byte input reply a
 * few milliseconds later. The game pad instead streams report 0x01 on a fixed period and begins
 * reporting its battery byte once feature report 6 has been read. Both objects capture `this` in
 * the collection's callbacks, so they must live as long as the bus may call them.
 */
#include "tests/sim/eightbitdo_responder.h"

#include "tests/sim/hidpp_responder.h"

namespace {

constexpr uint16_t k8BitDo = 0x2DC8;

}  // namespace

SimEightBitDoVendor::SimEightBitDoVendor(SimBus& bus, uint16_t pid, uint16_t usagePage, int instance,
                                         int collectionNumber)
    : collection(bus.add(simHidPath(k8BitDo, pid, 2, collectionNumber, instance), k8BitDo, pid, usagePage, 0x0001, 64,
                         64, 0)) {
    collection.product = L"8BitDo Receiver";
    collection.onWrite = [this](const Bytes& request) { answer(request); };
}

void SimEightBitDoVendor::answer(const Bytes& request) {
    // Only requests of the form 81 04 <command> 01 are answered; anything shorter or different
    // gets no reply at all.
    if (request.size() < 4 || request[0] != 0x81 || request[1] != 0x04 || request[3] != 0x01) return;
    const uint8_t command = request[2];
    Bytes reply(64, 0);
    // Reply header: 02 04, the command echoed in byte 4 and 01 in byte 5; the payload bytes stay
    // zero unless the case below fills them.
    reply[0] = 0x02, reply[1] = 0x04, reply[4] = command, reply[5] = 0x01;
    switch (command) {
        case 0x20:
            if (!answersStatus) return;
            // Status byte 18 is 0 only when no controller is behind the receiver; CableNoLevel
            // still reports 1.
            reply[18] = behind == Behind::ControllerOff ? 0 : 1;
            break;
        case 0x21:
            if (!answersBattery) return;
            // Only a connected controller reports batteryByte; with ControllerOff or CableNoLevel
            // byte 18 is 0, so the default 0x50 reads as level 80 only in the ControllerOn case.
            reply[18] = behind == Behind::ControllerOn ? batteryByte : 0;
            break;
        case 0x00:
            if (!answersDevice) return;
            // runningAs goes out little-endian in bytes 22-23: 0x6013 becomes 13 60.
            reply[22] = static_cast<uint8_t>(runningAs), reply[23] = static_cast<uint8_t>(runningAs >> 8);
            break;
        default: return;
    }
    collection.queueInput(reply, kReplyDelayMs);
}

SimEightBitDoGamePad::SimEightBitDoGamePad(SimBus& bus, uint16_t pid, bool bluetooth, bool needsFeature6,
                                           uint16_t inputLength, int instance, uint64_t firstReportMs)
    : batteryReported(!needsFeature6),
      collection(bus.add(bluetooth ? simBluetoothHidPath(0x1124, k8BitDo, pid, 0, instance)
                                   : simHidPath(k8BitDo, pid, 0, 0, instance),
                         k8BitDo, pid, 0x0001, 0x0005, inputLength, 0, needsFeature6 ? 64 : 0)) {
    collection.product = L"8BitDo Pro 2";
    // Any feature read succeeds; only a read of report 6 turns the battery on for later reports.
    collection.onGetFeature = [this](uint8_t id, Bytes&) {
        if (id == 6) batteryReported = true;
        return true;
    };
    collection.streamInputForever(
        [this] {
            Bytes r(40, 0);
            r[0] = 0x01;
            // batteryReported starts true on models without feature 6, so those stream batteryByte
            // from the first report.
            r[14] = batteryReported ? batteryByte : 0xFF;  // 127 %: not a level
            return r;
        },
        firstReportMs, kPeriodMs);
}

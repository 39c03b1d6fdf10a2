/*
 * Simulates the receiver's serial side. The constructor registers a port on the bus under a USB
 * instance id built from the pid and serial, and sends every host write into received. received
 * buffers bytes until whole 64-byte frames are in, then answers each frame according to the public
 * switches the test sets.
 */
#include "tests/sim/atk_serial_receiver.h"

#include <cwchar>

namespace {

constexpr size_t kFrame = 64;

Bytes frame(uint8_t command, uint8_t value) {
    Bytes f(kFrame, 0);
    f[0] = 0x02;
    f[2] = command;
    f[4] = value;
    return f;
}

}  // namespace

SimAtkSerialReceiver::SimAtkSerialReceiver(SimBus& bus, uint16_t pid, const std::wstring& portName,
                                           const std::wstring& serial)
    : port([&]() -> SimSerialPort& {
          wchar_t id[96];
          // %04X pads the pid to four upper-case hex digits, so pid 0x5C2E gives PID_5C2E.
          swprintf(id, 96, L"USB\\VID_373B&PID_%04X\\%ls", pid, serial.c_str());
          return addSimSerialPort(bus, id, portName);
      }()) {
    port.onWrite = [this](const Bytes& bytes) { received(bytes); };
}

void SimAtkSerialReceiver::received(const Bytes& bytes) {
    // Writes may arrive in pieces of any size. Bytes stay in pending_ across calls, so a frame
    // split over two writes is handled once it is complete, and bytes left over wait for the next
    // write.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    while (pending_.size() >= kFrame) {
        const Bytes request(pending_.begin(), pending_.begin() + kFrame);
        pending_.erase(pending_.begin(), pending_.begin() + kFrame);
        // A frame without the 02 00 header is dropped whole and never enters commands, but the
        // buffer still moves on by exactly 64 bytes.
        if (request[0] != 0x02 || request[1] != 0x00) continue;
        const uint8_t command = request[2];
        commands.push_back(command);
        // Only commands 0x03 and 0x04 can be answered; any other command is recorded in commands
        // but gets no reply.
        if (silent || (command == 0x03 && !answersBattery) || (command != 0x03 && command != 0x04)) continue;
        // A frame of the other command, as a receiver sends it unasked.
        if (strayFrameFirst) port.send(frame(command == 0x03 ? 0x04 : 0x03, 0x01));
        const Bytes answer = frame(command, command == 0x04 ? uint8_t{linked} : battery);
        // A splitAt of 0, or of 64 and above, sends the answer in one piece; splitAt 10 sends
        // bytes 0-9 and then bytes 10-63.
        if (splitAt > 0 && splitAt < kFrame) {
            port.send(Bytes(answer.begin(), answer.begin() + splitAt));
            port.send(Bytes(answer.begin() + splitAt, answer.end()));
        } else {
            port.send(answer);
        }
    }
}

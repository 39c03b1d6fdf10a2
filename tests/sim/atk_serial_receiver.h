#pragma once
// An ATK N9 Pro or N9 Ultra receiver (or cable) from its side: a serial port
// that answers each 64-byte frame 02 00 cmd with a 64-byte frame 02 00 cmd 00
// value: 0x04 the link state (1: the mouse is on), 0x03 the battery byte
// (bits 0-6 the level, bit 7 charging). It can send an unrelated frame ahead
// of an answer, split an answer over two reads, or stay silent.
#include "tests/sim/sim_serial.h"

#include <cstdint>
#include <string>

class SimAtkSerialReceiver {
public:
    // A port listed as USB\VID_373B&PID_<pid>\<serial> with that "PortName".
    SimAtkSerialReceiver(SimBus& bus, uint16_t pid, const std::wstring& portName,
                         const std::wstring& serial = L"7&2F3A&0&1");
    SimAtkSerialReceiver(const SimAtkSerialReceiver&) = delete;
    SimAtkSerialReceiver& operator=(const SimAtkSerialReceiver&) = delete;

    bool linked = true;
    uint8_t battery = 80;   // the raw battery byte
    bool silent = false;    // reads the frames, answers none
    bool answersBattery = true;
    bool strayFrameFirst = false;  // an unrelated 64-byte frame ahead of every answer
    size_t splitAt = 0;     // > 0: every answer comes in two reads, cut here

    // The commands of the complete frames received, in order.
    std::vector<uint8_t> commands;

    SimSerialPort& port;

private:
    void received(const Bytes& bytes);
    Bytes pending_;
};

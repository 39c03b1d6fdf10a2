#pragma once
// Serial ports on the simulated bus: a Ports-class device node with its
// instance id and "PortName", and a byte stream behind "\\.\<PortName>".
//
// Without a port added, the bus is a machine without serial ports: the Ports
// class lists nothing and no COM name opens, so no test and no benchmark ever
// reaches a real port.
//
// The hardware key SetupDiOpenDevRegKey hands out is a volatile key of the
// real registry (under HKEY_CURRENT_USER\Software\ZorvaneTests) holding the
// port's "PortName"; it is deleted with the bus.
//
// Reads are synchronous, as a serial port opened without FILE_FLAG_OVERLAPPED
// is: a read with nothing to deliver returns TRUE with 0 bytes after the
// port's read time-out, which it costs on the virtual clock. A port handle left
// open at the end fails the test like a HID handle.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SimSerialPort {
    std::wstring portName;  // "COM7": opened as \\.\COM7
    SimDeviceNode* node = nullptr;

    // The "PortName" value as the hardware key holds it.
    DWORD portNameType = REG_SZ;
    Bytes portNameData;
    void setPortNameValue(const std::wstring& text, DWORD type = REG_SZ);

    // Failure modes.
    bool openFails = false;
    bool getStateFails = false;
    bool setStateFails = false;
    bool setTimeoutsFails = false;
    bool readFails = false;
    DWORD writeLimit = ~DWORD{0};  // a write takes at most this many bytes
    // How long the device holds the line before it takes a write's bytes; the
    // write returns by the port's write time-out at the latest.
    uint64_t writeDelayMs = 0;

    // The port's settings: the DCB starts as settings no ATK receiver speaks
    // (115200 7E2 with flow control), and every SetCommState / SetCommTimeouts
    // replaces what it sets.
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    std::vector<DWORD> purges;  // PurgeComm flags, in order
    int setStateCalls = 0;
    int setTimeoutsCalls = 0;

    // Device side: bytes waiting for the host, one chunk per ReadFile (a read
    // takes at most its buffer's length of a chunk and leaves the rest).
    std::deque<Bytes> incoming;
    void send(const Bytes& bytes) { incoming.push_back(bytes); }
    // Everything the host wrote, one entry per WriteFile, and the device's
    // handler for it (it may send an answer).
    std::vector<Bytes> written;
    std::function<void(const Bytes& bytes)> onWrite;

    int opens = 0;
    int closes = 0;
    int openHandles() const { return opens - closes; }
};

// A port on the bus, listed in the Ports class under instanceId.
SimSerialPort& addSimSerialPort(SimBus& bus, const std::wstring& instanceId, const std::wstring& portName);

// Serial ports on the simulated bus: the Ports class nodes, their hardware
// keys, and the comm-port and byte-stream calls on "\\.\COMn" handles. Calls
// on any other path or handle go on to the HID side of the bus.
#include "tests/sim/sim_serial.h"
#include "tests/sim/sim_internal.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The Ports device class, {4D36E978-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// Virtual milliseconds that each ReadFile and WriteFile on a port adds to the bus clock, on top of
// any time-out or write delay.
constexpr uint64_t kIoCostMs = 1;

// One bus's serial state. The deque keeps each port at a fixed address as more are added, so the
// handle map and addSimSerialPort's references stay valid.
struct BusPorts {
    std::deque<SimSerialPort> ports;
    std::map<HANDLE, SimSerialPort*> handles;
    std::vector<std::wstring> keys;  // hardware keys made, below HKEY_CURRENT_USER
};

// Keyed by bus, so ports added to one bus never show on another. busPorts indexes with the current
// bus and creates an empty entry on first use, and endSimSerialPorts erases it.
std::map<const SimBus*, BusPorts>& allPorts() {
    static std::map<const SimBus*, BusPorts> ports;
    return ports;
}

BusPorts& busPorts() { return allPorts()[SimBus::current()]; }

// The HID side's entry points, which calls that are not the ports' go on to.
decltype(&::CreateFileW) hidCreateFile;
decltype(&::ReadFile) hidReadFile;
decltype(&::WriteFile) hidWriteFile;
decltype(&::CloseHandle) hidCloseHandle;

// Null for any handle this file did not open, which is how each entry point tells port handles
// from HID ones.
SimSerialPort* portOf(HANDLE h) {
    auto& handles = busPorts().handles;
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : it->second;
}

HANDLE WINAPI simCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                            DWORD flags, HANDLE templateFile) {
    const std::wstring wanted = sim_internal::lower(path ? path : L"");
    const std::wstring prefix = L"\\\\.\\";
    if (wanted.rfind(prefix, 0) != 0)
        return hidCreateFile(path, access, share, security, creation, flags, templateFile);
    for (auto& port : busPorts().ports) {
        if (sim_internal::lower(prefix + port.portName) != wanted) continue;
        // A second open while a handle is still out is refused with access denied; openFails makes
        // the port look absent instead.
        if (port.openFails || port.openHandles() > 0) {
            // A port opens for one handle at a time.
            SetLastError(port.openFails ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (flags & FILE_FLAG_OVERLAPPED) sim_internal::bus().problem("overlapped serial port: reads are synchronous here");
        // A real event object stands in for the port handle: it is unique among live handles, and
        // simCloseHandle releases it with the global CloseHandle.
        HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        busPorts().handles[h] = &port;
        port.opens++;
        sim_internal::bus().stats.opens++;
        return h;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL WINAPI simCloseHandle(HANDLE h) {
    SimSerialPort* port = portOf(h);
    if (!port) return hidCloseHandle(h);
    busPorts().handles.erase(h);
    port->closes++;
    sim_internal::bus().stats.closes++;
    return CloseHandle(h);
}

// What one read waits for when nothing comes: the total time-out (the
// interval time-out only runs between bytes).
uint64_t silentReadMs(const SimSerialPort& port, DWORD length) {
    const COMMTIMEOUTS& t = port.timeouts;
    // An interval of MAXDWORD with both totals zero means return at once; otherwise the total
    // time-out applies, e.g. multiplier 10, constant 50 and an 8-byte read wait 130 ms.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
        return 0;
    return uint64_t{t.ReadTotalTimeoutMultiplier} * length + t.ReadTotalTimeoutConstant;
}

BOOL WINAPI simReadFile(HANDLE h, LPVOID buffer, DWORD length, LPDWORD read, LPOVERLAPPED ov) {
    SimSerialPort* port = portOf(h);
    if (!port) return hidReadFile(h, buffer, length, read, ov);
    if (read) *read = 0;
    sim_internal::bus().advance(kIoCostMs);
    if (port->readFails) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (port->incoming.empty()) {
        const uint64_t wait = silentReadMs(*port, length);
        // All-zero time-outs would block a real port until bytes came, so this is reported and the
        // read fails rather than hanging the test.
        if (wait == 0 && port->timeouts.ReadIntervalTimeout != MAXDWORD) {
            sim_internal::bus().problem("a serial read without time-outs waits until bytes come");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        sim_internal::bus().advance(wait);
        return TRUE;
    }
    // A read takes from the front chunk only: a 10-byte chunk read with length 4 gives 4 bytes and
    // leaves 6 for the next read, never joined to the following chunk.
    Bytes& chunk = port->incoming.front();
    const size_t n = std::min<size_t>(chunk.size(), length);
    std::copy_n(chunk.begin(), n, static_cast<uint8_t*>(buffer));
    chunk.erase(chunk.begin(), chunk.begin() + n);
    if (chunk.empty()) port->incoming.pop_front();
    if (read) *read = static_cast<DWORD>(n);
    sim_internal::bus().stats.reports++;
    return TRUE;
}

BOOL WINAPI simWriteFile(HANDLE h, LPCVOID buffer, DWORD length, LPDWORD written, LPOVERLAPPED ov) {
    SimSerialPort* port = portOf(h);
    if (!port) return hidWriteFile(h, buffer, length, written, ov);
    const DWORD taken = std::min(length, port->writeLimit);
    auto* bytes = static_cast<const uint8_t*>(buffer);
    port->written.emplace_back(bytes, bytes + taken);
    if (written) *written = taken;
    const COMMTIMEOUTS& t = port->timeouts;
    // The time-out uses the full requested length: multiplier 2, constant 100 and 10 bytes give
    // 120 ms, so a 500 ms writeDelayMs costs 121 ms; with no write time-out the whole delay is
    // paid.
    const uint64_t timeoutMs = uint64_t{t.WriteTotalTimeoutMultiplier} * length + t.WriteTotalTimeoutConstant;
    sim_internal::bus().advance(kIoCostMs + (timeoutMs ? std::min(port->writeDelayMs, timeoutMs) : port->writeDelayMs));
    sim_internal::bus().stats.reports++;
    // The handler runs after the write is recorded and the clock has moved, so an answer it sends
    // is waiting for the next read.
    if (port->onWrite) port->onWrite(port->written.back());
    return TRUE;
}

// The port behind h for a comm call that gets a structure, or null with the
// error set: not a port, no structure, or a port made to refuse the call.
SimSerialPort* commPort(HANDLE h, const void* argument, bool SimSerialPort::*refuses) {
    SimSerialPort* port = portOf(h);
    // Not a port gives ERROR_INVALID_HANDLE; a port with no structure, or with the chosen refusal
    // flag set, gives ERROR_GEN_FAILURE.
    if (!port || !argument || port->*refuses) {
        SetLastError(port ? ERROR_GEN_FAILURE : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return port;
}

BOOL WINAPI simGetCommState(HANDLE h, LPDCB dcb) {
    SimSerialPort* port = commPort(h, dcb, &SimSerialPort::getStateFails);
    if (port) *dcb = port->dcb;
    return port != nullptr;
}

// SetCommState and SetCommTimeouts: the port keeps what it was given.
template <typename T>
BOOL keep(HANDLE h, const T* value, bool SimSerialPort::*refuses, T SimSerialPort::*field, int SimSerialPort::*calls) {
    // The call counter moves only when the value was stored, so refused or malformed calls are not
    // counted.
    SimSerialPort* port = commPort(h, value, refuses);
    if (!port) return FALSE;
    port->*field = *value;
    (port->*calls)++;
    return TRUE;
}

BOOL WINAPI simSetCommState(HANDLE h, LPDCB dcb) {
    return keep(h, dcb, &SimSerialPort::setStateFails, &SimSerialPort::dcb, &SimSerialPort::setStateCalls);
}

BOOL WINAPI simSetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
    return keep(h, timeouts, &SimSerialPort::setTimeoutsFails, &SimSerialPort::timeouts,
                &SimSerialPort::setTimeoutsCalls);
}

BOOL WINAPI simPurgeComm(HANDLE h, DWORD flags) {
    SimSerialPort* port = portOf(h);
    if (!port) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    port->purges.push_back(flags);
    // Every flag set is recorded, but only PURGE_RXCLEAR changes the simulation, dropping all
    // queued incoming chunks.
    if (flags & PURGE_RXCLEAR) port->incoming.clear();
    return TRUE;
}

HKEY WINAPI simOpenDevRegKey(HDEVINFO set, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD keyType,
                             REGSAM access) {
    // A set the bus never made, or device data nodeOf cannot match, leaves node null and the call
    // fails as file-not-found.
    SimDeviceNode* node = sim_internal::bus().sets_.count(set) ? sim_internal::bus().nodeOf(data) : nullptr;
    SimSerialPort* port = nullptr;
    for (auto& p : busPorts().ports)
        if (node && p.node == node) port = &p;
    // Only the global hardware key holds "PortName".
    if (!port || scope != DICS_FLAG_GLOBAL || profile != 0 || keyType != DIREG_DEV) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    wchar_t name[96];
    // The process id and the port's address make the name distinct per port and per test process
    // running side by side.
    swprintf(name, 96, L"Software\\ZorvaneTests\\serial-%lu-%p", GetCurrentProcessId(), static_cast<void*>(port));
    HKEY key = nullptr;
    // A volatile key is kept only in memory and does not outlast the system session.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    RegSetValueExW(key, L"PortName", 0, port->portNameType, port->portNameData.data(),
                   static_cast<DWORD>(port->portNameData.size()));
    RegCloseKey(key);
    auto& keys = busPorts().keys;
    if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
    // Written with full access, then reopened with the caller's access, so the handle returned has
    // only the rights asked for; a key reopened for the same port is listed once.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, access, &key) != ERROR_SUCCESS)
        return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    return key;
}

}  // namespace

namespace sim_internal {

void installSimSerialPorts(Win32Api& api) {
    // The entries in force are saved before they are replaced, so this must run after the HID side
    // installs its own; non-port calls then chain to them.
    hidCreateFile = api.CreateFileW;
    hidReadFile = api.ReadFile;
    hidWriteFile = api.WriteFile;
    hidCloseHandle = api.CloseHandle;
    api.CreateFileW = simCreateFile;
    api.ReadFile = simReadFile;
    api.WriteFile = simWriteFile;
    api.CloseHandle = simCloseHandle;
    api.GetCommState = simGetCommState;
    api.SetCommState = simSetCommState;
    api.SetCommTimeouts = simSetCommTimeouts;
    api.PurgeComm = simPurgeComm;
    api.SetupDiOpenDevRegKey = simOpenDevRegKey;
}

void endSimSerialPorts(SimBus& bus) {
    auto it = allPorts().find(&bus);
    if (it == allPorts().end()) return;
    // Each leaked handle is reported and closed, then the registry keys are deleted and the bus's
    // entry is dropped, so the next bus starts with no ports.
    for (auto& [h, port] : it->second.handles) {
        bus.problem("serial port " + std::string(port->portName.begin(), port->portName.end()) +
                    " was never closed");
        CloseHandle(h);
    }
    for (const auto& key : it->second.keys) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    allPorts().erase(it);
}

}  // namespace sim_internal

void SimSerialPort::setPortNameValue(const std::wstring& text, DWORD type) {
    portNameType = type;
    auto* first = reinterpret_cast<const uint8_t*>(text.c_str());
    // UTF-16 text with its NUL, e.g. 10 bytes for "COM7". The type lets a test store the name
    // under another registry type.
    portNameData.assign(first, first + (text.size() + 1) * sizeof(wchar_t));
}

SimSerialPort& addSimSerialPort(SimBus& bus, const std::wstring& instanceId, const std::wstring& portName) {
    // This creates the bus's entry if needed. The port's node is listed under the Ports class, so
    // enumerating that class, or its instance id's enumerator, finds it.
    SimSerialPort& port = allPorts()[&bus].ports.emplace_back();
    port.portName = portName;
    port.setPortNameValue(portName);
    port.node = &bus.addNode(instanceId, kPortsClass);
    // A port as its driver leaves it: not what the receivers speak.
    port.dcb.DCBlength = sizeof(DCB);
    port.dcb.BaudRate = CBR_115200;
    port.dcb.ByteSize = 7;
    port.dcb.Parity = EVENPARITY;
    port.dcb.StopBits = TWOSTOPBITS;
    port.dcb.fOutxCtsFlow = TRUE;
    port.dcb.fOutxDsrFlow = TRUE;
    port.dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    port.dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    port.dcb.fOutX = TRUE;
    port.dcb.fInX = TRUE;
    port.dcb.fErrorChar = TRUE;
    port.dcb.XonChar = 0x11;
    port.dcb.XoffChar = 0x13;
    port.dcb.ErrorChar = '?';
    return port;
}

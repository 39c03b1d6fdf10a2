// ATK N9 Pro and N9 Ultra (VID 0x373B), on their 2.4 GHz receiver or their
// cable. They answer on a virtual serial port, not over HID: the port is found
// through the Ports device class and its "PortName", set to 9600 8N1, and asked
// in fixed 64-byte frames for the link state (0x04), then the battery (0x03).
// Replies are cut from the byte stream in 64-byte frames counted from the first
// byte after the purge; a frame that is not the answer is dropped whole.
#include "devices/device_properties.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kAtkVid = 0x373B;

struct AtkSerialModelRow {
    uint16_t pid;
    const wchar_t* name;
    bool isCable;
};

constexpr AtkSerialModelRow AtkSerialModelTable[] = {
    {0x11CB, L"ATK N9 Pro", false},    // N9 Pro receiver
    {0x11CA, L"ATK N9 Pro", true},     // N9 Pro cable
    {0x1204, L"ATK N9 Ultra", false},  // N9 Ultra receiver
    {0x1203, L"ATK N9 Ultra", true},   // N9 Ultra cable
};

// The Ports device class, {4D36E978-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

constexpr DWORD kInstanceIdChars = 512;
constexpr DWORD kPortNameBytes = 64;
constexpr DWORD kPortNameLimit = 62;  // leaves the NUL of a name that fills it

constexpr size_t kFrameLength = 64;
constexpr DWORD kReadChunk = 128;
constexpr uint32_t kExchangeMs = 800;
constexpr uint8_t kCommandLink = 0x04, kCommandBattery = 0x03;
constexpr size_t kValueByte = 4;  // of the reply frame; payload index 1

struct FoundPort {
    std::wstring portName;
    const AtkSerialModelRow* row;
};

// The last row whose "VID_373B&PID_xxxx" the upper-cased instance id holds.
const AtkSerialModelRow* rowForInstance(const std::wstring& upperInstanceId) {
    const AtkSerialModelRow* found = nullptr;
    for (const auto& row : AtkSerialModelTable)
        if (upperInstanceId.find(L"VID_373B&PID_" + formatHex4(row.pid)) != std::wstring::npos) found = &row;
    return found;
}

// The port name is written into a device path: a name that could step out of
// the device namespace is not a port.
bool plausiblePortName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos;
}

bool readPortName(HDEVINFO set, SP_DEVINFO_DATA& device, std::wstring& portName) {
    RegistryKey key(win32().SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ));
    if (!key.valid()) return false;
    wchar_t buffer[kPortNameBytes / sizeof(wchar_t)] = {};
    DWORD type = 0, size = kPortNameLimit;
    if (RegQueryValueExW(key.get(), L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    portName = buffer;
    return plausiblePortName(portName);
}

std::vector<FoundPort> findAtkPorts() {
    std::vector<FoundPort> found;
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!set.valid()) return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; win32().SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        wchar_t instanceId[kInstanceIdChars] = {};
        if (!win32().SetupDiGetDeviceInstanceIdW(set.get(), &device, instanceId, kInstanceIdChars, nullptr)) continue;
        const AtkSerialModelRow* row = rowForInstance(toUpperCopy(instanceId));
        std::wstring portName;
        if (row && readPortName(set.get(), device, portName)) found.push_back({portName, row});
    }
    return found;
}

bool configurePort(HANDLE port) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    // The other fields keep the port's own values, so they must be read first.
    if (!win32().GetCommState(port, &dcb)) return false;
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    if (!win32().SetCommState(port, &dcb)) return false;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 50;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 300;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 300;
    if (!win32().SetCommTimeouts(port, &timeouts)) return false;
    win32().PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    return true;
}

// Writes the command's frame and reads until the frame answering it comes;
// payload gets its bytes 3-63.
bool atkSerialTransact(HANDLE port, uint8_t command, Bytes& payload) {
    Bytes request(kFrameLength, 0);
    request[0] = 0x02;
    request[2] = command;
    DWORD written = 0;
    if (!win32().WriteFile(port, request.data(), static_cast<DWORD>(request.size()), &written, nullptr) ||
        written != kFrameLength)
        return false;
    const Deadline deadline = Deadline::after(kExchangeMs);
    Bytes stream;
    for (;;) {
        while (stream.size() >= kFrameLength) {
            if (stream[1] == 0x00 && stream[2] == command) {
                payload.assign(stream.begin() + 3, stream.begin() + kFrameLength);
                return true;
            }
            stream.erase(stream.begin(), stream.begin() + kFrameLength);
        }
        if (deadline.passed()) return false;
        // Returns within the port's read time-outs, with whatever came.
        uint8_t chunk[kReadChunk];
        DWORD read = 0;
        if (!win32().ReadFile(port, chunk, kReadChunk, &read, nullptr)) return false;
        stream.insert(stream.end(), chunk, chunk + std::min<DWORD>(read, kReadChunk));
    }
}

// Frame byte 4 of a battery reply: the level in bits 0-6, charging in bit 7.
void decodeAtkSerialBattery(uint8_t value, DeviceReading& reading) {
    reading.percent = clampPercent(value & 0x7F);
    reading.charging = (value & 0x80) != 0;
}

constexpr size_t payloadIndex(size_t frameByte) { return frameByte - 3; }

}  // namespace

void ScanContext::scanAtkSerialMice() {
    for (const FoundPort& found : findAtkPorts()) {
        const AtkSerialModelRow& row = *found.row;
        if (isClaimed(kAtkVid, row.pid)) continue;
        const std::wstring path = L"\\\\.\\" + found.portName;
        UniqueHandle port(
            win32().CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!port.valid() || !configurePort(port.get())) continue;
        Bytes payload;
        if (!atkSerialTransact(port.get(), kCommandLink, payload)) continue;

        DeviceReading r;
        r.key = L"atk-serial:" + formatHex4(row.pid);
        r.name = row.name;
        r.connection = row.isCable ? L"USB cable" : L"2.4 GHz receiver";
        r.kind = DeviceKind::Headset;  // grouped with the headsets, not the mice
        r.connected = payload[payloadIndex(kValueByte)] == 1;
        r.vid = kAtkVid;
        if (r.connected && atkSerialTransact(port.get(), kCommandBattery, payload))
            decodeAtkSerialBattery(payload[payloadIndex(kValueByte)], r);
        addReading(r, kAtkVid, row.pid);
    }
}

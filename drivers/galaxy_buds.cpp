// Samsung Galaxy Buds: connected Bluetooth devices whose name says "buds",
// read over an RFCOMM channel. The earbuds send status frames unprompted once
// a channel opens; three services are tried in order (the first-generation
// Buds answer only on the third, in their own framing). A refused, timed-out
// or silent service moves on to the next: earbuds may open a channel they
// never speak on. Each service has its own connect and listening window, so
// earbuds that answer on none cost about 21 seconds.
#include "drivers/galaxy_buds.h"

#include "devices/bluetooth_properties.h"
#include "devices/device_nodes.h"
#include "devices/deadline.h"
#include "devices/device_properties.h"
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "drivers/papi_framing.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <span>
#include <vector>

namespace {

// address is addressText parsed as hexadecimal and is never zero; name is the friendly name as
// read, before any cleaning.
struct GalaxyBudsCandidate {
    std::wstring name;
    std::wstring addressText;  // as the instance id writes it
    uint64_t address = 0;
};

struct RfcommService {
    GUID serviceClassId;
    BudsFrameFormat format;
};
constexpr RfcommService kServices[] = {
    {{0x2E73A4AD, 0x332D, 0x41FC, {0x90, 0xE2, 0x16, 0xBE, 0xF0, 0x65, 0x23, 0xF2}}, BudsFrameFormat::Current},
    {{0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}}, BudsFrameFormat::Current},
    // Not the Bluetooth base UUID: the first-generation Buds' own service.
    {{0x00001102, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFD}}, BudsFrameFormat::FirstGeneration},
};

constexpr std::wstring_view kDeviceNodePrefix = L"BTHENUM\\DEV_";
constexpr size_t kAddressDigits = 12;
constexpr int32_t kConnectTimeoutMs = 4000;
constexpr uint64_t kListenMs = 3000;
// Caps the bytes gathered for one service; once the cap is reached, listening stops without a
// result.
constexpr size_t kMaxReceived = 8192;
constexpr int kReceiveChunk = 512;
constexpr int32_t kGraceSeconds = 180;

struct FrameShape {
    uint8_t start, end;
};
// Indexed by the numeric value of BudsFrameFormat, so this order must follow the order of that
// enum.
constexpr FrameShape kShapes[] = {{0xFD, 0xDD}, {0xFE, 0xEE}};
constexpr uint8_t kFragmentBit = 0x20;
constexpr size_t kMinFrameLength = 3;  // id and CRC
constexpr uint8_t kExtendedStatus = 0x61;
constexpr uint8_t kStatus = 0x60;

// Values outside 1..100, including 0, become -1, which is shown as a dash and counts as absent.
int32_t budsLevel(uint8_t byte) { return byte >= 1 && byte <= 100 ? byte : -1; }

// The levels of a status message; false for another message or too little payload.
bool decodeStatus(uint8_t id, std::span<const uint8_t> payload, BudsFrameFormat format, GalaxyBudsLevels& out) {
    // Only the current format carries a case level; first-generation messages always get -1 for
    // it.
    const bool withCase = format == BudsFrameFormat::Current;
    // The extended status holds the two bud levels in payload bytes 2 and 3 and the case in byte
    // 7; the plain status holds them one byte earlier.
    if (id == kExtendedStatus && payload.size() > 3) {
        out = {budsLevel(payload[2]), budsLevel(payload[3]),
               withCase && payload.size() > 7 ? budsLevel(payload[7]) : -1};
        return true;
    }
    if (id == kStatus && payload.size() >= 3) {
        out = {budsLevel(payload[1]), budsLevel(payload[2]),
               withCase && payload.size() >= 7 ? budsLevel(payload[6]) : -1};
        return true;
    }
    return false;
}

bool isHexDigits(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return iswxdigit(c) != 0; });
}

std::vector<GalaxyBudsCandidate> collectCandidates() {
    std::vector<GalaxyBudsCandidate> candidates;
    // A node is used only if its id has the DEV_ prefix (in any case), followed by twelve hex
    // digits giving a nonzero address; shorter or non-hex tails are skipped.
    forEachBthenumNode([&candidates](HDEVINFO set, SP_DEVINFO_DATA* data, const std::wstring& instanceId) {
        if (_wcsnicmp(instanceId.c_str(), kDeviceNodePrefix.data(), kDeviceNodePrefix.size()) != 0) return;
        const std::wstring digits = instanceId.substr(kDeviceNodePrefix.size(), kAddressDigits);
        if (digits.size() != kAddressDigits || !isHexDigits(digits)) return;
        const uint64_t address = _wcstoui64(digits.c_str(), nullptr, 16);
        if (address == 0) return;
        // Only nodes marked connected and whose friendly name contains buds, in any case, become
        // candidates.
        const auto connected = readFixedDeviceProperty<uint8_t>(set, data, kBluetoothConnectedKey, DEVPROP_TYPE_BOOLEAN);
        if (!connected || !*connected) return;
        const std::wstring name = readDeviceStringProperty(set, data, DEVPKEY_Device_FriendlyName);
        std::wstring lower = name;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
        if (lower.find(L"buds") == std::wstring::npos) return;
        candidates.push_back({name, digits, address});
    });
    return candidates;
}

// Winsock is started once per process and never cleaned up; a failure stays.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return win32().WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Closes its socket on destruction unless the socket is INVALID_SOCKET; copying is deleted so the
// socket is closed once.
class OwnedSocket {
public:
    explicit OwnedSocket(SOCKET s) : s_(s) {}
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    ~OwnedSocket() {
        if (valid()) win32().closesocket(s_);
    }
    bool valid() const { return s_ != INVALID_SOCKET; }
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

// The search is bounded by FD_SETSIZE, so a count larger than the array never reads past it.
bool inSet(const fd_set& set, SOCKET socket) {
    return std::find(set.fd_array, set.fd_array + std::min<u_int>(set.fd_count, FD_SETSIZE), socket) !=
           set.fd_array + std::min<u_int>(set.fd_count, FD_SETSIZE);
}

DeviceReading budsReading(const GalaxyBudsCandidate& candidate, const GalaxyBudsLevels& levels) {
    DeviceReading reading;
    reading.key = L"galaxybuds:" + candidate.addressText;
    reading.name = cleanDisplayName(candidate.name, L"Galaxy Buds");
    reading.connection = L"Bluetooth";
    reading.kind = DeviceKind::Headset;
    // The lower bud, or the one present.
    reading.percent = (levels.right >= 0 && levels.left >= levels.right) || levels.left < 0 ? levels.right : levels.left;
    // Example: left 40, right -1 and case 80 give "L 40%, R -, case 80%".
    reading.detail = L"L " + galaxyBudsPercentText(levels.left) + L", R " + galaxyBudsPercentText(levels.right);
    if (levels.caseLevel >= 0) reading.detail += L", case " + galaxyBudsPercentText(levels.caseLevel);
    reading.graceSeconds = kGraceSeconds;
    return reading;
}

}  // namespace

bool scanGalaxyBudsFrames(const uint8_t* bytes, size_t n, BudsFrameFormat format, GalaxyBudsLevels& out) {
    const FrameShape shape = kShapes[static_cast<size_t>(format)];
    bool found = false;
    GalaxyBudsLevels last;
    size_t i = 0;
    // A frame that fails any check moves the scan one byte forward, so a frame can start at any
    // offset; a valid frame moves the scan past its end byte.
    while (i + 6 <= n) {
        if (bytes[i] != shape.start) {
            ++i;
            continue;
        }
        size_t len = 0;
        if (format == BudsFrameFormat::FirstGeneration) {
            // First-generation frames keep the length in byte 2 alone. Current frames skip
            // fragments and take a 10-bit length: byte 1 of 0x10 with byte 2 of 0x01 gives 256 +
            // 16 = 272.
            len = bytes[i + 2];
        } else if (bytes[i + 2] & kFragmentBit) {
            ++i;
            continue;
        } else {
            len = (bytes[i + 2] & 3u) * 256u + bytes[i + 1];
        }
        // len counts the id, the payload and the two CRC bytes, so the end byte sits len + 3 after
        // the start; end >= n rejects a frame whose tail has not arrived yet.
        const size_t end = i + len + 3;
        if (len < kMinFrameLength || end >= n || bytes[end] != shape.end ||
            crc16Xmodem({bytes + i + 3, len - 2}) != (bytes[i + len + 1] | (bytes[i + len + 2] << 8)) ||
            !decodeStatus(bytes[i + 3], {bytes + i + 4, len - 3}, format, last)) {
            ++i;
            continue;
        }
        // Later valid frames overwrite earlier ones, so the last status in the buffer wins; out is
        // left untouched when none is found.
        found = true;
        i = end + 1;
    }
    if (found) out = last;
    return found;
}

std::wstring galaxyBudsPercentText(int32_t level) { return level < 0 ? L"-" : std::to_wstring(level) + L"%"; }

// Waits for readability, or for writability when a connect is pending; a socket also reported in
// the failure set counts as not ready. Example: ms 2500 gives a timeout of 2 s and 500000 µs.
bool waitSocketReady(SOCKET socket, bool forWrite, int32_t ms) {
    fd_set ready{}, failed{};
    ready.fd_count = failed.fd_count = 1;
    ready.fd_array[0] = failed.fd_array[0] = socket;
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    const int count =
        win32().select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &timeout);
    return count > 0 && inSet(ready, socket) && !inSet(failed, socket);
}

bool readRfcommService(uint64_t address, const GUID& service, BudsFrameFormat format, GalaxyBudsLevels& out) {
    OwnedSocket socket(win32().socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM));
    if (!socket.valid()) return false;
    u_long nonBlocking = 1;
    // In non-blocking mode connect returns WSAEWOULDBLOCK at once, so waitSocketReady can bound it
    // by kConnectTimeoutMs.
    win32().ioctlsocket(socket.get(), FIONBIO, &nonBlocking);
    SOCKADDR_BTH peer{};
    peer.addressFamily = AF_BTH;
    peer.btAddr = address;
    peer.serviceClassId = service;
    peer.port = 0;
    // Any other connect error, or a connect not finished within 4 s, abandons this service only.
    if (win32().connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
        (win32().WSAGetLastError() != WSAEWOULDBLOCK ||
         !waitSocketReady(socket.get(), true, kConnectTimeoutMs)))
        return false;

    // Listen only: the earbuds speak first.
    const Deadline listening = Deadline::after(kListenMs);
    std::vector<uint8_t> received;
    while (received.size() < kMaxReceived) {
        const uint32_t leftMs = listening.remainingMs();
        // Each wait uses only what remains of the 3 s window, so a trickle of bytes cannot extend
        // it.
        if (leftMs == 0 || !waitSocketReady(socket.get(), false, static_cast<int32_t>(leftMs))) return false;
        char chunk[kReceiveChunk];
        const int room = static_cast<int>(std::min<size_t>(kReceiveChunk, kMaxReceived - received.size()));
        // 0 means the peer closed and a negative value is an error; both end this service.
        const int got = win32().recv(socket.get(), chunk, room, 0);
        if (got <= 0) return false;
        received.insert(received.end(), chunk, chunk + got);
        // The whole buffer is rescanned after each chunk, so a frame split across chunks is found
        // once its end byte arrives.
        if (scanGalaxyBudsFrames(received.data(), received.size(), format, out)) return true;
    }
    return false;
}

void ScanContext::scanGalaxyBuds() {
    const std::vector<GalaxyBudsCandidate> candidates = collectCandidates();
    if (candidates.empty() || !winsockStarted()) return;
    for (const GalaxyBudsCandidate& candidate : candidates) {
        GalaxyBudsLevels levels;
        for (const RfcommService& s : kServices) {
            // levels is written only when a frame decodes, so the reading carries the levels of
            // the service that answered, and later services are not tried.
            if (readRfcommService(candidate.address, s.serviceClassId, s.format, levels)) {
                readings.push_back(budsReading(candidate, levels));
                break;
            }
        }
    }
}

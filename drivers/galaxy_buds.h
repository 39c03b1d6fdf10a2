#pragma once
// Galaxy Buds over RFCOMM: the status frames the earbuds send on their own
// once a channel opens, decoded apart from the socket.
#include "devices/win32_headers.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct GalaxyBudsLevels {
    int32_t left = -1;  // 1..100, -1 when not reported
    int32_t right = -1;
    int32_t caseLevel = -1;
};

// Frame formats: 0 is FD len(10 bits)|fragment id payload crc DD, 1 (first
// generation) is FE x len id payload crc EE.
enum class BudsFrameFormat : uint8_t { Current = 0, FirstGeneration = 1 };

// Whether bytes hold at least one valid status frame; out holds the levels
// of the last one and is written only then.
bool scanGalaxyBudsFrames(const uint8_t* bytes, size_t length, BudsFrameFormat format, GalaxyBudsLevels& out);

// "-" for a missing level, else "N%".
std::wstring galaxyBudsPercentText(int32_t level);

// Listens on one RFCOMM service of the device (4 s to connect, 3 s for a
// status frame, nothing sent); false on any failure or time-out.
bool readRfcommService(uint64_t address, const GUID& service, BudsFrameFormat format, GalaxyBudsLevels& out);

// Whether the socket became writable (forWrite) or readable within ms, with
// no error pending.
bool waitSocketReady(SOCKET socket, bool forWrite, int32_t ms);

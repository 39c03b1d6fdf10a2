#pragma once
// The polling thread: scan (or, in demo mode, build the demo list), hand the
// readings to the main window, then wait for the next poll or a refresh.
#include "app/poll_results.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Polls come quickly after start, while devices still wake up, then once a minute.
inline constexpr DWORD kPollWaitsMs[] = {3000, 7000, 15000};
inline constexpr DWORD kPollPeriodMs = 60000;

// The wait after the scan that follows `completedWaits` waits.
DWORD pollWaitPeriod(uint32_t completedWaits);

// Thread procedure; returns 0 once quitEvent is set.
DWORD WINAPI runPollThread(void*);

void makeDemoReadings(ReadingVector& readings);
DeviceReading makeDemoReading(const wchar_t* key, const wchar_t* name, DeviceKind kind, int32_t percent,
                              uint16_t vid, bool charging);

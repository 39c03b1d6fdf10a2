#pragma once
// Headsets that no native driver reads, through the HeadsetControl program:
// it is run hidden as "-b -o json" and every headset it lists becomes an
// "hsc:VVVV:PPPP" reading for a pair no earlier driver claimed. Only the first
// scan waits for the program; later scans use the last result and refresh it
// on a background thread at most every 50 seconds.
#include "devices/device_reading.h"
#include "devices/win32_headers.h"

#include <cstdint>
#include <string>
#include <vector>

struct HeadsetControlEntry {
    uint16_t vid = 0;
    uint16_t pid = 0;
    DeviceReading reading;  // complete, its vid left 0 until it is added
};

// The program beside ours, else on the search path; "" when neither has it.
std::wstring findHeadsetControlExe();

// The quoted program and its options, "" when the program is not found. The
// path is looked up once per process; ZV_HSC_TEST_DEVICE on every call.
std::wstring headsetControlCommandLine();

// The entries of the program's output, in its order: the JSON object from the
// first "{" on, or from the first later "{" that starts a line when that is no
// JSON; anything before it (warnings on stderr) is passed over. Empty when
// there is no such object or it has no "devices" array.
std::vector<HeadsetControlEntry> parseHeadsetControlOutput(const std::string& output);

// One complete run, replacing the shared result list and its run time.
void runHeadsetControl();

DWORD WINAPI headsetControlRefreshThread(void* unused);

// The shared result list, set up once and never destroyed: a refresh thread
// may still be writing it while the process exits.
std::vector<HeadsetControlEntry>& initHeadsetControlResults();

// 1 while a background refresh runs; changed only by interlocked operations.
extern volatile LONG headsetControlBusy;

// Forgets the found path, the results and the run time. Tests only, and only
// while no refresh runs.
void resetHeadsetControl();

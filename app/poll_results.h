#pragma once
// A poll's readings on their way from the polling thread to the main window:
// a heap vector whose pointer travels in WM_POLL_RESULTS. It belongs to the
// sender until PostMessageW succeeds and to the window after. The window takes
// back only pointers this process posted and has not taken yet: any program
// can post WM_POLL_RESULTS with an lParam of its own.
#include "devices/device_reading.h"

#include <windows.h>

#include <memory>
#include <vector>

using ReadingVector = std::vector<DeviceReading>;

// Posts the readings to the window; when the post fails they are freed here.
bool postPollResults(HWND window, std::unique_ptr<ReadingVector> readings);

// The vector a WM_POLL_RESULTS carries, owned again; null when the lParam is
// null or not a vector postPollResults posted (or one already taken).
std::unique_ptr<ReadingVector> takePollResults(LPARAM lParam);

// Frees every poll result still queued for this thread's windows, by the same
// rule as takePollResults: forged lParams are left alone.
void drainPollResults();

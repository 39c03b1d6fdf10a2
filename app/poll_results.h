#pragma once
// A poll's readings on their way from the polling thread to the main window:
// a heap vector whose pointer travels in WM_POLL_RESULTS. It belongs to the
// sender until PostMessageW succeeds and to the window after.
#include "devices/device_reading.h"

#include <windows.h>

#include <memory>
#include <vector>

using ReadingVector = std::vector<DeviceReading>;

// Posts the readings to the window; when the post fails they are freed here.
bool postPollResults(HWND window, std::unique_ptr<ReadingVector> readings);

// The vector a WM_POLL_RESULTS carries, owned again (null stays null).
std::unique_ptr<ReadingVector> takePollResults(LPARAM lParam);

// Frees every poll result still queued for this thread's windows.
void drainPollResults();

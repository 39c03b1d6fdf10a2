#include "app/poll_results.h"

#include "app/app_state.h"

bool postPollResults(HWND window, std::unique_ptr<ReadingVector> readings) {
    if (!PostMessageW(window, WM_POLL_RESULTS, 0, reinterpret_cast<LPARAM>(readings.get()))) return false;
    readings.release();
    return true;
}

std::unique_ptr<ReadingVector> takePollResults(LPARAM lParam) {
    return std::unique_ptr<ReadingVector>(reinterpret_cast<ReadingVector*>(lParam));
}

void drainPollResults() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_POLL_RESULTS, WM_POLL_RESULTS, PM_REMOVE)) takePollResults(msg.lParam);
}

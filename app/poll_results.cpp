#include "app/poll_results.h"

#include "app/app_state.h"

#include <mutex>
#include <set>

namespace {

// The vectors the polling thread posted and the window has not taken yet.
// WM_POLL_RESULTS reaches a top-level window that any process can post to,
// so its lParam is only a claim: it is owned again only when it is found here.
std::mutex postedLock;
std::set<ReadingVector*> posted;

bool forgetPosted(ReadingVector* readings) {
    std::lock_guard<std::mutex> guard(postedLock);
    return posted.erase(readings) != 0;
}

}  // namespace

bool postPollResults(HWND window, std::unique_ptr<ReadingVector> readings) {
    ReadingVector* sent = readings.release();
    {
        std::lock_guard<std::mutex> guard(postedLock);
        posted.insert(sent);
    }
    if (PostMessageW(window, WM_POLL_RESULTS, 0, reinterpret_cast<LPARAM>(sent))) return true;
    // Freed here unless a forged message with the same value took it meanwhile.
    if (forgetPosted(sent)) delete sent;
    return false;
}

std::unique_ptr<ReadingVector> takePollResults(LPARAM lParam) {
    auto* claimed = reinterpret_cast<ReadingVector*>(lParam);
    if (!claimed || !forgetPosted(claimed)) return nullptr;
    return std::unique_ptr<ReadingVector>(claimed);
}

void drainPollResults() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_POLL_RESULTS, WM_POLL_RESULTS, PM_REMOVE)) takePollResults(msg.lParam);
}

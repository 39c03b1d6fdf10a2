#include "support/https_deadline.h"

#include "devices/late_imports.h"

#include <algorithm>

HttpsDeadline::HttpsDeadline(ULONGLONG ms, const HttpsTimeouts& timeouts)
    : end_(GetTickCount64() + ms), timeouts_(timeouts) {}

ULONGLONG HttpsDeadline::msLeft() const {
    const ULONGLONG now = GetTickCount64();
    return now >= end_ ? 0 : end_ - now;
}

bool HttpsDeadline::arm(HINTERNET request) const {
    const ULONGLONG left = msLeft();
    if (left == 0) return false;
    const auto within = [left](int ms) {
        return static_cast<int>(std::min<ULONGLONG>(static_cast<ULONGLONG>(ms), left));
    };
    if (!late::WinHttpSetTimeouts(request, within(timeouts_.resolveMs), within(timeouts_.connectMs),
                                  within(timeouts_.sendMs), within(timeouts_.receiveMs)))
        return false;
    // Waiting for the response headers has a time-out of its own, the
    // system's; it shrinks as the others do. The time left only falls, so
    // the smaller of the current value and the time left is always right.
    DWORD headersMs = 0;
    DWORD size = sizeof headersMs;
    if (!late::WinHttpQueryOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, &size)) return false;
    headersMs = static_cast<DWORD>(std::min<ULONGLONG>(headersMs, left));
    return late::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, sizeof headersMs);
}

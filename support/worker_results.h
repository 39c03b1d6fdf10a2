#pragma once
// Heap results that worker threads hand to a window through PostMessageW.
// The window takes a pointer only when one of this process's workers posted
// it with that very message, so a forged message from another program (or a
// stray broadcast) is ignored instead of being freed as a heap object.
#include <windows.h>

#include <memory>

namespace worker_results_detail {
void remember(UINT message, const void* object);
// True, and forgotten, when object was posted with message and not taken yet.
bool claim(UINT message, const void* object);
}  // namespace worker_results_detail

// Posts the object; it belongs to the window once the post succeeds, and is
// freed here when the window is null or the post fails.
template <typename T>
bool postWorkerResult(HWND window, UINT message, std::unique_ptr<T> object) {
    if (!window || !object) return false;
    T* posted = object.release();
    worker_results_detail::remember(message, posted);
    if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(posted))) return true;
    // Freed here, unless a forged message with the same value took it meanwhile.
    if (worker_results_detail::claim(message, posted)) delete posted;
    return false;
}

// The object a message carries when a worker posted it; null otherwise.
template <typename T>
std::unique_ptr<T> takeWorkerResult(UINT message, LPARAM lParam) {
    const auto* object = reinterpret_cast<const T*>(lParam);
    if (!object || !worker_results_detail::claim(message, object)) return nullptr;
    return std::unique_ptr<T>(const_cast<T*>(object));
}

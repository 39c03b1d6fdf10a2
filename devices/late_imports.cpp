#include "devices/late_imports.h"

FARPROC SystemLibrary::find(const char* exportName) {
    HMODULE module = module_.load(std::memory_order_acquire);
    if (!module) {
        // The system folder only: a DLL of the same name beside the program is never taken.
        module = LoadLibraryExW(name_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) return nullptr;
        // A thread that lost the race drops its extra reference.
        HMODULE expected = nullptr;
        if (!module_.compare_exchange_strong(expected, module, std::memory_order_acq_rel)) {
            FreeLibrary(module);
            module = expected;
        }
    }
    return GetProcAddress(module, exportName);
}

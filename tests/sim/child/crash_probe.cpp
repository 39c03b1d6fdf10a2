// Stands in for a test program that goes wrong in one of the ways a real one
// can, for the check of how test programs are run (tests/crash_check.cmake).
// One argument names the way:
//   pass               a finished run: the summary line, code 0
//   crash              a write through a null pointer in the middle of a test
//   crash-after-pass   the summary line, then the same crash (as in a static destructor)
//   quiet-exit         code 0 in the middle of a test, no summary
//   failed-exit        the summary with a failed test, yet code 0
// Each way but "pass" first prints "crash_probe: <way>", so the check sees the
// probe got as far as the fault.
#include <windows.h>

#include <cstdio>
#include <string_view>

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void crash() {
    // Read through volatile so the compiler cannot see the null and drop the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring_view way = argv[1];
    if (way == L"pass") {
        say("[ RUN      ] Probe.Runs\n[       OK ] Probe.Runs (0 ms)\n[  PASSED  ] 1 test.\n");
        return 0;
    }
    if (way == L"crash") {
        say("crash_probe: crash\n[ RUN      ] Probe.Crashes\n");
        crash();
    } else if (way == L"crash-after-pass") {
        say("crash_probe: crash-after-pass\n[       OK ] Probe.Runs (0 ms)\n[  PASSED  ] 1 test.\n");
        crash();
    } else if (way == L"quiet-exit") {
        say("crash_probe: quiet-exit\n[ RUN      ] Probe.Exits\n");
        ExitProcess(0);
    } else if (way == L"failed-exit") {
        say("crash_probe: failed-exit\n[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n"
            "[  FAILED  ] Probe.Fails\n");
        return 0;
    }
    return 2;
}

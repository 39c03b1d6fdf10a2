// Stands in for a test program that goes wrong in one of the ways a real one
// can, for the check of how test programs are run (tests/crash_check.cmake).
// One argument names the way:
//   pass               a finished run: the summary line, code 0
//   crash              a write through a null pointer in the middle of a test
//   crash-after-pass   the summary line, then the same crash (as in a static destructor)
//   quiet-exit         code 0 in the middle of a test, no summary
//   failed-exit        the summary with a failed test, yet code 0
//   no-test            the summary of a run whose filter matched nothing, code 0
// Each way but "pass" first prints "crash_probe: <way>", so the check sees the
// probe got as far as the fault. As GoogleTest does, the probe runs nothing
// when a GTEST_FILTER reaches it (the check sets one that matches nothing), so
// a runner that lets the caller's GTEST_* through fails "pass".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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
    constexpr char kNoTestRun[] = "[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n";
    if (way == L"pass") {
        if (_wgetenv(L"GTEST_FILTER"))
            say(kNoTestRun);
        else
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
    } else if (way == L"no-test") {
        say("crash_probe: no-test\n");
        say(kNoTestRun);
        return 0;
    } else if (way == L"failed-exit") {
        say("crash_probe: failed-exit\n[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n"
            "[  FAILED  ] Probe.Fails\n");
        return 0;
    }
    return 2;
}

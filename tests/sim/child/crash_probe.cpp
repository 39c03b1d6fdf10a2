// Stands in for a test program that goes wrong in one of the ways a real one
// can, for the check of how test programs are run (tests/crash_check.cmake).
// It is a GoogleTest program of three tests, Probe.First to Probe.Third; the
// argument after GoogleTest's own flags names the way:
//   pass               all three pass, code 0
//   crash              Probe.Second writes through a null pointer on a thread
//                      of its own, beyond GoogleTest's reach
//   crash-after-pass   all pass, then the same write in a static destructor
//   quiet-exit         code 0 in the middle of Probe.Second
//   fake-summary       Probe.Second prints a passing summary, then code 0;
//                      Probe.Third never runs
//   failed-exit        Probe.Second fails, yet code 0
//   no-test            a filter that matches none of them, code 0
//   self-sharded       the program itself asks for the second of three
//                      shards, as a setting the runner cannot clear would,
//                      and runs Probe.Second alone
// Each way but "pass" first prints "crash_probe: <way>", so the check sees the
// probe got as far as the fault.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::wstring_view g_way;

void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void sayWay() {
    std::printf("crash_probe: %ls\n", g_way.data());
    std::fflush(stdout);
}

void crash() {
    // Read through volatile so the compiler cannot see the null and drop the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

DWORD WINAPI crashingThread(void*) {
    crash();
    return 0;
}

// GoogleTest turns a fault in a test body into a failed test; one on another
// thread, or after the run, ends the process as it would end the product.
struct CrashAtExit {
    ~CrashAtExit() {
        if (g_way != L"crash-after-pass") return;
        sayWay();
        crash();
    }
} g_crashAtExit;

TEST(Probe, First) {}

TEST(Probe, Second) {
    if (g_way == L"crash") {
        sayWay();
        const HANDLE thread = CreateThread(nullptr, 0, crashingThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    } else if (g_way == L"quiet-exit") {
        sayWay();
        ExitProcess(0);
    } else if (g_way == L"fake-summary") {
        sayWay();
        say("[==========] 2 tests from 1 test suite ran. (0 ms total)\n[  PASSED  ] 2 tests.\n");
        ExitProcess(0);
    } else if (g_way == L"failed-exit") {
        sayWay();
        ADD_FAILURE() << "the probe fails here on purpose";
    }
}

TEST(Probe, Third) {}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) return 2;
    g_way = argv[1];
    if (g_way == L"no-test") {
        sayWay();
        GTEST_FLAG_SET(filter, "NoSuchTest.*");
    } else if (g_way == L"self-sharded") {
        sayWay();
        _wputenv(L"GTEST_TOTAL_SHARDS=3");
        _wputenv(L"GTEST_SHARD_INDEX=1");
    }
    const int failed = RUN_ALL_TESTS();
    return g_way == L"failed-exit" ? 0 : failed;
}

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
//   all-disabled       the three are DISABLED_First to DISABLED_Third
//   all-skipped        each of the three skips itself
//   one-skipped        Probe.Second skips itself, the other two pass
// Each way but "pass" first prints "crash_probe: <way>", so the check sees the
// probe got as far as the fault.
//
// With ZV_PROBE_PLANT=NAME=VALUE[,NAME=VALUE...] the probe starts itself
// again with those variables in its environment and that one gone, and ends
// as that run does: variables the program finds from the start without any
// caller having set them, as Wine adds its prefix's HKCU\Environment to every
// program it starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

void first() {}

void second() {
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
    } else if (g_way == L"one-skipped") {
        sayWay();
        GTEST_SKIP() << "the probe skips here on purpose";
    }
}

void third() {}

class ProbeTest : public testing::Test {
public:
    explicit ProbeTest(void (*body)()) : body_(body) {}
    void TestBody() override {
        if (g_way == L"all-skipped") GTEST_SKIP() << "the probe skips here on purpose";
        body_();
    }

private:
    void (*body_)();
};

// Registered once the way is known, as one way disables them all.
void registerTests() {
    const bool disabled = g_way == L"all-disabled";
    const struct {
        const char* name;
        void (*body)();
    } tests[] = {{"First", first}, {"Second", second}, {"Third", third}};
    for (const auto& t : tests) {
        const std::string name = std::string(disabled ? "DISABLED_" : "") + t.name;
        testing::RegisterTest("Probe", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [body = t.body]() -> ProbeTest* { return new ProbeTest(body); });
    }
}

// Runs this program again with the planted variables; its exit code, or -1.
int runPlanted(std::wstring plant) {
    SetEnvironmentVariableW(L"ZV_PROBE_PLANT", nullptr);
    plant += L',';
    for (size_t at = 0, comma; (comma = plant.find(L',', at)) != std::wstring::npos; at = comma + 1) {
        const std::wstring setting = plant.substr(at, comma - at);
        const size_t equals = setting.find(L'=');
        if (equals == std::wstring::npos) return -1;
        SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str());
    }
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The runner reads the output through these.
    for (const HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (const wchar_t* plant = _wgetenv(L"ZV_PROBE_PLANT")) return runPlanted(plant);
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
    } else if (g_way == L"all-disabled" || g_way == L"all-skipped") {
        sayWay();
    }
    registerTests();
    const int failed = RUN_ALL_TESTS();
    return g_way == L"failed-exit" ? 0 : failed;
}

// The process runner against real child processes. Deadlines run on the
// virtual clock; a child that must print "later" waits for the test's signal,
// given when the virtual clock reaches that moment.
#include "devices/child_process.h"
#include "devices/win32_api.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::wstring childCommand(const std::wstring& steps) {
    return L"\"" + testExecutableFolder() + L"\\sim_child.exe\" " + steps;
}

std::wstring uniqueName(const wchar_t* what) {
    static int counter = 0;
    return L"Local\\ZvChildTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what + L"-" +
           std::to_wstring(++counter);
}

// A child still running when the program ends is ended with it: its job
// closes with the program's last handle. The child owns a mutex until it
// ends, so its end shows as the mutex's abandonment.
TEST(ChildProcess, AChildDoesNotOutliveTheProgram) {
    const std::wstring startedName = uniqueName(L"started"), mutexName = uniqueName(L"mutex");
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, startedName.c_str());
    ASSERT_NE(started, nullptr);
    SetEnvironmentVariableW(L"ZV_ORPHAN_STARTED", startedName.c_str());
    SetEnvironmentVariableW(L"ZV_ORPHAN_CHILD",
                            childCommand(L"--hold-mutex " + mutexName + L" --signal " + startedName +
                                         L" --silent-forever").c_str());
    std::wstring parent = L"\"" + testExecutableFolder() + L"\\orphan_parent.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, parent.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 15000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(WaitForSingleObject(started, 0), WAIT_OBJECT_0) << "the child never ran";

    // Gone with its parent: no handle keeps the mutex, or it was abandoned.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str());
    if (mutex) {
        EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED);
        CloseHandle(mutex);
    }
    SetEnvironmentVariableW(L"ZV_ORPHAN_STARTED", nullptr);
    SetEnvironmentVariableW(L"ZV_ORPHAN_CHILD", nullptr);
    CloseHandle(started);
}

TEST(ChildProcess, CapturesStandardOutputAndErrorInTheOrderWritten) {
    EXPECT_EQ(runProcessCapture(childCommand(L"--out abc --err def --out gh")), "abcdefgh");
    EXPECT_EQ(runProcessCapture(childCommand(L"--exit 0")), "");
    EXPECT_EQ(runProcessCapture(L"\"" + testExecutableFolder() + L"\\no_such_program.exe\" --out abc"), "");
}

TEST(ChildProcess, PassesBytesThroughUnchanged) {
    ScratchFolder scratch;
    const std::string content("{\"devices\":[]}\r\n\x01\xff end", 24);
    const std::wstring file = scratch.write(L"out.json", content);
    EXPECT_EQ(runProcessCapture(childCommand(L"--print-file \"" + file + L"\"")), content);
}

TEST(ChildProcess, StopsReadingOnceMoreThanOneMebibyteHasArrived) {
    const std::string output = runProcessCapture(childCommand(L"--print-bytes 2097152"));
    EXPECT_GT(output.size(), 1048576u);
    EXPECT_LE(output.size(), 1048576u + 4096u);
}

// The simulated clock, plus the child's timeline: the first sleep waits for
// the child to be running, and every periodMs of virtual time the child is
// told to print one line, and the sleep returns once it has.
class VirtualClockChild : public ::testing::Test {
protected:
    void SetUp() override {
        active = this;
        table = bus.api_;
        table.Sleep = &sleepHook;
        installWin32Api(&table);
        ready = CreateEventW(nullptr, FALSE, FALSE, readyName.c_str());
        go = CreateEventW(nullptr, FALSE, FALSE, goName.c_str());
        ack = CreateEventW(nullptr, FALSE, FALSE, ackName.c_str());
    }
    void TearDown() override {
        installWin32Api(&bus.api_);
        active = nullptr;
        CloseHandle(ready);
        CloseHandle(go);
        CloseHandle(ack);
        if (alive) CloseHandle(alive);
    }

    // True when the child that held the mutex has ended without releasing it.
    bool childWasEnded() {
        if (!alive) return false;
        const DWORD result = WaitForSingleObject(alive, 5000);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(alive);
        CloseHandle(alive);
        alive = nullptr;
        return result == WAIT_ABANDONED;
    }

    static void WINAPI sleepHook(DWORD ms) {
        VirtualClockChild& self = *active;
        if (!self.childRunning) {
            self.childRunning = WaitForSingleObject(self.ready, 10000) == WAIT_OBJECT_0;
            ASSERT_TRUE(self.childRunning) << "the child did not start";
            // Held open here: the name dies with the child's own handle.
            self.alive = OpenMutexW(SYNCHRONIZE, FALSE, self.mutexName.c_str());
        }
        self.bus.advance(ms);
        if (self.periodMs && self.bus.now() >= self.nextLine) {
            self.nextLine += self.periodMs;
            SetEvent(self.go);
            ASSERT_EQ(WaitForSingleObject(self.ack, 10000), WAIT_OBJECT_0) << "the child did not print";
            self.lines++;
        }
    }

    static inline VirtualClockChild* active = nullptr;
    SimBus bus;
    Win32Api table{};
    std::wstring readyName = uniqueName(L"ready"), goName = uniqueName(L"go"), ackName = uniqueName(L"ack"),
                 mutexName = uniqueName(L"alive");
    HANDLE ready = nullptr, go = nullptr, ack = nullptr, alive = nullptr;
    bool childRunning = false;
    uint64_t periodMs = 0, nextLine = 0;
    int lines = 0;
};

TEST_F(VirtualClockChild, ASilentChildIsEndedThirtySecondsAfterTheStart) {
    const uint64_t start = bus.now();
    const std::string output = runProcessCapture(
        childCommand(L"--hold-mutex " + mutexName + L" --signal " + readyName + L" --silent-forever"));
    EXPECT_EQ(output, "");
    EXPECT_GE(bus.now() - start, 30000u);
    EXPECT_LE(bus.now() - start, 30020u);
    EXPECT_TRUE(childWasEnded());
}

TEST_F(VirtualClockChild, TheDeadlineCountsFromTheStartNotFromTheLastOutput) {
    // A line every 10 s for a minute: the child is ended at 30 s, when its
    // third line has been read, and what it printed is dropped.
    periodMs = 10000;
    const uint64_t start = bus.now();
    nextLine = start + periodMs;
    const std::string output = runProcessCapture(childCommand(L"--hold-mutex " + mutexName + L" --signal " + readyName +
                                                              L" --lines-on-event " + goName + L" " + ackName + L" 6"));
    EXPECT_EQ(output, "");
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(bus.now() - start, 30000u);
    EXPECT_TRUE(childWasEnded());
}

}  // namespace

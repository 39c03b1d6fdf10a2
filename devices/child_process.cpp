#include "devices/child_process.h"

#include "devices/handles.h"
#include "devices/win32_api.h"

#include <vector>

namespace {

constexpr DWORD kChunkBytes = 4096;
constexpr size_t kOutputCap = 1048576;
// Counted from the start, not from the last output: a child that keeps
// talking but never finishes is ended all the same.
constexpr ULONGLONG kDeadlineMs = 30000;
constexpr DWORD kPollMs = 20;

// A job whose processes end when its last handle closes; invalid when the
// system refuses one.
UniqueHandle makeKillOnCloseJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return UniqueHandle();
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        return UniqueHandle();
    return job;
}

}  // namespace

std::string runProcessCapture(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return {};
    UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);
    // Only the write end goes to the child.
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets its own copy.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');

    // The child inherits the pipe's write end and nothing else: another
    // inheritable handle of ours (a console, a test runner's pipe) held open
    // by a child that hangs would outlive us.
    HANDLE inherited = writer.get();
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<uint8_t> listStorage(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    const bool haveList = listSize && InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                          UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                                    sizeof(inherited), nullptr, nullptr);
    STARTUPINFOEXW extended{};
    extended.StartupInfo = startup;
    extended.StartupInfo.cb = sizeof(extended);
    extended.lpAttributeList = list;
    // The child starts suspended and joins a job that ends it when the job's
    // handle closes: when this function returns, and at the latest when our
    // process ends, so a child still running at exit cannot outlive us.
    UniqueHandle job = makeKillOnCloseJob();
    const DWORD flags = CREATE_NO_WINDOW | (job.valid() ? CREATE_SUSPENDED : 0);
    bool started = haveList && CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                                              flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                              &extended.StartupInfo, &process) != FALSE;
    if (haveList) DeleteProcThreadAttributeList(list);
    // Where the list is refused, start the child the plain way.
    if (!started)
        started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                 &startup, &process) != FALSE;
    // Our copy of the write end would keep the pipe open after the child ends.
    writer.reset();
    if (!started) return {};
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    // Where the job cannot take the child, it runs as it would without one.
    if (job.valid()) {
        AssignProcessToJobObject(job.get(), processHandle.get());
        ResumeThread(threadHandle.get());
    }

    std::string output;
    const ULONGLONG start = win32().GetTickCount64();
    for (;;) {
        DWORD available = 0;
        // Fails once the child has ended and the pipe is drained.
        if (!PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &available, nullptr)) break;
        if (available > 0) {
            char chunk[kChunkBytes];
            DWORD got = 0;
            // A pipe, not a device: the real ReadFile, outside the seam.
            if (!::ReadFile(reader.get(), chunk, kChunkBytes, &got, nullptr) || got == 0) break;
            output.append(chunk, got);
            if (output.size() > kOutputCap) break;
            continue;
        }
        if (win32().GetTickCount64() >= start + kDeadlineMs) {
            TerminateProcess(processHandle.get(), 1);
            output.clear();
            break;
        }
        win32().Sleep(kPollMs);
    }
    return output;
}

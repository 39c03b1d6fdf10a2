// A stand-in child program for the process runner's tests, also usable as a
// fake command-line tool. Arguments are steps, run in order:
//   --out TEXT / --err TEXT     write TEXT to standard output / error
//   --print-bytes N             write N bytes of text to standard output
//   --print-file PATH           write the file's bytes to standard output
//   --hold-mutex NAME           create and own a named mutex until the process ends
//   --signal NAME               set an existing named event
//   --lines-on-event GO ACK N   N times: wait for event GO, write a line, set event ACK
//   --line-every MS N           N times: wait MS milliseconds, write a line
//   --silent-forever            never write again and never end
//   --exit CODE                 end with CODE
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void writeAll(DWORD which, const void* data, size_t length) {
    HANDLE out = GetStdHandle(which);
    auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(out, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0) ExitProcess(3);
        bytes += written;
        length -= written;
    }
}

void writeText(DWORD which, const std::wstring& text) {
    std::string narrow(text.begin(), text.end());
    writeAll(which, narrow.data(), narrow.size());
}

void printBytes(size_t count) {
    // Lines of 63 letters and a newline, written in large blocks.
    std::string block;
    for (int i = 0; i < 1024; ++i)
        block += std::string(63, static_cast<char>('a' + i % 26)) + "\n";
    while (count > 0) {
        const size_t n = count < block.size() ? count : block.size();
        writeAll(STD_OUTPUT_HANDLE, block.data(), n);
        count -= n;
    }
}

void printFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) ExitProcess(2);
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n > 0)
        writeAll(STD_OUTPUT_HANDLE, buffer, n);
    CloseHandle(f);
}

HANDLE openEvent(const wchar_t* name) {
    HANDLE e = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
    if (!e) ExitProcess(2);
    return e;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        auto arg = [&](int k) -> const wchar_t* {
            if (i + k >= argc) ExitProcess(2);
            return argv[i + k];
        };
        if (step == L"--out" || step == L"--err") {
            writeText(step == L"--out" ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, arg(1));
            i += 1;
        } else if (step == L"--print-bytes") {
            printBytes(wcstoull(arg(1), nullptr, 10));
            i += 1;
        } else if (step == L"--print-file") {
            printFile(arg(1));
            i += 1;
        } else if (step == L"--hold-mutex") {
            if (!CreateMutexW(nullptr, TRUE, arg(1))) ExitProcess(2);
            i += 1;
        } else if (step == L"--signal") {
            SetEvent(openEvent(arg(1)));
            i += 1;
        } else if (step == L"--lines-on-event") {
            HANDLE go = openEvent(arg(1)), ack = openEvent(arg(2));
            const int count = _wtoi(arg(3));
            for (int line = 1; line <= count; ++line) {
                WaitForSingleObject(go, INFINITE);
                writeText(STD_OUTPUT_HANDLE, L"line " + std::to_wstring(line) + L"\n");
                SetEvent(ack);
            }
            i += 3;
        } else if (step == L"--line-every") {
            const DWORD ms = wcstoul(arg(1), nullptr, 10);
            const int count = _wtoi(arg(2));
            for (int line = 1; line <= count; ++line) {
                Sleep(ms);
                writeText(STD_OUTPUT_HANDLE, L"line " + std::to_wstring(line) + L"\n");
            }
            i += 2;
        } else if (step == L"--silent-forever") {
            Sleep(INFINITE);
        } else if (step == L"--exit") {
            return _wtoi(arg(1));
        } else {
            return 2;
        }
    }
    return 0;
}

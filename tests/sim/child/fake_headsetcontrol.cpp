// A stand-in for the HeadsetControl program, built as headsetcontrol.exe beside
// the test executables. Its command line is the bridge's, so the test picks
// the behaviour through the environment the child inherits, in this order:
//   ZV_STANDIN_COUNTER=PATH   append one byte to PATH (the test counts starts)
//   ZV_STANDIN_STDERR=TEXT    write TEXT and a line feed to standard error first
//   ZV_STANDIN_ECHOARGS=1     print one device whose name is the command line
//   ZV_STANDIN_GATE=NAME      wait until the event NAME is set (a headset
//                             that answers late)
//   ZV_STANDIN_FIXTURE=PATH   print the file's bytes to standard output
//   ZV_STANDIN_MODE=hang      then print nothing more and never end by itself
//   ZV_STANDIN_MODE=flood     then print 2 MiB of filler
// With none set it prints nothing and ends. Whatever happens, it ends after
// 20 s: a stray child would hold the test runner's output pipe open.
#include <windows.h>

#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void writeAll(DWORD which, const std::string& bytes) {
    HANDLE out = GetStdHandle(which);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0)
            ExitProcess(3);
        done += written;
    }
}

std::string readFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) ExitProcess(2);
    std::string content;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n > 0) content.append(buffer, n);
    CloseHandle(f);
    return content;
}

void countStart(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE) ExitProcess(2);
    DWORD written = 0;
    WriteFile(f, "1", 1, &written, nullptr);
    CloseHandle(f);
}

// The real program's JSON escapes quotes and backslashes; a Windows command
// line is full of both.
std::string jsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

DWORD WINAPI endAfterTwentySeconds(void*) {
    Sleep(20000);
    ExitProcess(4);
}

}  // namespace

int wmain() {
    CloseHandle(CreateThread(nullptr, 0, endAfterTwentySeconds, nullptr, 0, nullptr));
    if (auto counter = variable(L"ZV_STANDIN_COUNTER"); !counter.empty()) countStart(counter);
    if (auto warning = variable(L"ZV_STANDIN_STDERR"); !warning.empty()) writeAll(STD_ERROR_HANDLE, utf8(warning) + "\n");
    if (!variable(L"ZV_STANDIN_ECHOARGS").empty())
        writeAll(STD_OUTPUT_HANDLE, "{\"devices\":[{\"device\":\"" + jsonEscaped(utf8(GetCommandLineW())) +
                                        "\",\"id_vendor\":\"0x0001\",\"id_product\":\"0x0001\","
                                        "\"battery\":{\"status\":\"BATTERY_AVAILABLE\",\"level\":1}}]}\n");
    if (auto gate = variable(L"ZV_STANDIN_GATE"); !gate.empty())
        WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, gate.c_str()), 20000);
    if (auto fixture = variable(L"ZV_STANDIN_FIXTURE"); !fixture.empty()) writeAll(STD_OUTPUT_HANDLE, readFile(fixture));
    const std::wstring mode = variable(L"ZV_STANDIN_MODE");
    if (mode == L"hang") Sleep(INFINITE);
    if (mode == L"flood") {
        const std::string filler(65536, ' ');
        for (int k = 0; k < 32; ++k) writeAll(STD_OUTPUT_HANDLE, filler);
    }
    return 0;
}

/*
 * Gives a test its view of the local HTTPS server through files. The constructor finds the
 * server's folder from ZV_TEST_HTTPS, reads the two ports from root\ports, and clears requests.log
 * and the files folder. serve and remove write or delete files below root, and requests parses
 * requests.log, one JSON line per request. Without the variable root_ stays empty; without a
 * readable ports file both ports stay 0, so available() is false in either case.
 */
#include "tests/sim/https_test_server.h"

#include "tests/sim/scratch.h"

#include <shellapi.h>

#include <sstream>

namespace {

void writeBytes(const std::wstring& path, const std::string& bytes) {
    // Creates each parent folder in turn, starting past a drive prefix such as "C:\" at index 3; a
    // folder that already exists makes CreateDirectoryW fail, which is ignored.
    for (size_t at = 3; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    // CREATE_ALWAYS replaces an earlier file at the path, so serving a path twice keeps only the
    // later bytes; a file that cannot be opened is skipped without a sign.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

// The text of a "key": "value" pair in one JSON line from the server (which
// escapes nothing the tests send).
std::string jsonText(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\": \"";
    const size_t at = line.find(marker);
    if (at == std::string::npos) return "";
    const size_t start = at + marker.size();
    // Example: the line {"method": "GET", "path": "/a"} with key "path" starts after the marker
    // and returns "/a", up to the next quote; with no closing quote the rest of the line is
    // returned.
    return line.substr(start, line.find('"', start) - start);
}

}  // namespace

HttpsTestServer::HttpsTestServer() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"ZV_TEST_HTTPS", folder, MAX_PATH);
    // n is 0 when the variable is absent, and MAX_PATH or more when it does not fit, since
    // GetEnvironmentVariableW then returns the size it needs; either way the object stays
    // unavailable.
    if (n == 0 || n >= MAX_PATH) return;
    std::wstring base(folder, n);
    for (auto& c : base)
        if (c == L'/') c = L'\\';
    root_ = base + L"\\root";
    std::istringstream ports(readFileBytes(root_ + L"\\ports"));
    unsigned trusted = 0, untrusted = 0;
    // Both ports must parse, separated by whitespace; otherwise they stay 0 and the log and files
    // are left alone.
    if (!(ports >> trusted >> untrusted)) return;
    trustedPort_ = static_cast<INTERNET_PORT>(trusted);
    untrustedPort_ = static_cast<INTERNET_PORT>(untrusted);
    DeleteFileW((root_ + L"\\requests.log").c_str());
    std::wstring files = root_ + L"\\files";
    // SHFileOperationW takes a list of paths that ends with an extra NUL, so one is appended and
    // the string's own terminator supplies the second.
    std::wstring from = files + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_NO_UI deletes without asking or showing progress; the result is not checked, so a files
    // folder that does not exist yet is no problem.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

std::wstring HttpsTestServer::local(const std::string& urlPath) const {
    std::wstring path = root_;
    for (char c : urlPath)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

void HttpsTestServer::serve(const std::string& urlPath, const std::string& bytes) const {
    writeBytes(local(urlPath), bytes);
}

void HttpsTestServer::remove(const std::string& urlPath) const {
    DeleteFileW(local(urlPath).c_str());
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
    std::vector<Request> out;
    std::istringstream log(readFileBytes(root_ + L"\\requests.log"));
    for (std::string line; std::getline(log, line);)
        out.push_back({jsonText(line, "method"), jsonText(line, "path"), jsonText(line, "user-agent")});
    return out;
}

int HttpsTestServer::count(const std::string& urlPath) const {
    int n = 0;
    for (const auto& r : requests())
        n += r.path == urlPath;
    return n;
}

/*
 * Drives a test HTTPS setup through a state folder named by ZV_TEST_TLS_DIR. The constructor reads
 * the trusted, untrusted and refused ports from the folder's ports file. It then clears old
 * request records, writes an empty reply script and deletes the served files, so each instance
 * starts clean. serve writes files under files, script writes replies.txt, and requests parses the
 * requests\*.txt records in name order. available only says whether the folder is named.
 */
#include "tests/sim/https_server.h"

#include "tests/sim/scratch.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <sstream>

namespace {

// Wine's drive Z: is the Unix root.
std::wstring stateFolder() {
    const wchar_t* dir = _wgetenv(L"ZV_TEST_TLS_DIR");
    // An unset or empty variable gives "", which available treats as no server.
    if (!dir || !*dir) return L"";
    std::wstring path = dir;
    // For example, "/tmp/tls" becomes "Z:\tmp\tls".
    if (path[0] == L'/') path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::vector<std::wstring> requestFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\requests\\*.txt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(folder + L"\\requests\\" + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorting by name fixes the order that requests() returns.
    std::sort(names.begin(), names.end());
    return names;
}

void deleteTree(const std::wstring& path) {
    // pFrom must end with two nulls: the one appended here plus the string's own terminator. The
    // result is ignored, so a missing folder is not an error.
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        // Names match case-insensitively and the first match wins. For "Content-Length:  12",
        // leading spaces are skipped and "12" is returned; an absent header gives "".
        if (colon == std::string::npos || lower(line.substr(0, colon)) != lower(name)) continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "";
}

bool TestHttpsServer::available() { return !stateFolder().empty(); }

TestHttpsServer::TestHttpsServer() : folder_(stateFolder()) {
    std::istringstream ports(readFileBytes(folder_ + L"\\ports"));
    std::string name;
    int port = 0;
    // The file is whitespace-separated name and number pairs; unknown names are read and ignored.
    while (ports >> name >> port) {
        if (name == "trusted") trustedPort = static_cast<INTERNET_PORT>(port);
        if (name == "untrusted") untrustedPort = static_cast<INTERNET_PORT>(port);
        if (name == "refused") refusedPort = static_cast<INTERNET_PORT>(port);
    }
    for (const auto& file : requestFiles(folder_)) DeleteFileW(file.c_str());
    script({});
    deleteTree(folder_ + L"\\files");
}

void TestHttpsServer::serve(const std::string& urlPath, const std::string& bytes) const {
    std::wstring path = folder_ + L"\\files";
    // Each byte is widened as is, with no UTF-8 decoding. For example, "/fw/a.bin" becomes
    // folder\files\fw\a.bin.
    for (char c : urlPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    // Starting past the backslash after the folder, this creates folder\files and then each deeper
    // directory. The last component has no trailing backslash, so it is left for the file itself.
    for (size_t at = folder_.size() + 1; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

void TestHttpsServer::script(const std::vector<ScriptedReply>& replies) const {
    std::string text;
    for (const auto& [status, body, msPerByte] : replies) {
        text += std::to_string(status);
        // A zero msPerByte is left out. For example, {200, "ok", 5} becomes "200@5 ok" and {404,
        // "x", 0} becomes "404 x".
        if (msPerByte) text += "@" + std::to_string(msPerByte);
        text += " " + body + "\n";
    }
    if (FILE* file = _wfopen((folder_ + L"\\replies.txt").c_str(), L"wb")) {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
}

std::vector<RecordedRequest> TestHttpsServer::requests() const {
    std::vector<RecordedRequest> result;
    for (const auto& file : requestFiles(folder_)) {
        const std::string raw = readFileBytes(file);
        RecordedRequest request;
        const size_t lineEnd = raw.find("\r\n");
        const size_t headersEnd = raw.find("\r\n\r\n");
        // A record without a request-line end or a blank line is skipped.
        if (lineEnd == std::string::npos || headersEnd == std::string::npos) continue;
        request.requestLine = raw.substr(0, lineEnd);
        // The headers keep the last header's CRLF but not the blank line, and the body is
        // everything after it.
        request.headers = raw.substr(lineEnd + 2, headersEnd + 2 - (lineEnd + 2));
        request.body = raw.substr(headersEnd + 4);
        result.push_back(std::move(request));
    }
    return result;
}

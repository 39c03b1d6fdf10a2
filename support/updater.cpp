/*
 * Runs the background auto-update. A thread started once sleeps, then on each wake checks, for an
 * installed copy with auto-update on, whether the feed offers a newer signed version.
 * checkAndInstallUpdate fetches and verifies the feed, limits how often one version's installer is
 * started using two stored settings, and defers while the user is busy. It then downloads the
 * installer, checks its size, hash and header, saves it in a held folder under the temporary
 * folder, reopens and rechecks it, and starts it. Its result sets how long the schedule sleeps
 * before the next check.
 */
#include "support/updater.h"

#include "devices/handles.h"
#include "devices/win32_api.h"
#include "state/settings.h"
#include "support/temp_path.h"

#include <atomic>
#include <vector>

#ifndef ZV_UPDATE_HOST
#define ZV_UPDATE_HOST L"zorvane.example"
#endif

namespace {

// A tried version is at most four parts of six digits; a longer stored text
// cannot equal a feed's version, so it may as well read as absent.
constexpr DWORD kVeskUpdateTriedBytes = 256;

// exchange makes every call after the first, from any thread, return without starting another
// thread.
std::atomic<bool> updateThreadStarted{false};

// Opens the update folder itself, not what a link in its place leads to, and
// keeps it from being deleted, renamed or made into a link while held: the
// installer is saved, checked and started under one and the same folder.
UniqueHandle holdPlainFolder(const std::wstring& folder) {
    // BACKUP_SEMANTICS is what lets CreateFileW open a folder; sharing only reads refuses other
    // openers that want to write, rename or delete while this handle lives.
    UniqueHandle held(::CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.valid()) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    // A reparse point means the path is a link or junction rather than a plain folder, and it is
    // rejected even though it opened.
    if (!win32().GetFileInformationByHandle(held.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return held;
}

// Writes the body to a new file; a partial file is deleted.
bool saveInstaller(const std::wstring& path, const std::string& body) {
    // CREATE_ALWAYS replaces any older file of that name; a share mode of 0 keeps anyone else from
    // opening it during the write.
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    // After checkInstallerBody the body is at most 64 MiB, so the DWORD cast keeps its full size;
    // a short write counts as failure.
    const bool ok = ::WriteFile(file.get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr) &&
                    written == body.size();
    // Closed first so that the delete is not held up by this very handle.
    file.reset();
    if (!ok) ::DeleteFileW(path.c_str());
    return ok;
}

// Opens the saved installer so that nobody can change, replace or delete it
// while it is held, and checks that what is held is what the feed signed.
// The start then runs these very bytes.
UniqueHandle holdCheckedInstaller(const std::wstring& path, const UpdateFeed& feed) {
    // Sharing only reads lets the process start read the image, while writes, renames and deletes
    // by others are refused until the handle closes.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!win32().GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Compared before allocating, so the buffer is bounded by the feed's size, which is itself at
    // most 64 MiB.
    if (size != feed.size) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        return {};
    // Rechecks size, hash and the MZ header on the bytes now on disk, not on the downloaded copy.
    if (!checkInstallerBody(bytes, feed)) return {};
    return file;
}

std::optional<std::wstring> storedTriedVersion() {
    std::wstring version;
    // A value that is missing or unreadable counts as no tried version.
    if (!readSettingString(kVeskUpdateTried, kVeskUpdateTriedBytes, version)) return std::nullopt;
    return version;
}

std::optional<DWORD> storedTries() {
    DWORD tries = kVeskUpdateTriesDefault;
    if (!readSettingDword(kVeskUpdateTries, tries)) return std::nullopt;
    return tries;
}

}  // namespace

DWORD nextDelayMs(UpdateCheckResult result) {
    // Only NothingDone waits the full period; Postponed and InstallerStarted bring the next check
    // sooner.
    return result == UpdateCheckResult::NothingDone ? kCheckPeriodMs : kCheckAgainSoonMs;
}

std::wstring trimTrailingSlashes(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

bool sameFolder(const std::wstring& exePath, const std::wstring& installLocation) {
    const size_t slash = exePath.rfind(L'\\');
    // Example: "C:\App\z.exe" gives the folder "C:\App", and an install location of "C:\App\"
    // trims to the same; the comparison ignores case. A path with no backslash gives an empty
    // folder.
    const std::wstring folder = trimTrailingSlashes(slash == std::wstring::npos ? L"" : exePath.substr(0, slash));
    return lstrcmpiW(folder.c_str(), trimTrailingSlashes(installLocation).c_str()) == 0;
}

std::wstring widenAscii(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

DWORD attemptCount(const std::optional<std::wstring>& tried, const std::optional<DWORD>& tries,
                   const std::string& feedVersion) {
    // A different or missing tried version starts the count again at 0; the same version with no
    // stored count also reads as 0.
    if (!tried || *tried != widenAscii(feedVersion)) return 0;
    return tries.value_or(0);
}

bool mayStartAgain(DWORD count) {
    return count < kMaxInstallerStarts;
}

bool shouldPostpone(HRESULT queried, QUERY_USER_NOTIFICATION_STATE state) {
    // When the query itself fails, the state is ignored and the update goes ahead.
    return SUCCEEDED(queried) &&
           (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE);
}

bool checkInstallerBody(const std::string& body, const UpdateFeed& feed) {
    if (body.size() != feed.size) return false;
    std::string hex;
    if (!sha256Hex(body, hex) || hex != feed.sha256) return false;
    // Executables begin with the bytes M and Z; a body that matches size and hash but lacks them
    // is still refused.
    return body.size() >= 2 && body[0] == 'M' && body[1] == 'Z';
}

std::wstring autostartTaskText(bool autostartEnabled) {
    return autostartEnabled ? L"autostart" : L"!autostart";
}

std::wstring buildInstallerCommandLine(const std::wstring& installerPath, const std::wstring& task) {
    // Example: path C:\T\a.exe and task !autostart give "C:\T\a.exe" then kInstallerSwitches then
    // "!autostart", with path and task each quoted.
    return L"\"" + installerPath + L"\"" + kInstallerSwitches + L"\"" + task + L"\"";
}

bool readRegistryString(const wchar_t* key, const wchar_t* name, std::wstring& text) {
    constexpr DWORD kTextOnly = RRF_RT_REG_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    // The first call asks only for the size in bytes, terminator included; a size of 0 or 1 is
    // treated as no value.
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, kTextOnly, nullptr, nullptr, &size) != ERROR_SUCCESS || size <= 1)
        return false;
    // One unit beyond the reported size keeps the buffer terminated when the value fills it
    // exactly.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, kTextOnly, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
        return false;
    text = buffer.data();
    return true;
}

std::wstring getModuleFilePath() { return programFilePath(); }

bool isInstalledCopy() {
    std::wstring location;
    // With no install location recorded this is not the installed copy, so the schedule never
    // checks.
    if (!readRegistryString(kInstallerUninstallKey, kInstallLocationValue, location)) return false;
    return sameFolder(getModuleFilePath(), location);
}

UpdateEnvironment productUpdateEnvironment() {
    UpdateEnvironment environment;
    environment.endpoint = {ZV_UPDATE_HOST, INTERNET_DEFAULT_HTTPS_PORT};
    // Null when the build has no key, and checkAndInstallUpdate then accepts no feed.
    environment.key = builtInUpdateKey();
    return environment;
}

UpdateCheckResult checkAndInstallUpdate(const UpdateEnvironment& env) {
    constexpr auto nothing = UpdateCheckResult::NothingDone;
    const std::wstring userAgent = kUpdateUserAgentPrefix + widenAscii(kBuiltInVersion);
    std::string body;
    if (!httpsGet(env.endpoint, userAgent, std::wstring(kUpdateFilesPath) + kUpdateFeedName, body,
                  kUpdateFeedCap))
        return nothing;
    UpdateFeed feed;
    // The signature is checked against the key in env.
    if (!parseUpdateFeed(body, feed) || !env.key || !verifyFeedSignature(feed, *env.key)) return nothing;
    // Only a strictly newer, valid version goes on; equal, older or unparsable versions stop here.
    if (compareVersions(feed.version, kBuiltInVersion) != 1) return nothing;

    const DWORD count = attemptCount(storedTriedVersion(), storedTries(), feed.version);
    // Once a version has reached the start limit, no further start is tried until the feed offers
    // another version.
    if (!mayStartAgain(count)) return nothing;

    QUERY_USER_NOTIFICATION_STATE state{};
    const HRESULT queried = win32().SHQueryUserNotificationState(&state);
    // Postponed returns before any download, and nextDelayMs then asks for the sooner check.
    if (shouldPostpone(queried, state)) return UpdateCheckResult::Postponed;

    const std::wstring file = widenAscii(feed.file);
    std::string installer;
    if (!httpsGet(env.endpoint, userAgent, kUpdateFilesPath + file, installer, kInstallerCap)) return nothing;
    // Checked in memory before anything is written, so a download that fails the check never
    // reaches disk.
    if (!checkInstallerBody(installer, feed)) return nothing;
    const std::wstring temp = tempFolderPath();
    if (temp.empty()) return nothing;

    const std::wstring folder = temp + kUpdateFolderName;
    // The result is ignored because the folder may already exist; holdPlainFolder does the real
    // test.
    CreateDirectoryW(folder.c_str(), nullptr);
    // A folder someone made in advance as a link, or swaps for one later,
    // could lead the file, or the start, elsewhere.
    const UniqueHandle heldFolder = holdPlainFolder(folder);
    if (!heldFolder.valid()) return nothing;
    const std::wstring path = folder + L"\\" + file;
    // The file name passed the name-character check in parseUpdateFeed, so the path names a file
    // directly inside the held folder.
    if (!saveInstaller(path, installer)) return nothing;
    if (env.atStage) env.atStage(UpdateStage::InstallerSaved, path);

    // Held open from here through CreateProcessW, so the bytes that are started are the ones just
    // checked.
    UniqueHandle held = holdCheckedInstaller(path, feed);
    if (!held.valid()) return nothing;
    // Recorded before the start, so a start that fails still uses up one of the allowed attempts.
    writeSettingString(kVeskUpdateTried, widenAscii(feed.version));
    writeSettingDword(kVeskUpdateTries, count + 1);

    std::wstring commandLine = buildInstallerCommandLine(path, autostartTaskText(isAutostartEnabled()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (env.atStage) env.atStage(UpdateStage::InstallerStarting, path);
    // The installer runs with the update folder as its working directory and inherits no handles.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return nothing;
    // Both handles are closed at once; the updater does not wait for the installer.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return UpdateCheckResult::InstallerStarted;
}

void runUpdateSchedule(const std::function<bool()>& autoUpdateEnabled, const std::function<bool()>& installedCopy,
                       const std::function<UpdateCheckResult()>& check, unsigned wakes) {
    // One delay before the very first check, then a period chosen on each wake.
    win32().Sleep(kFirstCheckDelayMs);
    // A wakes value of 0 loops forever; a positive value stops after that many wakes.
    for (unsigned wake = 0; wakes == 0 || wake < wakes; ++wake) {
        DWORD delay = kCheckPeriodMs;
        // When auto-update is off or this is not the installed copy, check is not called and the
        // full period follows.
        if (autoUpdateEnabled() && installedCopy()) delay = nextDelayMs(check());
        win32().Sleep(delay);
    }
}

UpdateCheckResult checkAndInstallUpdate() { return checkAndInstallUpdate(productUpdateEnvironment()); }

DWORD WINAPI runUpdateThread(LPVOID) {
    runUpdateSchedule(isAutoUpdateEnabled, isInstalledCopy, [] { return checkAndInstallUpdate(); });
    return 0;
}

void startUpdateThread() {
    // If CreateThread fails the flag stays set, so no later call tries again.
    if (updateThreadStarted.exchange(true)) return;
    HANDLE thread = CreateThread(nullptr, 0, runUpdateThread, nullptr, 0, nullptr);
    // Closing the handle does not stop the thread.
    if (thread) CloseHandle(thread);
}

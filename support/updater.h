#pragma once
// Automatic update of an installed copy: a thread that asks the update host
// for the signed feed two minutes after start and every six hours, downloads
// a newer installer, checks it against the feed and starts it silently. The
// setting, the attempt count and autostart come from the settings store.
#include "support/https_get.h"
#include "support/update_feed.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The running version, compared with the feed and sent in the user agent.
inline constexpr char kBuiltInVersion[] = "1.0.8.1";
inline constexpr wchar_t kUpdateUserAgentPrefix[] = L"Zorvane-vesk/";
inline constexpr wchar_t kUpdateFilesPath[] = L"/files/programmy/zorvane/";
inline constexpr wchar_t kUpdateFeedName[] = L"latest.json";
inline constexpr size_t kUpdateFeedCap = 8192;
inline constexpr size_t kInstallerCap = 67108864;  // 64 MiB
inline constexpr wchar_t kUpdateFolderName[] = L"Zorvane-update";
inline constexpr wchar_t kInstallerSwitches[] =
    L" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /VESKUPDATE=1 /MERGETASKS=";
// The installer's uninstall entry, per user, and the folder it installed into.
inline constexpr wchar_t kInstallerUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0C1A4E7D-5B2F-4A96-8E3C-71D9B2F0A6E5}_is1";
inline constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";

// Each installer version gets at most this many starts.
inline constexpr DWORD kMaxInstallerStarts = 2;

inline constexpr DWORD kFirstCheckDelayMs = 120000;  // 2 minutes after start
inline constexpr DWORD kCheckPeriodMs = 21600000;    // 6 hours
inline constexpr DWORD kCheckAgainSoonMs = 1800000;  // 30 minutes

enum class UpdateCheckResult { NothingDone = 0, Postponed = 1, InstallerStarted = 2 };

// Moments of a check a test may act at, with the installer's path.
enum class UpdateStage {
    InstallerSaved,    // written and closed, before it is opened again and checked
    InstallerStarting  // checked and held open; CreateProcessW comes next
};

// Where one check goes and what it trusts: the build's host and key in the
// product; tests bring their own server and key.
struct UpdateEnvironment {
    HttpsEndpoint endpoint;                // the update host
    const UpdatePublicKey* key = nullptr;  // none: every feed is rejected
    std::function<void(UpdateStage, const std::wstring& installerPath)> atStage;  // tests only
};

// The build's update host on port 443 and the build's key.
UpdateEnvironment productUpdateEnvironment();

// One complete check, in order: feed, signature, version, attempts, the
// user's state, the download and its checks, the saved file, the start.
UpdateCheckResult checkAndInstallUpdate(const UpdateEnvironment& environment);
UpdateCheckResult checkAndInstallUpdate();

// Starts the update thread once per process; later calls do nothing.
void startUpdateThread();
DWORD WINAPI runUpdateThread(LPVOID);

// The thread's cadence: the first wait, then at every wake a check while both
// gates hold (read anew each time) and the wait its result asks for. Waits go
// through the platform seam's Sleep. Stops after `wakes` wakes, or never when 0.
void runUpdateSchedule(const std::function<bool()>& autoUpdateEnabled, const std::function<bool()>& installedCopy,
                       const std::function<UpdateCheckResult()>& check, unsigned wakes = 0);

// This copy runs from the folder its installer recorded.
bool isInstalledCopy();

// Small pure rules of the check.
DWORD nextDelayMs(UpdateCheckResult result);
bool sameFolder(const std::wstring& exePath, const std::wstring& installLocation);
std::wstring trimTrailingSlashes(std::wstring path);
std::wstring widenAscii(const std::string& text);
DWORD attemptCount(const std::optional<std::wstring>& tried, const std::optional<DWORD>& tries,
                   const std::string& feedVersion);
bool mayStartAgain(DWORD count);
bool shouldPostpone(HRESULT queried, QUERY_USER_NOTIFICATION_STATE state);
bool checkInstallerBody(const std::string& body, const UpdateFeed& feed);
std::wstring autostartTaskText(bool autostartEnabled);
std::wstring buildInstallerCommandLine(const std::wstring& installerPath, const std::wstring& task);

// A REG_SZ under HKEY_CURRENT_USER; false when missing, empty of bytes or unreadable.
bool readRegistryString(const wchar_t* key, const wchar_t* name, std::wstring& text);
// The running executable's full path, however long.
std::wstring getModuleFilePath();

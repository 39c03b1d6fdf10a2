// The updater's rules apart from the network: the installed-copy gate, the
// attempt count, postponement, the installer checks and command line, and the
// thread's cadence on the virtual clock.
#include "support/updater.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

TEST(UpdateGate, InstalledCopyComparesFoldersIgnoringCaseAndTrailingSlashes) {
    // sameFolder takes the exe path up to its last backslash. It compares that with the location
    // without regard to case, after trimming trailing slashes and backslashes. A parent folder or
    // the exe path itself does not match.
    const std::wstring exe = L"C:\\Program Files\\Zorvane\\Zorvane.exe";
    struct Case {
        const wchar_t* location;
        bool installed;
    } cases[] = {
        {L"c:\\program files\\zorvane\\", true},
        {L"C:\\Program Files\\Zorvane//", true},
        {L"C:\\Program Files\\Zorvane", true},
        {L"C:\\Program Files\\", false},
        {L"C:\\Program Files\\Zorvane\\Zorvane.exe", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameFolder(exe, c.location), c.installed) << c.location;
    EXPECT_TRUE(sameFolder(L"Zorvane.exe", L""));  // no backslash: an empty folder
    EXPECT_EQ(trimTrailingSlashes(L"C:\\a\\/\\"), L"C:\\a");
    EXPECT_EQ(trimTrailingSlashes(L"\\\\"), L"");
}

TEST(UpdateGate, InstalledCopyReadsTheInstallersUninstallEntry) {
    ScratchRegistry registry;
    // isInstalledCopy reads InstallLocation under the installer's uninstall key in HKCU and
    // compares it with this module's folder. With no entry, the copy counts as unpacked.
    EXPECT_FALSE(isInstalledCopy());  // no entry: an unpacked copy

    const auto setLocation = [](const std::wstring& text) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kInstallerUninstallKey, kInstallLocationValue, REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    };
    std::wstring folder = testExecutableFolder();
    // This ensures the folder really holds the running test executable, so the true case below is
    // meaningful.
    ASSERT_EQ(getModuleFilePath().substr(0, folder.size()), folder);
    // Upper-casing the stored text checks that the comparison ignores case.
    for (auto& c : folder)
        c = static_cast<wchar_t>(std::towupper(c));
    setLocation(folder + L"\\");
    EXPECT_TRUE(isInstalledCopy());
    // The parent folder does not count as the install folder. An empty location fails too, because
    // the executable's folder is not empty.
    setLocation(folder.substr(0, folder.rfind(L'\\')));
    EXPECT_FALSE(isInstalledCopy());
    setLocation(L"");
    EXPECT_FALSE(isInstalledCopy());
}

TEST(UpdateAttempts, EachVersionGetsTwoStarts) {
    const std::optional<std::wstring> none;
    struct Case {
        std::optional<std::wstring> tried;
        std::optional<DWORD> tries;
        DWORD count;
        bool start;
    } cases[] = {
        {none, 5, 0, true},
        {L"1.0.9.0", std::nullopt, 0, true},
        {L"1.0.9.0", 1, 1, true},
        {L"1.0.9.0", 2, 2, false},
        {L"1.0.9.1", 7, 0, true},
        {L"1.0.9.0 ", 7, 0, true},
        {L"1.0.9.0", 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        // The stored count applies only when the stored version text equals the feed version
        // exactly; a trailing space breaks the match. Otherwise the count is 0, and a missing
        // count is 0. Two starts are allowed (0 and 1), and 0xFFFFFFFF stays blocked rather than
        // wrapping.
        const DWORD count = attemptCount(c.tried, c.tries, "1.0.9.0");
        EXPECT_EQ(count, c.count) << c.tried.value_or(L"(none)");
        EXPECT_EQ(mayStartAgain(count), c.start) << c.tried.value_or(L"(none)");
    }
    // Each byte widens to the same code unit, so 0xE9 becomes U+00E9.
    EXPECT_EQ(widenAscii("1.0\xE9"), std::wstring(L"1.0\u00E9"));
}

TEST(UpdatePostponement, OnlyABusyUserPostpones) {
    struct Case {
        HRESULT result;
        QUERY_USER_NOTIFICATION_STATE state;
        bool postpone;
    } cases[] = {
        {S_OK, QUNS_BUSY, true},
        {S_OK, QUNS_RUNNING_D3D_FULL_SCREEN, true},
        {S_OK, QUNS_PRESENTATION_MODE, true},
        {S_OK, QUNS_NOT_PRESENT, false},
        {S_OK, QUNS_ACCEPTS_NOTIFICATIONS, false},
        {S_OK, QUNS_QUIET_TIME, false},
        {E_FAIL, QUNS_PRESENTATION_MODE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldPostpone(c.result, c.state), c.postpone) << c.state << " " << c.result;
    // Nothing done waits 6 hours. A postponement or a started installer waits 30 minutes.
    EXPECT_EQ(nextDelayMs(UpdateCheckResult::NothingDone), 21600000u);
    EXPECT_EQ(nextDelayMs(UpdateCheckResult::Postponed), 1800000u);
    EXPECT_EQ(nextDelayMs(UpdateCheckResult::InstallerStarted), 1800000u);
}

TEST(UpdateInstaller, BodyMustMatchTheFeedExactly) {
    const std::string body = "MZ" + std::string(998, 'x');
    UpdateFeed feed;
    feed.size = body.size();
    ASSERT_TRUE(sha256Hex(body, feed.sha256));
    // A body passes only with the exact size, the exact lowercase digest and the leading "MZ".
    EXPECT_TRUE(checkInstallerBody(body, feed));
    EXPECT_FALSE(checkInstallerBody(body.substr(0, 999), feed));
    EXPECT_FALSE(checkInstallerBody(body + "x", feed));
    std::string changed = body;
    changed[500] = 'y';
    EXPECT_FALSE(checkInstallerBody(changed, feed));

    const std::string zm = "ZM" + std::string(998, 'x');
    UpdateFeed zmFeed = feed;
    ASSERT_TRUE(sha256Hex(zm, zmFeed.sha256));
    // Size and digest match here, so only the first two bytes cause the rejection.
    EXPECT_FALSE(checkInstallerBody(zm, zmFeed));
    UpdateFeed upper = feed;
    for (auto& c : upper.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The digest comparison is exact, so uppercase hex of the right digest fails.
    EXPECT_FALSE(checkInstallerBody(body, upper));
}

TEST(UpdateInstaller, CommandLineQuotesThePathAndTheTask) {
    // The path is quoted against spaces, the silent switches are fixed, and the task text is
    // quoted. A disabled autostart is written "!autostart".
    EXPECT_EQ(buildInstallerCommandLine(L"C:\\T\\Zorvane-update\\a.exe", autostartTaskText(true)),
              L"\"C:\\T\\Zorvane-update\\a.exe\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /VESKUPDATE=1 "
              L"/MERGETASKS=\"autostart\"");
    EXPECT_EQ(autostartTaskText(false), L"!autostart");
}

TEST(UpdateDownload, CapAllowsABodyOfExactlyTheCap) {
    // fitsCap(have, add, cap) holds when have plus add is at most cap. The SIZE_MAX case shows
    // that the sum does not wrap around to pass.
    EXPECT_TRUE(fitsCap(0, 8192, 8192));
    EXPECT_TRUE(fitsCap(8000, 192, 8192));
    EXPECT_FALSE(fitsCap(8000, 193, 8192));
    EXPECT_FALSE(fitsCap(0, SIZE_MAX, 8192));
    EXPECT_TRUE(fitsCap(8192, 0, 8192));
}

// The thread's cadence on the virtual clock: a script of gate values per
// wake, and the checks it ran with their virtual times.
TEST(UpdateSchedule, WaitsTwoMinutesThenSixHoursOrHalfAnHourAfterAPostponementOrAStart) {
    SimBus bus;
    const uint64_t start = bus.now();
    struct Wake {
        bool enabled, installed;
        UpdateCheckResult result;  // when the check runs
    };
    constexpr auto nothing = UpdateCheckResult::NothingDone;
    const std::vector<Wake> script = {
        {false, true, nothing},                             // setting off
        {true, false, nothing},                             // not installed
        {true, true, UpdateCheckResult::Postponed},         // busy: 30 minutes
        {true, true, UpdateCheckResult::InstallerStarted},  // started: 30 minutes
        {true, true, nothing},                              // 6 hours
        {false, true, nothing},                             // switched off again
    };
    size_t wake = 0;
    std::vector<uint64_t> enabledReads, installedReads, checks;
    runUpdateSchedule(
        [&] {
            // The setting is read first at every wake, so the number of earlier reads is this
            // wake's script index.
            wake = enabledReads.size();  // the setting is read first at every wake
            enabledReads.push_back(bus.now() - start);
            return script[wake].enabled;
        },
        [&] {
            installedReads.push_back(bus.now() - start);
            return script[wake].installed;
        },
        [&] {
            checks.push_back(bus.now() - start);
            return script[wake].result;
        },
        static_cast<unsigned>(script.size()));

    constexpr uint64_t m = 60000, h = 60 * m;
    // Each wake reads the setting; only when it is on, the installed-copy gate.
    const std::vector<uint64_t> wakes = {2 * m,          2 * m + 6 * h, 2 * m + 12 * h, 2 * m + 12 * h + 30 * m,
                                         2 * m + 13 * h, 2 * m + 19 * h};
    EXPECT_EQ(enabledReads, wakes);
    EXPECT_EQ(installedReads, (std::vector<uint64_t>{wakes[1], wakes[2], wakes[3], wakes[4]}));
    EXPECT_EQ(checks, (std::vector<uint64_t>{wakes[2], wakes[3], wakes[4]}));
    EXPECT_EQ(bus.now() - start, 2 * m + 25 * h);
}

}  // namespace

// One update check end to end: the feed and the installer come from the local
// HTTPS server on "localhost", feeds are signed with the test key, and the
// installer that starts is a stand-in that records its command line.
#include "devices/win32_api.h"
#include "state/settings.h"
#include "support/temp_path.h"
#include "support/updater.h"
#include "tests/sim/feed_signer.h"
#include "tests/sim/https_server.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_notification.h"
#include "tests/state/registry_values.h"
#include "update_test_keys.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

// The feed's path, and the folder under which the feed's file name is fetched, both served by the
// local server.
const std::string kFeedPath = "/files/programmy/zorvane/latest.json";
const std::string kFilesPath = "/files/programmy/zorvane/";

// A request the server received, in the parts these tests look at.
struct Seen {
    std::string method, path, userAgent;
};

// Splits each "METHOD PATH VERSION" request line at its first two spaces. The method is before the
// first space and the path lies between the two.
std::vector<Seen> seen(const TestHttpsServer& server) {
    std::vector<Seen> out;
    for (const auto& r : server.requests()) {
        const size_t space = r.requestLine.find(' ');
        const size_t end = r.requestLine.find(' ', space + 1);
        out.push_back({r.requestLine.substr(0, space), r.requestLine.substr(space + 1, end - space - 1),
                       r.header("User-Agent")});
    }
    return out;
}

// Counts requests for exactly that path across everything the server has logged so far.
int count(const TestHttpsServer& server, const std::string& path) {
    int n = 0;
    for (const auto& r : seen(server)) n += r.path == path;
    return n;
}

// Any successful attribute read counts, so a file and a folder both exist by this test.
bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails each test at once when no local HTTPS server runs. Otherwise every check would
        // quietly end in NothingDone.
        ASSERT_TRUE(TestHttpsServer::available()) << "no local HTTPS server: ctest starts it (tools/test -R support)";
    }

    ScratchRegistry registry;  // the settings store
    ScratchFolder scratch;     // the temporary folder
    TestHttpsServer server;
    FeedSigner signer{kTestKeyXY, kTestKeyD};
    // Set by a test to act at a given stage of the check. Left empty, the environment's hook does
    // nothing.
    std::function<void(UpdateStage, const std::wstring&)> atStage;

    // Port 0 selects the trusted port, and tests pass untrustedPort or refusedPort to reach the
    // other listeners. The hook reads atStage at call time, so a test may set it after the
    // environment is built.
    UpdateEnvironment environment(INTERNET_PORT port = 0) {
        UpdateEnvironment env;
        env.endpoint = {L"localhost", port ? port : server.trustedPort};
        env.key = &signer.publicKey();
        env.atStage = [this](UpdateStage stage, const std::wstring& path) {
            if (atStage) atStage(stage, path);
        };
        return env;
    }

    // The attempt record as stored: "VeskUpdateTried" and "VeskUpdateTries".
    struct Attempt {
        RawValue tried, tries;
        bool none() const { return !tried.present && !tries.present; }
    };
    static Attempt attempt() { return {rawValue(kVeskUpdateTried), rawValue(kVeskUpdateTries)}; }
    // Tried must be a REG_SZ whose bytes end in a NUL. Tries must be a REG_DWORD, and a tries
    // value of any size other than four bytes reads as 0.
    static void expectAttempt(const std::wstring& version, DWORD tries) {
        const Attempt a = attempt();
        EXPECT_EQ(a.tried.type, static_cast<DWORD>(REG_SZ));
        std::wstring stored(reinterpret_cast<const wchar_t*>(a.tried.bytes.data()), a.tried.bytes.size() / 2);
        EXPECT_EQ(stored, version + L'\0');  // with its terminating NUL
        EXPECT_EQ(a.tries.type, static_cast<DWORD>(REG_DWORD));
        DWORD n = 0;
        if (a.tries.bytes.size() == sizeof(n)) memcpy(&n, a.tries.bytes.data(), sizeof(n));
        EXPECT_EQ(n, tries);
    }
    UpdateCheckResult check(INTERNET_PORT port = 0) { return checkAndInstallUpdate(environment(port)); }

    // The folder sits directly under tempFolderPath, which the scratch folder redirects for these
    // tests.
    std::wstring updateFolder() const { return tempFolderPath() + L"Zorvane-update"; }
    std::wstring installerPath(const std::string& file) const {
        // The file name is widened byte by byte, which maps the ASCII names used here unchanged.
        return updateFolder() + L"\\" + std::wstring(file.begin(), file.end());
    }

    // Publishes the feed's body and an installer under the feed's file name.
    void publishText(const std::string& feedText, const std::string& file, const std::string& installer) {
        server.serve(kFeedPath, feedText);
        server.serve(kFilesPath + file, installer);
    }
    UpdateFeed publish(const std::string& version, const std::string& file, const std::string& installer) {
        // Signs version, file name and installer bytes with the test key, then serves both feed
        // and installer. The returned feed lets a test compare against what was signed.
        const UpdateFeed feed = signedFeedFor(signer, version, file, installer);
        publishText(feedBody(feed), file, installer);
        return feed;
    }

    static std::string fakeInstaller() { return readFileBytes(testExecutableFolder() + L"\\fake_installer.exe"); }

    // What the stand-in installer recorded (command line, current folder),
    // once it has ended. The record is taken away, so the next call waits for
    // a start of its own. A stand-in that never records, or never ends, fails
    // the test.
    std::vector<std::wstring> startRecord(const std::wstring& installer) {
        const std::wstring record = installer + L".started";
        // Waits up to 2000 × 10 ms, about 20 seconds, for the record file to appear.
        for (int i = 0; i < 2000 && !exists(record); ++i)
            Sleep(10);
        if (!exists(record)) {
            ADD_FAILURE() << "the installer left no record of a start";
            return {};
        }
        // The stand-in is done once its file can be opened for writing and deletion.
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) {
            // An open with no sharing and write plus delete access succeeds only once no process
            // holds the installer file. Tries up to 500 × 10 ms.
            HANDLE h = CreateFileW(installer.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ended = h != INVALID_HANDLE_VALUE;
            if (ended)
                CloseHandle(h);
            else
                Sleep(10);
        }
        if (!ended) ADD_FAILURE() << "the installer did not end";
        const std::string bytes = readFileBytes(record);
        EXPECT_TRUE(DeleteFileW(record.c_str()));
        // The record is read as UTF-16 units. Lines end in LF, so a last line without one is not
        // returned.
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        std::vector<std::wstring> lines;
        for (size_t at = 0, stop; (stop = text.find(L'\n', at)) != std::wstring::npos; at = stop + 1)
            lines.push_back(text.substr(at, stop - at));
        return lines;
    }

    // Nothing downloaded beyond the feed, nothing saved, nothing recorded.
    void expectNothingTaken(const std::string& file, const std::string& what) {
        EXPECT_EQ(count(server, kFilesPath + file), 0) << what;
        EXPECT_FALSE(exists(installerPath(file))) << what;
        EXPECT_TRUE(attempt().none()) << what;
    }
};

TEST_F(UpdateCheck, NewerSignedFeedStartsTheCheckedInstallerWithTheSilentSwitches) {
    const std::string installer = fakeInstaller();
    ASSERT_GT(installer.size(), 1000u);
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    std::wstring exe = getModuleFilePath();
    // Uppercasing the path makes the first case check that the Run value is compared without
    // regard to letter case.
    for (auto& c : exe) c = static_cast<wchar_t>(std::towupper(c));
    // The Run value as the autostart setting writes it (in another letter case),
    // absent, and without its quotes.
    const struct {
        std::optional<std::wstring> run;
        const wchar_t* task;
    } cases[] = {{L"\"" + exe + L"\"", L"autostart"}, {std::nullopt, L"!autostart"}, {exe, L"!autostart"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.value_or(L"(no Run value)"));
        // Each case starts with no attempt record and no Run value, so each expects exactly one
        // start.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kVeskUpdateTried);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kVeskUpdateTries);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue);
        if (c.run) putText(kRunValue, *c.run, REG_SZ, kRunKey);
        publish("1.0.9.0", file, installer);

        ASSERT_EQ(check(), UpdateCheckResult::InstallerStarted);
        EXPECT_EQ(readFileBytes(installerPath(file)), installer);
        const auto record = startRecord(installerPath(file));
        ASSERT_EQ(record.size(), 2u);
        // Only the quoted module path as Run value gives "autostart". No value, or the path
        // without quotes, gives "!autostart".
        EXPECT_EQ(record[0], L"\"" + installerPath(file) +
                                 L"\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /VESKUPDATE=1 /MERGETASKS=\"" +
                                 c.task + L"\"");
        // The installer's current folder must be the update folder, compared with trailing slashes
        // stripped and case ignored.
        EXPECT_EQ(lstrcmpiW(trimTrailingSlashes(record[1]).c_str(), updateFolder().c_str()), 0) << record[1];
        expectAttempt(L"1.0.9.0", 1);
    }
    const auto requests = seen(server);
    // Three cases, each a feed GET followed by one installer GET, give six requests alternating
    // feed and file. Every request uses GET and the same user agent.
    ASSERT_EQ(requests.size(), 6u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, i % 2 == 0 ? kFeedPath : kFilesPath + file);
        EXPECT_EQ(requests[i].userAgent, "Zorvane-vesk/1.0.8.1");
    }
}

TEST_F(UpdateCheck, StartCountsPerVersion) {
    const std::string installer = fakeInstaller();
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, installer);

    // Two starts per version: a count of 2 for the feed's version blocks the check before any
    // download.
    putText(kVeskUpdateTried, L"1.0.9.0");
    putDword(kVeskUpdateTries, 2);  // both starts used
    EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    EXPECT_EQ(count(server, kFilesPath + file), 0);
    EXPECT_FALSE(exists(installerPath(file)));
    expectAttempt(L"1.0.9.0", 2);

    putDword(kVeskUpdateTries, 1);  // one start left
    // With one start left the installer starts, and the count rises to 2.
    EXPECT_EQ(check(), UpdateCheckResult::InstallerStarted);
    expectAttempt(L"1.0.9.0", 2);
    EXPECT_EQ(startRecord(installerPath(file)).size(), 2u);

    // A record for another version is replaced by the feed's version with a count of 1, whatever
    // its old count was.
    putText(kVeskUpdateTried, L"1.0.8.9");  // another version's count does not apply
    putDword(kVeskUpdateTries, 7);
    EXPECT_EQ(check(), UpdateCheckResult::InstallerStarted);
    expectAttempt(L"1.0.9.0", 1);
    EXPECT_EQ(startRecord(installerPath(file)).size(), 2u);
}

TEST_F(UpdateCheck, FeedThatIsNotNewerTakesNothing) {
    const std::string installer = "MZ small installer";
    // An equal version and two lower ones are each fetched as a feed only. No installer is
    // fetched, saved or recorded for them.
    for (const char* version : {"1.0.8.1", "1.0.8.0", "0.9.99.99"}) {
        const std::string file = std::string("setup-") + version + ".exe";
        publish(version, file, installer);
        EXPECT_EQ(check(), UpdateCheckResult::NothingDone) << version;
        expectNothingTaken(file, version);
    }
    EXPECT_EQ(count(server, kFeedPath), 3);
}

TEST_F(UpdateCheck, BusyUserPostponesBeforeAnyDownload) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, "MZ not really a program");
    // Busy, full-screen and presentation states postpone after exactly one query of the user's
    // state, before any installer GET.
    for (auto state : {QUNS_BUSY, QUNS_RUNNING_D3D_FULL_SCREEN, QUNS_PRESENTATION_MODE}) {
        SimNotificationState user(state);
        EXPECT_EQ(check(), UpdateCheckResult::Postponed) << state;
        EXPECT_EQ(user.queries, 1);
        expectNothingTaken(file, "postponed");
    }
    // Other states and a failed question do not postpone: the installer is fetched.
    int fetched = 0;
    // Not present and accepting notifications go ahead, and so does a failed query, even one that
    // reports presentation mode.
    for (auto [state, result] : {std::pair{QUNS_NOT_PRESENT, S_OK}, std::pair{QUNS_ACCEPTS_NOTIFICATIONS, S_OK},
                                 std::pair{QUNS_PRESENTATION_MODE, E_FAIL}}) {
        SimNotificationState user(state, result);
        check();  // the body is no program: it is saved, counted, and fails to start
        EXPECT_EQ(count(server, kFilesPath + file), ++fetched) << state;
        // Clearing the count after each round keeps the two-start limit from blocking the next
        // one.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kVeskUpdateTries);
    }
}

TEST_F(UpdateCheck, EveryChangedFeedByteIsRejectedOrChangesNoValue) {
    const std::string installer = "MZ" + std::string(40, '\x90');
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    const UpdateFeed feed = signedFeedFor(signer, "1.0.9.0", file, installer);
    const std::string text = feedBody(feed);
    std::string unchanged;  // the bytes whose change leaves every value as signed
    for (size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // Flips the low bit of each feed byte in turn.
        changed[i] ^= 0x01;
        UpdateFeed parsed;
        // A flip counts as accepted only if both parsing and signature verification pass. The
        // signed message and signature must then equal the original's.
        const bool accepted = parseUpdateFeed(changed, parsed) && verifyFeedSignature(parsed, signer.publicKey());
        if (accepted) {
            EXPECT_EQ(signedFeedMessage(parsed), signedFeedMessage(feed)) << "byte " << i;
            EXPECT_EQ(parsed.sig, feed.sig) << "byte " << i;
            unchanged += text[i];
            continue;
        }
        // The whole check for every third rejected byte: the path after a
        // rejection is the same for all of them.
        if (i % 3 != 0) continue;
        server.serve(kFeedPath, changed);
        // A changed file name would be fetched under that name: serve it too.
        if (parsed.file.size()) server.serve(kFilesPath + parsed.file, installer);
        server.serve(kFilesPath + file, installer);
        EXPECT_EQ(check(), UpdateCheckResult::NothingDone) << "byte " << i;
        const auto requests = seen(server);
        ASSERT_FALSE(requests.empty()) << "byte " << i << ": the feed was not asked for";
        // The last logged request must be the feed, so a rejected feed leads to no installer GET,
        // no update folder and no attempt record.
        EXPECT_EQ(requests.back().path, kFeedPath) << "byte " << i << ": fetched an installer";
        EXPECT_FALSE(exists(updateFolder())) << "byte " << i;
        EXPECT_TRUE(attempt().none()) << "byte " << i;
    }
    // Only the braces and the separators between members may change freely:
    // the feed is looked up, not parsed as JSON.
    EXPECT_EQ(unchanged, "{,,,,,}");
}

TEST_F(UpdateCheck, EveryChangedInstallerByteIsRejected) {
    const std::string installer = "MZ" + std::string(30, '\x90');
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, installer);
    // Checks a body one byte short, a body with a NUL appended, and every single-bit flip. Each
    // must be rejected against the signed feed, with nothing saved and no attempt recorded.
    std::vector<std::string> bodies = {installer.substr(0, installer.size() - 1), installer + '\0'};
    for (size_t i = 0; i < installer.size(); ++i) {
        bodies.push_back(installer);
        bodies.back()[i] ^= 0x01;
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        server.serve(kFilesPath + file, bodies[i]);
        EXPECT_EQ(check(), UpdateCheckResult::NothingDone) << "body " << i;
        EXPECT_FALSE(exists(installerPath(file))) << "body " << i;
        EXPECT_TRUE(attempt().none()) << "body " << i;
    }
    // A signed body that is not a program.
    publish("1.0.9.0", file, "ZM" + std::string(30, '\x90'));
    EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    EXPECT_FALSE(exists(installerPath(file)));
}

TEST_F(UpdateCheck, FeedOfExactly8192BytesIsReadAndOneMoreIsNot) {
    const std::string installer = "MZ not really a program";
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    const std::string text = feedBody(signedFeedFor(signer, "1.0.9.0", file, installer));
    const auto padded = [&](size_t size) {
        // Keeps the closing brace last and inserts spaces before it. A feed of n bytes gets size −
        // n spaces, so the result is exactly size bytes.
        return text.substr(0, text.size() - 1) + std::string(size - text.size(), ' ') + "}";
    };
    publishText(padded(8192), file, installer);
    // Only whether the installer was fetched matters here: a fetch means the 8192-byte feed was
    // accepted.
    check();
    EXPECT_EQ(count(server, kFilesPath + file), 1);
    publishText(padded(8193), file, installer);
    // At 8193 bytes the feed is refused, and the fetch count stays at 1.
    EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    EXPECT_EQ(count(server, kFilesPath + file), 1);
}

TEST_F(UpdateCheck, UntrustedCertificateOrNoServerTakesNothing) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    EXPECT_EQ(check(server.untrustedPort), UpdateCheckResult::NothingDone);
    EXPECT_EQ(check(server.refusedPort), UpdateCheckResult::NothingDone);
    // Neither the failed handshake nor the refused connection leaves a request in the server's
    // log.
    EXPECT_TRUE(seen(server).empty());
    EXPECT_FALSE(exists(updateFolder()));
}

TEST_F(UpdateCheck, FeedSignedByAnotherKeyOrWithoutAKeyTakesNothing) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    // Created with an empty second argument, this signer supplies only a public key, one the feed
    // was not signed with.
    FeedSigner other(kOtherKeyXY, "");
    publish("1.0.9.0", file, fakeInstaller());
    UpdateEnvironment env = environment();
    env.key = nullptr;
    EXPECT_EQ(checkAndInstallUpdate(env), UpdateCheckResult::NothingDone);
    env.key = &other.publicKey();
    EXPECT_EQ(checkAndInstallUpdate(env), UpdateCheckResult::NothingDone);
    expectNothingTaken(file, "another key");
}

TEST_F(UpdateCheck, InstallerIsHeldAgainstChangesWhileItStarts) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    bool tried = false;
    // At InstallerStarting, the saved file must refuse a write open even with full sharing, and
    // must refuse deletion and renaming, so the file that starts is the file that was checked.
    atStage = [&](UpdateStage stage, const std::wstring& path) {
        if (stage != UpdateStage::InstallerStarting) return;
        tried = true;
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
        EXPECT_FALSE(exists(path + L".moved"));
    };
    EXPECT_EQ(check(), UpdateCheckResult::InstallerStarted);
    EXPECT_TRUE(tried);
    EXPECT_EQ(startRecord(installerPath(file)).size(), 2u);
}

TEST_F(UpdateCheck, InstallerChangedAfterSavingIsNotStarted) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    // At InstallerSaved the hook overwrites 7 bytes at offset 200, within the installer the first
    // test requires to exceed 1000 bytes. The check must notice and start nothing.
    atStage = [&](UpdateStage stage, const std::wstring& path) {
        if (stage != UpdateStage::InstallerSaved) return;
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        SetFilePointer(writer, 200, nullptr, FILE_BEGIN);
        DWORD written = 0;
        WriteFile(writer, "changed", 7, &written, nullptr);
        CloseHandle(writer);
    };
    EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    EXPECT_TRUE(attempt().none());
    EXPECT_FALSE(exists(installerPath(file) + L".started"));
}

TEST_F(UpdateCheck, UpdateFolderThatIsNoFolderTakesNothing) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    // A plain file at the update folder's path under the scratch temp folder makes the check give
    // up without an attempt record.
    scratch.write(L"temp\\Zorvane-update", "a file where the folder belongs");
    EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    EXPECT_TRUE(attempt().none());
}

// Wine cannot make a junction: this stand-in answers for every folder held
// open that it is a reparse point, as Windows does for a junction opened itself.
class FoldersAnswerAsLinks {
public:
    // Copies the active Win32 table, replaces one entry and installs the copy, and the destructor
    // puts back the previous table. Copying is deleted because the installed table is this
    // object's api_.
    FoldersAnswerAsLinks() : previous_(&win32()) {
        api_ = *previous_;
        api_.GetFileInformationByHandle = [](HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) -> BOOL {
            // The real call runs first, and its failure passes through unchanged.
            if (!::GetFileInformationByHandle(handle, info)) return FALSE;
            if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            return TRUE;
        };
        installWin32Api(&api_);
    }
    ~FoldersAnswerAsLinks() { installWin32Api(previous_); }
    FoldersAnswerAsLinks(const FoldersAnswerAsLinks&) = delete;
    FoldersAnswerAsLinks& operator=(const FoldersAnswerAsLinks&) = delete;

private:
    const Win32Api* previous_;
    Win32Api api_{};
};

TEST_F(UpdateCheck, UpdateFolderThatIsALinkTakesNothing) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    {
        FoldersAnswerAsLinks links;
        EXPECT_EQ(check(), UpdateCheckResult::NothingDone);
    }
    EXPECT_FALSE(exists(installerPath(file)));
    EXPECT_TRUE(attempt().none());
    // The same folder, a plain one now, takes the update.
    EXPECT_EQ(check(), UpdateCheckResult::InstallerStarted);
    EXPECT_EQ(startRecord(installerPath(file)).size(), 2u);
}

TEST_F(UpdateCheck, UpdateFolderIsHeldAgainstASwapWhileTheInstallerStarts) {
    const std::string file = "Zorvane-setup-1.0.9.0.exe";
    publish("1.0.9.0", file, fakeInstaller());
    bool tried = false;
    // No stage filter: at every stage the folder must refuse to be renamed. If a rename does
    // succeed, the folder is moved back so later stages still find it.
    atStage = [&](UpdateStage stage, const std::wstring&) {
        tried = true;
        // Moved aside (to put a link in its place), the folder would be
        // looked up again by the start and lead elsewhere.
        const std::wstring aside = updateFolder() + L".aside";
        EXPECT_FALSE(MoveFileW(updateFolder().c_str(), aside.c_str())) << static_cast<int>(stage);
        if (exists(aside)) MoveFileW(aside.c_str(), updateFolder().c_str());
    };
    EXPECT_EQ(check(), UpdateCheckResult::InstallerStarted);
    EXPECT_TRUE(tried);
    EXPECT_EQ(startRecord(installerPath(file)).size(), 2u);
    // Let go once the installer has started.
    EXPECT_TRUE(MoveFileW(updateFolder().c_str(), (updateFolder() + L".aside").c_str()));
}

TEST(UpdateDownload, HttpsGetTakesOnlyStatus200WithinTheCap) {
    ASSERT_TRUE(TestHttpsServer::available()) << "no local HTTPS server: ctest starts it (tools/test -R support)";
    TestHttpsServer server;
    const HttpsEndpoint endpoint{L"localhost", server.trustedPort};
    server.serve("/files/a.bin", std::string(100, 'a'));
    std::string out = "old";
    // The cap is inclusive: a 100-byte body passes with a cap of 100.
    EXPECT_TRUE(httpsGet(endpoint, L"ua", L"/files/a.bin", out, 100));
    EXPECT_EQ(out, std::string(100, 'a'));
    // With a cap of 99 the call fails and leaves the output empty, replacing what it held before.
    EXPECT_FALSE(httpsGet(endpoint, L"ua", L"/files/a.bin", out, 99));
    EXPECT_TRUE(out.empty());
    // Any status but 200 fails, a body or not.
    server.script({{404, "missing"}, {500, "oops"}, {201, "{}"}});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(httpsGet(endpoint, L"ua", L"/files/missing.bin", out, 100)) << i;
    const auto requests = seen(server);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().userAgent, "ua");
    // A refused connection and an untrusted certificate both fail.
    EXPECT_FALSE(httpsGet({L"localhost", server.refusedPort}, L"ua", L"/files/a.bin", out, 100));
    EXPECT_FALSE(httpsGet({L"localhost", server.untrustedPort}, L"ua", L"/files/a.bin", out, 100));
}

}  // namespace

// The console listing and the dump: line formats, the dump file, and the real
// modes end to end with standard output redirected to a file.
#include "support/console_listing.h"
#include "support/device_report.h"
#include "support/temp_path.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// Sets only the name, connection and key; every other field keeps DeviceReading's default until a
// test overrides it.
DeviceReading reading(std::wstring name, std::wstring connection, std::wstring key) {
    DeviceReading r;
    r.name = std::move(name);
    r.connection = std::move(connection);
    r.key = std::move(key);
    return r;
}

TEST(ReadingLine, PiecesComeInOrderWithTheirSeparators) {
    auto r = reading(L"DeathAdder V3", L"2.4 GHz receiver", L"razer:00B7");
    r.percent = 0;
    r.charging = true;
    r.millivolts = 3900;
    // Order: name, bracketed connection, the brand in braces, the state, comma-separated extras,
    // three spaces, then the key in parentheses; a percent of 0 still prints as 0%.
    EXPECT_EQ(formatReadingLine(r, L"Razer"),
              L"DeathAdder V3  [2.4 GHz receiver]  {Razer}  0%, charging, 3900 mV   (razer:00B7)\n");

    auto buds = reading(L"Galaxy Buds2", L"Bluetooth", L"galaxybuds:AA");
    buds.percent = 75;
    buds.detail = L"L 80% R 70%";
    // An empty brand leaves no braces, and the detail follows the percent in parentheses.
    EXPECT_EQ(formatReadingLine(buds, L""), L"Galaxy Buds2  [Bluetooth]  75% (L 80% R 70%)   (galaxybuds:AA)\n");
}

TEST(ReadingLine, StateIsTheFirstThatApplies) {
    // Rows run from the strongest state down: not connected beats asleep, asleep beats status
    // text, status text beats the percent, and -1 with no status prints unknown.
    struct Case {
        bool connected, asleep;
        const wchar_t* status;
        int32_t percent;
        const wchar_t* state;
    } cases[] = {
        {false, true, L"High", 50, L"off / not connected"},
        {true, true, L"High", 50, L"asleep"},
        {true, false, L"High", 40, L"High"},
        {true, false, L"", -1, L"unknown"},
        {true, false, L"", 100, L"100%"},
    };
    for (const auto& c : cases) {
        auto r = reading(L"M", L"USB cable", L"x:1");
        r.connected = c.connected;
        r.asleep = c.asleep;
        r.status = c.status;
        r.percent = c.percent;
        EXPECT_EQ(formatReadingLine(r, L""), L"M  [USB cable]  " + std::wstring(c.state) + L"   (x:1)\n") << c.state;
    }
}

TEST(DumpFile, BytesAreUtf8WithAByteOrderMarkAndCrLf) {
    // Worked bytes: EF BB BF is the UTF-8 byte order mark, each \n gains a \r, é becomes C3 A9 and
    // U+2013 becomes E2 80 93.
    EXPECT_EQ(toDumpFileBytes(L"A\nB\n"), "\xEF\xBB\xBF" "A\r\nB\r\n");
    EXPECT_EQ(toDumpFileBytes(L"Caf\u00E9 \u2013\n"), "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x80\x93\r\n");
    EXPECT_EQ(toDumpFileBytes(L""), "\xEF\xBB\xBF");
}

TEST(DumpFile, SavingSaysWhetherTheFileWasReallyWritten) {
    ScratchFolder scratch;
    const std::wstring path = scratch.path() + L"\\dump.txt";
    // The older file is longer than the new dump, so the exact-bytes check passes only if saving
    // truncates it.
    scratch.write(L"dump.txt", "an older, longer report that must not survive");
    EXPECT_TRUE(saveDumpFile(path, L"A\nB\n"));
    EXPECT_EQ(readFileBytes(path), "\xEF\xBB\xBF" "A\r\nB\r\n");
    EXPECT_FALSE(saveDumpFile(scratch.path() + L"\\missing\\dump.txt", L"A\n"));

    EXPECT_EQ(dumpSavedLine(path, true), L"\nAlso saved to " + path + L"\n");
    EXPECT_EQ(dumpSavedLine(path, false), L"\nCould not save to " + path + L"\n");
}

TEST(TempPath, IsTheTempFolderWithItsBackslashOrNothingWhenItDoesNotFit) {
    ScratchFolder scratch;
    // While the ScratchFolder lives, its temp subfolder is the temp folder, returned with a
    // trailing backslash.
    EXPECT_EQ(tempFolderPath(), scratch.path() + L"\\temp\\");

    // At 303 characters this is past MAX_PATH's 260; both TMP and TEMP are set because the
    // platform falls back from one to the other.
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
    SetEnvironmentVariableW(L"TMP", tooLong.c_str());
    SetEnvironmentVariableW(L"TEMP", tooLong.c_str());
    EXPECT_EQ(tempFolderPath(), L"");
}

// Standard output goes to a file for the test's life, as when a user runs
// "Zorvane.exe --list > out.txt".
class CapturedStdout {
public:
    // The old handle is kept so the destructor can restore it before closing the file;
    // FILE_SHARE_READ lets text() read while this handle is still open.
    explicit CapturedStdout(const ScratchFolder& scratch)
        : path_(scratch.path() + L"\\stdout.txt"), saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, file_);
    }
    ~CapturedStdout() {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    std::string text() const { return readFileBytes(path_); }

private:
    std::wstring path_;
    HANDLE saved_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

TEST(ConsoleListing, WithoutDevicesPrintsTheNoDeviceLineOnly) {
    ScratchRegistry registry;
    ScratchFolder scratch;
    SimBus bus;
    bus.addWineVirtualDevices();
    CapturedStdout out(scratch);
    // The devices addWineVirtualDevices adds give no battery reading, so the output is that one
    // line.
    runConsoleListing(false);
    EXPECT_EQ(out.text(), "No devices with battery info found.\n");
}

TEST(ConsoleListing, PrintsOneLinePerReadingOfARealScanInScanOrder) {
    ScratchRegistry registry;
    ScratchFolder scratch;
    SimBus bus;
    bus.add(simHidPath(0x1234, 0x5678, 0), 0x1234, 0x5678, 0x01, 0x02, 8, 0, 0);
    // Only the battery collections add lines, in the order they were added: 128 prints as 50% and
    // 255 prints as 100%.
    addSimBatteryCollection(bus, 0x1234, 0x5678, 1, HidP_Feature, kSimBatteryStrength, 128).product = L"Acme Glide";
    addSimBatteryCollection(bus, 0x2222, 0x0001, -1, HidP_Feature, kSimBatteryStrength, 255).product =
        L"Jabra Evolve2 65 \u00B7 Caf\u00E9";
    CapturedStdout out(scratch);
    runConsoleListing(false);
    // The U+00B7 and é in the product name reach the redirected output as UTF-8, C2 B7 and C3 A9.
    EXPECT_EQ(out.text(),
              "Acme Glide  [HID]  50%   (hid:1234:5678)\n"
              "Jabra Evolve2 65 \xC2\xB7 Caf\xC3\xA9  [HID]  {Jabra}  100%   (hid:2222:0001)\n");
}

TEST(ConsoleListing, DumpPrintsTheReportAndSavesItToTheTempFolder) {
    ScratchFolder scratch;
    SimBus bus;
    bus.add(simHidPath(0x046D, 0xC547, 2), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0).product = L"USB Receiver";
    const std::wstring report = buildFullDeviceReport();
    const std::wstring file = scratch.path() + L"\\temp\\Zorvane-dump.txt";
    {
        CapturedStdout out(scratch);
        runConsoleListing(true);
        std::string expected;
        // A byte-per-character cast matches only while the report and path are ASCII; standard
        // output gets plain \n and no byte order mark, unlike the file.
        for (wchar_t c : report + L"\nAlso saved to " + file + L"\n") expected += static_cast<char>(c);
        EXPECT_EQ(out.text(), expected);
    }
    EXPECT_EQ(readFileBytes(file), toDumpFileBytes(report));
}

TEST(ConsoleListing, DumpThatCannotBeSavedSaysSo) {
    ScratchFolder scratch;
    SimBus bus;
    const std::wstring file = scratch.path() + L"\\temp\\Zorvane-dump.txt";
    // A folder at the dump's path makes the save fail, but the report is still printed and only
    // the tail is compared.
    CreateDirectoryW(file.c_str(), nullptr);  // a folder in the file's place
    CapturedStdout out(scratch);
    runConsoleListing(true);
    std::string tail;
    for (wchar_t c : L"\nCould not save to " + file + L"\n") tail += static_cast<char>(c);
    const std::string text = out.text();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

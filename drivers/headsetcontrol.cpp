#include "drivers/headsetcontrol.h"

#include "devices/child_process.h"
#include "devices/display_name.h"
#include "devices/json_reader.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "drivers/toolkit.h"
#include "devices/utf8.h"

#include <cstdlib>

namespace {

constexpr wchar_t kProgramName[] = L"headsetcontrol.exe";
// Battery level and status, as JSON, with the program's own HID read time-out.
constexpr wchar_t kOptions[] = L" -b -o json --timeout 1500";
constexpr wchar_t kTestDeviceVariable[] = L"ZV_HSC_TEST_DEVICE";
constexpr uint64_t kRefreshAfterMs = 50000;

SRWLOCK headsetControlLock = SRWLOCK_INIT;  // guards the results and the run time
uint64_t headsetControlLastRun = 0;         // 0: no run has finished yet
std::vector<HeadsetControlEntry>& headsetControlResults = initHeadsetControlResults();

// The found path lives as long as the process for the same reason as the list.
SRWLOCK exePathLock = SRWLOCK_INIT;
bool exePathKnown = false;
std::wstring& exePath = *new std::wstring;

// Holds an SRW lock for its scope, shared or exclusive.
template <bool Exclusive>
class SrwLockHolder {
public:
    explicit SrwLockHolder(SRWLOCK& lock) : lock_(lock) {
        if (Exclusive)
            AcquireSRWLockExclusive(&lock_);
        else
            AcquireSRWLockShared(&lock_);
    }
    ~SrwLockHolder() {
        if (Exclusive)
            ReleaseSRWLockExclusive(&lock_);
        else
            ReleaseSRWLockShared(&lock_);
    }
    SrwLockHolder(const SrwLockHolder&) = delete;
    SrwLockHolder& operator=(const SrwLockHolder&) = delete;

private:
    SRWLOCK& lock_;
};
using SharedLock = SrwLockHolder<false>;
using ExclusiveLock = SrwLockHolder<true>;

uint16_t hexId(const JsonValue& id) { return static_cast<uint16_t>(std::strtoul(id.text.c_str(), nullptr, 16)); }

// Clamped as a double first: a huge or infinite level must read 100, and
// converting it to an integer unclamped is undefined.
int32_t levelPercent(double level) { return clampPercent(static_cast<int32_t>(level > 100.0 ? 100.0 : level)); }

DeviceReading readingOf(const JsonValue& element, const JsonValue& battery, uint16_t vid, uint16_t pid) {
    DeviceReading reading;
    reading.key = L"hsc:" + formatHex4(vid) + L":" + formatHex4(pid);
    const JsonValue* device = element.find("device");
    reading.name = cleanDisplayName(device ? utf8ToWide(device->text) : L"", L"Headset");
    reading.kind = DeviceKind::Headset;
    reading.connection = L"HeadsetControl";

    const JsonValue* statusValue = battery.find("status");
    const std::string status = statusValue ? statusValue->text : "";
    const JsonValue* level = battery.find("level");
    // Unavailable levels come as -1, also from some charging headsets.
    const bool hasLevel = level && level->type == JsonType::Number && level->number >= 0;
    reading.charging = status == "BATTERY_CHARGING";
    // Anything else (unavailable, or a status this code does not know) is a
    // headset the program sees but cannot read: known, not connected.
    reading.connected = reading.charging || status == "BATTERY_AVAILABLE";
    if (reading.connected && hasLevel) reading.percent = levelPercent(level->number);
    return reading;
}

}  // namespace

std::vector<HeadsetControlEntry>& initHeadsetControlResults() {
    static auto* results = new std::vector<HeadsetControlEntry>;
    return *results;
}

volatile LONG headsetControlBusy = 0;

std::wstring findHeadsetControlExe() {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // A cut-off module path names some other folder.
    if (length > 0 && length < MAX_PATH) {
        std::wstring beside(module, length);
        const size_t slash = beside.find_last_of(L"\\/");
        if (slash != std::wstring::npos) {
            beside.resize(slash + 1);
            beside += kProgramName;
            if (win32().GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
        }
    }
    wchar_t found[MAX_PATH];
    const DWORD foundLength = win32().SearchPathW(nullptr, kProgramName, nullptr, MAX_PATH, found, nullptr);
    if (foundLength == 0 || foundLength >= MAX_PATH) return {};
    return std::wstring(found, foundLength);
}

std::wstring headsetControlCommandLine() {
    std::wstring path;
    {
        ExclusiveLock lock(exePathLock);
        if (!exePathKnown) {
            exePath = findHeadsetControlExe();
            exePathKnown = true;
        }
        path = exePath;
    }
    if (path.empty()) return {};
    std::wstring commandLine = L"\"" + path + L"\"" + kOptions;
    wchar_t value[8];
    if (GetEnvironmentVariableW(kTestDeviceVariable, value, 8) != 0) commandLine += L" --test-device";
    return commandLine;
}

namespace {

// The program's JSON object: from the first "{", or, where that is no JSON
// (a warning on stderr naming a device path "...{4d1e55b2-...}"), from the
// next "{" that starts a line.
bool parseOutputObject(const std::string& output, JsonValue& root) {
    for (size_t start = output.find('{'); start != std::string::npos;) {
        JsonReader reader{output.data() + start, output.data() + output.size()};
        root = JsonValue{};
        if (reader.parseValue(root, 0) && root.type == JsonType::Object) return true;
        start = output.find("\n{", start);
        if (start != std::string::npos) ++start;
    }
    return false;
}

}  // namespace

std::vector<HeadsetControlEntry> parseHeadsetControlOutput(const std::string& output) {
    std::vector<HeadsetControlEntry> entries;
    JsonValue root;
    if (!parseOutputObject(output, root)) return entries;
    const JsonValue* devices = root.find("devices");
    if (!devices || devices->type != JsonType::Array) return entries;

    for (const JsonValue& element : devices->items) {
        const JsonValue* idVendor = element.find("id_vendor");
        const JsonValue* idProduct = element.find("id_product");
        const JsonValue* battery = element.find("battery");
        // Older versions leave out "battery" when reading it failed.
        if (!idVendor || !idProduct || !battery || battery->type != JsonType::Object) continue;
        const uint16_t vid = hexId(*idVendor), pid = hexId(*idProduct);
        entries.push_back({vid, pid, readingOf(element, *battery, vid, pid)});
    }
    return entries;
}

void runHeadsetControl() {
    std::vector<HeadsetControlEntry> entries;
    const std::wstring commandLine = headsetControlCommandLine();
    if (!commandLine.empty()) entries = parseHeadsetControlOutput(runProcessCapture(commandLine));
    ExclusiveLock lock(headsetControlLock);
    headsetControlResults.swap(entries);
    headsetControlLastRun = win32().GetTickCount64();
}

DWORD WINAPI headsetControlRefreshThread(void*) {
    runHeadsetControl();
    InterlockedExchange(&headsetControlBusy, 0);
    return 0;
}

void resetHeadsetControl() {
    {
        ExclusiveLock lock(exePathLock);
        exePath.clear();
        exePathKnown = false;
    }
    ExclusiveLock lock(headsetControlLock);
    headsetControlResults.clear();
    headsetControlLastRun = 0;
    InterlockedExchange(&headsetControlBusy, 0);
}

void ScanContext::scanHeadsetControl() {
    if (headsetControlCommandLine().empty()) return;
    uint64_t lastRun;
    {
        SharedLock lock(headsetControlLock);
        lastRun = headsetControlLastRun;
    }
    // The clock is read after the run time: a background run that ends in
    // between then only makes lastRun look older, never later than now.
    const uint64_t now = win32().GetTickCount64();
    if (lastRun == 0) {
        runHeadsetControl();
    } else if (now >= lastRun && now - lastRun > kRefreshAfterMs &&
               InterlockedCompareExchange(&headsetControlBusy, 1, 0) == 0) {
        // The scan goes on with the previous list; the thread is never waited for.
        HANDLE thread = CreateThread(nullptr, 0, headsetControlRefreshThread, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        else
            InterlockedExchange(&headsetControlBusy, 0);
    }

    std::vector<HeadsetControlEntry> entries;
    {
        SharedLock lock(headsetControlLock);
        entries = headsetControlResults;
    }
    for (const HeadsetControlEntry& entry : entries)
        if (!isClaimed(entry.vid, entry.pid)) addReading(entry.reading, entry.vid, entry.pid);
}

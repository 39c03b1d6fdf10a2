/*
 * Runs the two console modes: it finds somewhere to write, then either scans the devices and
 * prints one line per reading, or builds the full device report, prints it and saves a copy in the
 * temp folder. findConsoleOutput returns null when there is no redirected output and no parent
 * console, and only the dump mode checks for that. When the dump has no handle, it opens the saved
 * file instead. All console text goes out as UTF-8 through writeUtf8. Before saveDumpFile writes
 * the report, toDumpFileBytes gives it CR LF line ends and a byte-order mark.
 */
#include "support/console_listing.h"

#include "devices/utf8.h"
#include "drivers/scan_dispatcher.h"
#include "support/device_report.h"
#include "support/temp_path.h"
#include "ui/brand.h"

#include <shellapi.h>

namespace {

// Appended directly to the temp folder path, with no separator added here.
constexpr wchar_t kDumpFileName[] = L"Zorvane-dump.txt";

// GetStdHandle can give either null or INVALID_HANDLE_VALUE when there is no output, and
// CreateFileW fails with the latter, so both count as no handle.
bool isUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A GUI-subsystem program has no console of its own: use the redirected
// standard output, else the console of the program that started it. The
// handle is never closed; the process ends right after.
HANDLE findConsoleOutput() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (isUsable(out)) return out;
    // With no parent console there is nowhere to write, so null is returned.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return isUsable(out) ? out : nullptr;
}

// The first matching case wins, in this order: not connected, asleep, a status text, unknown for a
// negative percent, else the number (57 gives "57%"). A status text is shown even when a percent
// is also set.
std::wstring stateText(const DeviceReading& r) {
    if (!r.connected) return L"off / not connected";
    if (r.asleep) return L"asleep";
    if (!r.status.empty()) return r.status;
    if (r.percent < 0) return L"unknown";
    return std::to_wstring(r.percent) + L"%";
}

// Empty when no brand is identified, so formatReadingLine leaves out the braces.
std::wstring brandName(const DeviceReading& r) {
    const BrandId brand = identifyBrand(r);
    return brand == BrandId::None ? L"" : brandInfo(brand).name;
}

void runListing(HANDLE out) {
    const auto readings = scanAllDevices();
    // An empty scan prints one notice rather than nothing.
    if (readings.empty()) {
        writeUtf8(out, L"No devices with battery info found.\n");
        return;
    }
    for (const auto& r : readings) writeUtf8(out, formatReadingLine(r, brandName(r)));
}

void runDump(HANDLE out) {
    const std::wstring report = buildFullDeviceReport();
    const std::wstring folder = tempFolderPath();
    // Without a temp folder the path stays empty, saved stays false, and the console is told it
    // could not save to an empty path.
    const std::wstring path = folder.empty() ? L"" : folder + kDumpFileName;
    const bool saved = !path.empty() && saveDumpFile(path, report);
    if (isUsable(out)) {
        writeUtf8(out, report);
        writeUtf8(out, dumpSavedLine(path, saved));
    } else if (saved) {
        // Nowhere to print: show the file instead. A file that was not written
        // now may be an old one, so nothing is opened then.
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

}  // namespace

void writeUtf8(HANDLE out, const std::wstring& text) {
    const std::string bytes = wideToUtf8(text);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Example: "Pad  [USB]  {B}  57% (left), charging, 3900 mV   (k1)". The brand, detail, charging
// flag and a non-zero voltage appear only when set, and the key always ends the line.
std::wstring formatReadingLine(const DeviceReading& r, const std::wstring& brand) {
    std::wstring line = r.name + L"  [" + r.connection + L"]  ";
    if (!brand.empty()) line += L"{" + brand + L"}  ";
    line += stateText(r);
    if (!r.detail.empty()) line += L" (" + r.detail + L")";
    if (r.charging) line += L", charging";
    if (r.millivolts != 0) line += L", " + std::to_wstring(r.millivolts) + L" mV";
    return line + L"   (" + r.key + L")\n";
}

std::string toDumpFileBytes(const std::wstring& report) {
    std::wstring crlf;
    // Allows for one extra CR per 16 characters; more line ends than that only make the string
    // grow.
    crlf.reserve(report.size() + report.size() / 16);
    for (wchar_t c : report) {
        // A CR goes before every LF, so a CR LF already in the report would become CR CR LF.
        if (c == L'\n') crlf += L'\r';
        crlf += c;
    }
    return "\xEF\xBB\xBF" + wideToUtf8(crlf);
}

bool saveDumpFile(const std::wstring& path, const std::wstring& report) {
    // CREATE_ALWAYS replaces an older dump at the same path, and share mode 0 keeps other openers
    // out while it is written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::string bytes = toDumpFileBytes(report);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The handle is closed whatever the write did, and a failed close also makes the result false.
    const BOOL closed = CloseHandle(file);
    return ok && closed && written == bytes.size();
}

std::wstring dumpSavedLine(const std::wstring& path, bool saved) {
    return (saved ? L"\nAlso saved to " : L"\nCould not save to ") + path + L"\n";
}

void runConsoleListing(bool dump) {
    HANDLE out = findConsoleOutput();
    if (dump)
        runDump(out);
    else
        runListing(out);
}

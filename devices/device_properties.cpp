/*
 * Reads device-node properties through the SetupAPI seam into zeroed buffers that always end in a
 * NUL, and turns every failure or wrong property type into an empty string. readContainerId opens
 * one HID interface path in a set of its own to reach the node's container GUID.
 * readDeviceDisplayName tries three name sources in turn. The path parsers take VID, PID and a
 * grouping key from instance ids and interface paths, and listHidInterfacesExcept combines them
 * over the HID enumeration.
 */
#include "devices/device_properties.h"

#include "devices/bluetooth_properties.h"
#include "devices/handles.h"
#include "devices/late_imports.h"
#include "devices/win32_api.h"

// The property keys are defined once, here: initguid.h first.
#include <initguid.h>

#include <devpkey.h>

#include <objbase.h>

#include <cwchar>
#include <cwctype>
#include <set>

namespace {

constexpr size_t kDescriptionBytes = 1024;
constexpr size_t kStringPropertyBytes = 512;
constexpr size_t kRegistryStringBytes = 1024;

// A string property read into a zeroed buffer of bufferBytes, of which two
// bytes are never offered, so the text always ends in a NUL.
std::wstring readStringProperty(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY& key, size_t bufferBytes) {
    // The buffer holds bufferBytes / 2 wide characters: 1024 bytes gives 512, and the call is
    // offered 1022 bytes, so the last character stays zero.
    std::vector<wchar_t> buffer(bufferBytes / sizeof(wchar_t), 0);
    DEVPROPTYPE type = 0;
    if (!win32().SetupDiGetDevicePropertyW(set, data, &key, &type, reinterpret_cast<PBYTE>(buffer.data()),
                                           static_cast<DWORD>(bufferBytes - sizeof(wchar_t)), nullptr, 0) ||
        type != DEVPROP_TYPE_STRING)
        return {};
    // Builds the string up to the first NUL, so a value shorter than the buffer ends at its
    // terminator.
    return buffer.data();
}

// Up to four characters from at, never past the end of the text, read as
// hexadecimal up to the first character that is not a digit.
uint16_t hexWordAt(const std::wstring& text, size_t at) {
    if (at >= text.size()) return 0;
    // substr stops at the end of the text, and wcstoul stops at the first character that is not
    // hex: "045E&..." gives 0x045E, and "4F&" gives 0x4F.
    const std::wstring four = text.substr(at, 4);
    return static_cast<uint16_t>(wcstoul(four.c_str(), nullptr, 16));
}

}  // namespace

std::wstring readContainerId(const HidInterfaceInfo& info) {
    DeviceInfoSet set(win32().SetupDiCreateDeviceInfoList(nullptr, nullptr));
    if (!set.valid()) return {};
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof(iface);
    if (!win32().SetupDiOpenDeviceInterfaceW(set.get(), info.path.c_str(), 0, &iface)) return {};
    // Asked without a detail buffer, only for the device's information data:
    // the call reports the missing buffer as a failure, so success means
    // something else went wrong.
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    if (win32().SetupDiGetDeviceInterfaceDetailW(set.get(), &iface, nullptr, 0, nullptr, &device) ||
        device.DevInst == 0)
        return {};
    const auto container = readFixedDeviceProperty<GUID>(set.get(), &device, DEVPKEY_Device_ContainerId, DEVPROP_TYPE_GUID);
    return container ? containerIdText(*container) : std::wstring();
}

std::wstring containerIdText(const GUID& container) {
    wchar_t text[64] = {};
    // StringFromGUID2 returns 0 when the buffer is too small; 64 characters is more than the 39
    // that a braced GUID and its NUL need.
    if (late::StringFromGUID2(container, text, 64) == 0) return {};
    return text;
}

std::wstring readBusReportedDescription(HDEVINFO set, SP_DEVINFO_DATA* data) {
    return readStringProperty(set, data, DEVPKEY_Device_BusReportedDeviceDesc, kDescriptionBytes);
}

std::wstring readDeviceStringProperty(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY& key) {
    return readStringProperty(set, data, key, kStringPropertyBytes);
}

std::wstring readDeviceRegistryString(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD code) {
    std::vector<wchar_t> buffer(kRegistryStringBytes / sizeof(wchar_t), 0);
    DWORD type = 0;
    if (!win32().SetupDiGetDeviceRegistryPropertyW(set, data, code, &type, reinterpret_cast<PBYTE>(buffer.data()),
                                                   static_cast<DWORD>(kRegistryStringBytes - sizeof(wchar_t)),
                                                   nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    // The string ends at the first NUL, so a REG_MULTI_SZ value gives only its first string.
    return buffer.data();
}

std::wstring readDeviceDisplayName(HDEVINFO set, SP_DEVINFO_DATA* data) {
    std::wstring name = readBusReportedDescription(set, data);
    // Each source is tried only while the name is still empty, so an empty bus description falls
    // through to the friendly name.
    if (name.empty()) name = readDeviceRegistryString(set, data, SPDRP_FRIENDLYNAME);
    if (name.empty()) name = readDeviceRegistryString(set, data, SPDRP_DEVICEDESC);
    return name;
}

std::wstring toUpperCopy(const std::wstring& text) {
    std::wstring upper(text);
    for (auto& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    return upper;
}

bool parseVidPidFromInstanceId(const std::wstring& text, uint16_t& vid, uint16_t& pid) {
    const std::wstring u = toUpperCopy(text);
    // The USB form is tried first: "HID\VID_046D&PID_C52B&MI_02" gives vid 0x046D and pid 0xC52B.
    const size_t a = u.find(L"VID_"), b = u.find(L"PID_");
    if (a != std::wstring::npos && b != std::wstring::npos) {
        vid = hexWordAt(u, a + 4);
        pid = hexWordAt(u, b + 4);
        // vid and pid are already written here, even when a vid of 0 makes the result false.
        return vid != 0;
    }
    // Bluetooth: "VID&" is followed by a four-digit source code, then the id.
    const size_t c = u.find(L"VID&"), d = u.find(L"PID&");
    // The test needs c + 12 characters, room for "VID&", the four-digit source and four id digits:
    // in "VID&0002045E", c + 8 points at "045E".
    if (c == std::wstring::npos || d == std::wstring::npos || u.size() < c + 12) return false;
    vid = hexWordAt(u, c + 8);
    pid = hexWordAt(u, d + 4);
    return vid != 0;
}

std::wstring makeHidGroupKey(const std::wstring& path) {
    std::wstring lower(path);
    for (auto& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    // Each search starts only after the previous "#" was found. Once one is missing, the later
    // positions stay npos and the path gives no key.
    const size_t first = lower.find(L'#');
    const size_t second = first == std::wstring::npos ? first : lower.find(L'#', first + 1);
    const size_t third = second == std::wstring::npos ? second : lower.find(L'#', second + 1);
    if (third == std::wstring::npos) return {};
    std::wstring device = lower.substr(first + 1, second - first - 1);
    // Erases "&col" and the two characters after it: "vid_046d&pid_c52b&mi_02&col01" becomes
    // "vid_046d&pid_c52b&mi_02".
    if (const size_t col = device.find(L"&col"); col != std::wstring::npos) device.erase(col, 6);
    std::wstring instance = lower.substr(second + 1, third - second - 1);
    // The instance part loses its last "&" field: "7&abc&0&0000" becomes "7&abc&0". Collections of
    // one interface then share the key "...mi_02#7&abc&0".
    if (const size_t amp = instance.rfind(L'&'); amp != std::wstring::npos) instance.erase(amp);
    return device + L"#" + instance;
}

std::vector<HidInterfaceSummary> listHidInterfacesExcept(const std::vector<HidInterfaceInfo>& known) {
    // Paths are stored and looked up upper-cased, so a known path matches in any letter case.
    std::set<std::wstring> knownPaths;
    for (const auto& info : known)
        knownPaths.insert(toUpperCopy(info.path));

    std::vector<HidInterfaceSummary> result;
    forEachHidInterfacePath([&](HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& path) {
        if (knownPaths.count(toUpperCopy(path))) return;
        HidInterfaceSummary summary;
        // A collection without a VID/PID pair, or with a vid of 0, is left out of the result.
        if (!parseVidPidFromInstanceId(path, summary.vid, summary.pid)) return;
        summary.interfaceNumber = parseInterfaceNumber(path);
        summary.displayName = readDeviceDisplayName(set, &device);
        result.push_back(std::move(summary));
    });
    return result;
}

// The battery level Windows keeps for Bluetooth devices, as a property of the
// device's Bluetooth nodes: classic (BTHENUM) and LE (BTHLE, BTHLEDEVICE).
// The level usually sits on a profile node (hands-free, GATT battery service)
// whose name carries a profile suffix; the device node carries the real name,
// the class of device and the connected flag. Nodes of one device are grouped
// by their container id. Devices whose HID collection an earlier driver read
// are left to it, and the containers reported here are left alone by the
// generic HID driver.
#include "devices/bluetooth_properties.h"
#include "devices/device_properties.h"
#include "devices/display_name.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace {

constexpr DWORD kInstanceIdChars = 512;
constexpr DWORD kCategoryBufferBytes = 512;
constexpr DWORD kCategoryOfferedBytes = 510;  // the last two bytes stay a NUL
constexpr uint8_t kConnectionUnknown = 255;
constexpr int32_t kMaxLevel = 100;

constexpr std::wstring_view kBluetoothPrefixes[] = {L"BTHENUM\\", L"BTHLE\\", L"BTHLEDEVICE\\"};
constexpr std::wstring_view kDeviceNodePrefixes[] = {L"BTHENUM\\DEV_", L"BTHLE\\DEV_"};

// Profile nodes are named after the device plus the profile; the first that
// matches is removed.
constexpr std::wstring_view kBluetoothNameSuffixes[] = {
    L" Hands-Free AG", L" Hands-Free", L" Avrcp Transport", L" Stereo", L" Audio Gateway",
};

// Keyboards whose HID usages do not say so.
constexpr VidPid kKeyboardPairs[] = {
    {0x3151, 0x4013},  // 3151:4013 keyboard
};

constexpr uint32_t kMajorAudioVideo = 4;
constexpr uint32_t kMajorPeripheral = 5;
constexpr uint32_t kMinorJoystick = 1;
constexpr uint32_t kMinorGamepad = 2;
constexpr uint32_t kPeripheralKeyboard = 1;
constexpr uint32_t kPeripheralPointer = 2;

struct BluetoothBatteryEntry {
    int32_t level = 0;
    std::wstring name;  // without its profile suffix
    bool connected = true;
};

bool startsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <size_t N>
bool startsWithAny(std::wstring_view text, const std::wstring_view (&prefixes)[N]) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [text](std::wstring_view prefix) { return startsWith(text, prefix); });
}

std::wstring withoutProfileSuffix(const std::wstring& name) {
    for (std::wstring_view suffix : kBluetoothNameSuffixes)
        if (name.size() > suffix.size() && std::wstring_view(name).substr(name.size() - suffix.size()) == suffix)
            return name.substr(0, name.size() - suffix.size());
    return name;
}

DeviceKind kindFromClassOfDevice(uint32_t cod) {
    const uint32_t major = (cod >> 8) & 0x1F;
    if (major == kMajorAudioVideo) return DeviceKind::Headset;
    if (major != kMajorPeripheral) return DeviceKind::Other;
    const uint32_t minor = (cod >> 2) & 0x0F;
    if (minor == kMinorJoystick || minor == kMinorGamepad) return DeviceKind::Controller;
    const uint32_t pointing = (cod >> 6) & 0x03;
    if (pointing == kPeripheralKeyboard) return DeviceKind::Keyboard;
    if (pointing == kPeripheralPointer) return DeviceKind::Mouse;
    return DeviceKind::Other;
}

DeviceKind kindFromCategory(const std::wstring& category) {
    if (category == L"Input.Keyboard") return DeviceKind::Keyboard;
    if (category == L"Input.Mouse") return DeviceKind::Mouse;
    if (category == L"Input.Gaming") return DeviceKind::Controller;
    if (startsWith(category, L"Communication.Headset") || category == L"Audio.Headphones") return DeviceKind::Headset;
    return DeviceKind::Other;
}

// A fixed-size property of exactly the given type, or nothing.
template <typename T>
std::optional<T> readFixedProperty(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY& key, DEVPROPTYPE wanted) {
    T value{};
    DEVPROPTYPE type = 0;
    if (!win32().SetupDiGetDevicePropertyW(set, data, &key, &type, reinterpret_cast<PBYTE>(&value), sizeof value,
                                           nullptr, 0) ||
        type != wanted)
        return std::nullopt;
    return value;
}

std::wstring readCategory(HDEVINFO set, SP_DEVINFO_DATA* data) {
    std::vector<wchar_t> buffer(kCategoryBufferBytes / sizeof(wchar_t), 0);
    DEVPROPTYPE type = 0;
    if (!win32().SetupDiGetDevicePropertyW(set, data, &kContainerCategoryKey, &type,
                                           reinterpret_cast<PBYTE>(buffer.data()), kCategoryOfferedBytes, nullptr, 0) ||
        (type != DEVPROP_TYPE_STRING && type != DEVPROP_TYPE_STRING_LIST))
        return {};
    return buffer.data();  // of a list, the first string
}

// The container id text, else the whole instance id.
std::wstring deviceIdOf(HDEVINFO set, SP_DEVINFO_DATA* data, const std::wstring& instanceId) {
    GUID container{};
    DEVPROPTYPE type = 0;
    if (win32().SetupDiGetDevicePropertyW(set, data, &DEVPKEY_Device_ContainerId, &type,
                                          reinterpret_cast<PBYTE>(&container), sizeof container, nullptr, 0)) {
        std::wstring text = containerIdText(container);
        if (!text.empty()) return text;
    }
    return instanceId;
}

// A node with a problem is not trusted; one whose status cannot be read is.
bool hasProblem(DEVINST devInst) {
    ULONG status = 0, problem = 0;
    return win32().CM_Get_DevNode_Status(&status, &problem, devInst, 0) == CR_SUCCESS && (status & DN_HAS_PROBLEM);
}

// What one pass over the Bluetooth nodes learns, per device id.
struct BluetoothNodes {
    std::map<std::wstring, std::wstring> names;
    std::map<std::wstring, uint32_t> classes;
    std::map<std::wstring, std::wstring> categories;
    std::map<std::wstring, bool> connections;
    std::map<std::wstring, BluetoothBatteryEntry> batteries;
};

void readNode(HDEVINFO set, SP_DEVINFO_DATA* data, const std::wstring& instanceId, BluetoothNodes& nodes) {
    const std::wstring id = deviceIdOf(set, data, instanceId);
    std::wstring name = readDeviceStringProperty(set, data, DEVPKEY_Device_FriendlyName);
    if (name.empty()) name = readDeviceStringProperty(set, data, DEVPKEY_Device_DeviceDesc);

    if (startsWithAny(instanceId, kDeviceNodePrefixes)) {
        nodes.names[id] = name;
        if (auto cod = readFixedProperty<uint32_t>(set, data, kBluetoothClassOfDeviceKey, DEVPROP_TYPE_UINT32))
            nodes.classes[id] = *cod;
        if (std::wstring category = readCategory(set, data); !category.empty()) nodes.categories[id] = category;
        if (auto connected = readFixedProperty<uint8_t>(set, data, kBluetoothConnectedKey, DEVPROP_TYPE_BOOLEAN))
            nodes.connections[id] = *connected != 0;
    }

    const auto level = readFixedProperty<uint8_t>(set, data, kBluetoothBatteryKey, DEVPROP_TYPE_BYTE);
    if (!level) return;
    const uint8_t connected = readFixedProperty<uint8_t>(set, data, kBluetoothConnectedKey, DEVPROP_TYPE_BOOLEAN)
                                  .value_or(kConnectionUnknown);
    if (hasProblem(data->DevInst) || *level > kMaxLevel) return;
    // Of a device's several battery nodes, a disconnected one never hides a connected one.
    auto known = nodes.batteries.find(id);
    if (known != nodes.batteries.end() && known->second.connected && connected == 0) return;
    nodes.batteries[id] = {*level, withoutProfileSuffix(name), connected != 0};
}

BluetoothNodes readBluetoothNodes() {
    BluetoothNodes nodes;
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!set.valid()) return nodes;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD index = 0; win32().SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
        wchar_t instanceId[kInstanceIdChars] = {};
        if (!win32().SetupDiGetDeviceInstanceIdW(set.get(), &data, instanceId, kInstanceIdChars, nullptr)) continue;
        instanceId[kInstanceIdChars - 1] = 0;
        if (!startsWithAny(instanceId, kBluetoothPrefixes)) continue;
        readNode(set.get(), &data, instanceId, nodes);
    }
    return nodes;
}

template <typename Map>
const typename Map::mapped_type* lookup(const Map& map, const std::wstring& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

void ScanContext::scanBluetoothBattery() {
    const BluetoothNodes nodes = readBluetoothNodes();
    if (nodes.batteries.empty()) return;

    // Bluetooth devices whose HID collections a driver already read.
    std::map<std::wstring, VidPid> hidPairs;
    std::set<std::wstring> claimedContainers;
    for (const auto& info : interfaces) {
        const std::wstring cid = readContainerId(info);
        hidPairs[cid] = {info.vid, info.pid};
        if (isClaimed(info.vid, info.pid)) claimedContainers.insert(cid);
    }

    for (const auto& [id, entry] : nodes.batteries) {
        if (claimedContainers.count(id)) continue;
        const bool* connected = lookup(nodes.connections, id);
        if (!(connected ? *connected : entry.connected)) continue;

        const std::wstring* deviceName = lookup(nodes.names, id);
        const std::wstring name =
            cleanDisplayName(deviceName && !deviceName->empty() ? *deviceName : entry.name, L"Bluetooth device");
        if (std::any_of(readings.begin(), readings.end(), [&name](const DeviceReading& r) { return r.name == name; }))
            continue;

        const VidPid* pair = lookup(hidPairs, id);
        DeviceReading reading;
        reading.key = L"bt:" + id;
        reading.name = name;
        reading.connection = L"Bluetooth";
        reading.percent = entry.level;
        reading.vid = pair ? pair->vid : 0;
        if (const uint32_t* cod = lookup(nodes.classes, id)) reading.kind = kindFromClassOfDevice(*cod);
        if (reading.kind == DeviceKind::Other)
            if (const std::wstring* category = lookup(nodes.categories, id)) reading.kind = kindFromCategory(*category);
        if (reading.kind == DeviceKind::Other && pair) {
            const bool keyboardPair = std::find(std::begin(kKeyboardPairs), std::end(kKeyboardPairs), *pair) !=
                                      std::end(kKeyboardPairs);
            reading.kind = keyboardPair ? DeviceKind::Keyboard : kindFromHidUsages(pair->vid, pair->pid);
        }
        if (reading.kind == DeviceKind::Other) reading.kind = kindFromName(name);
        readings.push_back(std::move(reading));
        bluetoothContainers.insert(id);
    }
}

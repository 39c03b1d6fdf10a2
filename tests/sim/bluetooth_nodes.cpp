/*
 * Builds Windows-style device nodes for paired Bluetooth devices on the simulated bus. The
 * constructor adds the device node with a container id derived from the address. addProfile adds
 * profile nodes and linkCollection adds HID nodes that share that container, so code grouping
 * nodes by container finds them together. The free setters write battery, connected and
 * friendly-name properties in the types Windows uses, and the with* methods chain them on the
 * device node.
 */
#include "tests/sim/bluetooth_nodes.h"

#include "devices/bluetooth_properties.h"

#include <cwchar>

namespace {

// The setup class Windows gives profile nodes.
constexpr GUID kSystemClass = {0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// The setup class given to the HID nodes linkCollection adds.
constexpr GUID kHidClass = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};

std::wstring addressText(uint64_t address) {
    wchar_t text[16];
    // Only the low 48 bits are used, as 12 zero-padded upper-case hex digits: 0x0011223344AA gives
    // 0011223344AA.
    swprintf(text, 16, L"%012llX", static_cast<unsigned long long>(address & 0xFFFFFFFFFFFFull));
    return text;
}

std::wstring serviceText(uint16_t uuid16) {
    wchar_t text[48];
    // Expands a 16-bit UUID into the Bluetooth base UUID: 0x111F gives
    // {0000111F-0000-1000-8000-00805F9B34FB}.
    swprintf(text, 48, L"{%08X-0000-1000-8000-00805F9B34FB}", uuid16);
    return text;
}

}  // namespace

void setSimBluetoothBattery(SimDeviceNode& node, uint8_t level) {
    node.setProperty(kBluetoothBatteryKey, DEVPROP_TYPE_BYTE, {level});
}

void setSimBluetoothConnected(SimDeviceNode& node, bool connected) {
    // DEVPROP_TYPE_BOOLEAN stores true as 0xFF and false as 0x00.
    node.setProperty(kBluetoothConnectedKey, DEVPROP_TYPE_BOOLEAN, {uint8_t(connected ? 0xFF : 0x00)});
}

void setSimFriendlyName(SimDeviceNode& node, const std::wstring& name) {
    node.setString(DEVPKEY_Device_FriendlyName, name);
    // The name is written as a device property and also as the registry value, so readers of
    // either one find it.
    node.setRegistryString(SPDRP_FRIENDLYNAME, name);
}

SimBluetoothDevice::SimBluetoothDevice(SimBus& bus, const std::wstring& name, uint64_t address, bool lowEnergy)
    : bus_(bus), name_(name), address_(address), lowEnergy_(lowEnergy) {
    // Data1 to Data3 are fixed. Data4[1] tells LE (0x1E) from classic (0x0C), and Data4[2..7] hold
    // the six address bytes, most significant first. A classic 0x0011223344AA gives
    // {B7C0D1E2-3F40-4A5B-8C0C-0011223344AA}.
    container_ = {0xB7C0D1E2, 0x3F40, 0x4A5B, {}};
    container_.Data4[0] = 0x8C;
    container_.Data4[1] = lowEnergy ? 0x1E : 0x0C;
    for (int i = 0; i < 6; ++i)
        container_.Data4[2 + i] = static_cast<uint8_t>(address >> (8 * (5 - i)));
    const std::wstring mac = addressText(address);
    const std::wstring id = lowEnergy ? L"BTHLE\\DEV_" + mac + L"\\7&2B3C4D5E&0&" + mac
                                      : L"BTHENUM\\DEV_" + mac + L"\\7&1A2B3C4D&0&BLUETOOTHDEVICE_" + mac;
    device_ = &bus.addNode(id, kBluetoothSetupClass);
    device_->setGuid(DEVPKEY_Device_ContainerId, container_);
    if (!name.empty()) setSimFriendlyName(*device_, name);
}

SimBluetoothDevice& SimBluetoothDevice::withClassOfDevice(uint32_t cod) {
    // Copies the value's bytes in memory order, which on Windows is the little-endian layout
    // DEVPROP_TYPE_UINT32 data has.
    const auto* first = reinterpret_cast<const uint8_t*>(&cod);
    device_->setProperty(kBluetoothClassOfDeviceKey, DEVPROP_TYPE_UINT32, Bytes(first, first + 4));
    return *this;
}

SimBluetoothDevice& SimBluetoothDevice::withCategory(const std::wstring& category, bool asList) {
    const auto* first = reinterpret_cast<const uint8_t*>(category.c_str());
    // The copy includes the terminating null. A list gets one more wide null, two zero bytes, to
    // end the list.
    Bytes data(first, first + (category.size() + 1) * sizeof(wchar_t));
    if (asList) data.insert(data.end(), {0, 0});
    device_->setProperty(kContainerCategoryKey, asList ? DEVPROP_TYPE_STRING_LIST : DEVPROP_TYPE_STRING,
                         std::move(data));
    return *this;
}

SimBluetoothDevice& SimBluetoothDevice::withConnected(bool connected) {
    setSimBluetoothConnected(*device_, connected);
    return *this;
}

SimBluetoothDevice& SimBluetoothDevice::withBattery(uint8_t level) {
    setSimBluetoothBattery(*device_, level);
    return *this;
}

SimBluetoothProfile SimBluetoothDevice::addProfile(uint16_t serviceUuid16, const std::wstring& suffix,
                                                   const std::wstring& name) {
    const std::wstring mac = addressText(address_);
    wchar_t instance[32];
    // profiles_ keeps counting across calls, so successive profiles get the instance numbers 0001,
    // 0002 and so on.
    swprintf(instance, 32, L"%04X", ++profiles_);
    const std::wstring id =
        lowEnergy_ ? L"BTHLEDEVICE\\" + serviceText(serviceUuid16) + L"_DEV_" + mac + L"\\8&3C4D5E6F&0&" + instance
                   : L"BTHENUM\\" + serviceText(serviceUuid16) + L"_LOCALMFG&0002\\7&1A2B3C4D&0&" + mac + L"_C0000" +
                         instance;
    // Classic profile nodes take the system class; LE service nodes take the Bluetooth class.
    SimDeviceNode& node = bus_.addNode(id, lowEnergy_ ? kBluetoothSetupClass : kSystemClass);
    node.setGuid(DEVPKEY_Device_ContainerId, container_);
    // With an empty name, the device name plus the suffix is used, as in "WH-1000XM4 Hands-Free
    // AG".
    setSimFriendlyName(node, name.empty() ? name_ + suffix : name);
    return {node};
}

SimCollection& SimBluetoothDevice::linkCollection(SimCollection& collection) {
    // \\?\HID#<device>#<instance>#{class} names the node HID\<device>\<instance>.
    std::wstring id = collection.path.substr(4);
    id = id.substr(0, id.rfind(L'#'));
    for (auto& c : id)
        if (c == L'#') c = L'\\';
    SimDeviceNode& node = bus_.addNode(id, kHidClass);
    node.setGuid(DEVPKEY_Device_ContainerId, container_);
    // Pointing the collection at the new node lets lookups from the collection reach its
    // container.
    collection.node = &node;
    return collection;
}

std::wstring SimBluetoothDevice::containerText() const {
    wchar_t text[40];
    swprintf(text, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", container_.Data1, container_.Data2,
             container_.Data3, container_.Data4[0], container_.Data4[1], container_.Data4[2], container_.Data4[3],
             container_.Data4[4], container_.Data4[5], container_.Data4[6], container_.Data4[7]);
    return text;
}

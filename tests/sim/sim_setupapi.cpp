// SetupAPI's side of the simulated bus: device information sets, HID
// interface enumeration, and the device nodes whose properties and status the
// configuration manager reports.
#include "tests/sim/sim_internal.h"

#include <algorithm>

namespace sim_internal {
namespace {

// Device information sets are opaque tokens, each with what it holds.
HDEVINFO newDeviceInfoSet(SimBus::DeviceInfoSetState state) {
    // A one-byte heap block gives each set a distinct non-null handle; simDestroyDeviceInfoList
    // frees it, and the counter tracks how many sets are live.
    bus().deviceInfoSets_++;
    auto set = reinterpret_cast<HDEVINFO>(new char);
    bus().sets_[set] = std::move(state);
    return set;
}

void fillDeviceInfo(SP_DEVINFO_DATA* data, SimDeviceNode* node) {
    data->ClassGuid = node ? node->classGuid : GUID{};
    data->DevInst = node ? node->devInst : 0;
    // Reserved carries the node's address, which nodeOf later matches against the bus's nodes; a
    // null node leaves the GUID and DevInst zero.
    data->Reserved = reinterpret_cast<ULONG_PTR>(node);
}

// Interface indices count only present collections, so a removed one, such as a replugged
// collection's twin, is skipped and later ones shift down.
std::vector<SimCollection*> presentCollections() {
    std::vector<SimCollection*> out;
    for (auto& c : bus().collections_)
        if (c.present) out.push_back(&c);
    return out;
}

// Copies a property's bytes out the way SetupAPI does: the size needed is
// always reported, a buffer too small gets nothing.
BOOL copyOut(const Bytes& value, PBYTE buffer, DWORD size, PDWORD required) {
    // The size is reported before the check, so the usual two calls work: first with no buffer to
    // learn the size, then with a buffer that big.
    if (required) *required = static_cast<DWORD>(value.size());
    if (!buffer || size < value.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(value.begin(), value.end(), buffer);
    return TRUE;
}

}  // namespace

// --- SetupAPI ---------------------------------------------------------------

HDEVINFO WINAPI simGetClassDevs(const GUID* guid, PCWSTR enumerator, HWND, DWORD flags) {
    bus().stats.enumerations++;
    SimBus::DeviceInfoSetState state;
    // An enumerator filters device sets only, not interface sets; a null class GUID means every
    // class, as DIGCF_ALLCLASSES does.
    if (enumerator && !(flags & DIGCF_DEVICEINTERFACE)) state.enumerator = enumerator;
    state.interfaces = flags & DIGCF_DEVICEINTERFACE;
    state.allClasses = (flags & DIGCF_ALLCLASSES) || !guid;
    state.presentOnly = flags & DIGCF_PRESENT;
    if (guid) state.classGuid = *guid;
    return newDeviceInfoSet(std::move(state));
}

HDEVINFO WINAPI simCreateDeviceInfoList(const GUID*, HWND) {
    SimBus::DeviceInfoSetState state;
    // An empty list that holds only the nodes simOpenDeviceInterface later adds to it.
    state.openedOnly = true;
    return newDeviceInfoSet(std::move(state));
}

BOOL WINAPI simDestroyDeviceInfoList(HDEVINFO set) {
    // Erasing first catches a second destroy or an unknown handle as a problem before anything is
    // freed.
    if (!bus().sets_.erase(set)) {
        bus().problem("SetupDiDestroyDeviceInfoList on an unknown set");
        return FALSE;
    }
    delete reinterpret_cast<char*>(set);
    bus().deviceInfoSets_--;
    return TRUE;
}

BOOL WINAPI simEnumDeviceInterfaces(HDEVINFO, PSP_DEVINFO_DATA, const GUID* guid, DWORD index,
                                    PSP_DEVICE_INTERFACE_DATA data) {
    // The bus holds HID collections only: every other interface class is empty.
    GUID hidGuid;
    realWin32Api().HidD_GetHidGuid(&hidGuid);
    auto present = presentCollections();
    // The range is checked before the caller's structure, so an index past the last present
    // collection ends enumeration even with a bad buffer; with two collections, index 2 gives
    // ERROR_NO_MORE_ITEMS.
    if (!guid || !IsEqualGUID(*guid, hidGuid) || index >= present.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    data->InterfaceClassGuid = *guid;
    data->Flags = SPINT_ACTIVE;
    // The collection's address goes in Reserved, where simGetDeviceInterfaceDetail reads it back.
    data->Reserved = reinterpret_cast<ULONG_PTR>(present[index]);
    return TRUE;
}

BOOL WINAPI simGetDeviceInterfaceDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA data,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD required,
                                        PSP_DEVINFO_DATA device) {
    auto* c = reinterpret_cast<SimCollection*>(data->Reserved);
    // Filled even when the detail buffer is missing or too small, as Windows does.
    if (device) {
        if (device->cbSize != sizeof(SP_DEVINFO_DATA)) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
        // A collection without a node of its own gets one from ownNode, so the device data is
        // always filled.
        fillDeviceInfo(device, c->node ? c->node : bus().ownNode(*c));
    }
    // The bytes up to DevicePath plus the path in UTF-16 with its NUL: a 10-character path adds 22
    // bytes.
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (c->path.size() + 1) * 2);
    if (required) *required = needed;
    if (!detail || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // cbSize is checked only once the buffer is big enough, so a size query with a null detail
    // still learns the size.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    std::copy(c->path.begin(), c->path.end(), detail->DevicePath);
    detail->DevicePath[c->path.size()] = 0;
    return TRUE;
}

// --- Device nodes and their properties ------------------------------------------

BOOL WINAPI simOpenDeviceInterface(HDEVINFO set, PCWSTR path, DWORD, PSP_DEVICE_INTERFACE_DATA data) {
    auto it = bus().sets_.find(set);
    if (it == bus().sets_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SimCollection* c = bus().find(path ? path : L"");
    // A collection marked absent fails like an unknown path.
    if (!c || !c->present) {
        SetLastError(ERROR_NO_SUCH_DEVICE_INTERFACE);
        return FALSE;
    }
    if (data) {
        if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
        GUID hidGuid;
        realWin32Api().HidD_GetHidGuid(&hidGuid);
        data->InterfaceClassGuid = hidGuid;
        data->Flags = SPINT_ACTIVE;
        data->Reserved = reinterpret_cast<ULONG_PTR>(c);
    }
    // Only collections with a device node join the set; repeated opens push it again, and members
    // drops the duplicates.
    if (c->node) it->second.opened.push_back(c->node);
    return TRUE;
}

BOOL WINAPI simEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA data) {
    if (!bus().sets_.count(set)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Membership is recomputed on each call, so indices hold only while the bus is unchanged.
    auto nodes = bus().members(set);
    if (index >= nodes.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    fillDeviceInfo(data, nodes[index]);
    return TRUE;
}

BOOL WINAPI simGetDeviceProperty(HDEVINFO set, PSP_DEVINFO_DATA data, const DEVPROPKEY* key, DEVPROPTYPE* type,
                                 PBYTE buffer, DWORD size, PDWORD required, DWORD) {
    // Each property call first needs a set the bus made and device data that nodeOf recognises;
    // failing either gives ERROR_INVALID_PARAMETER.
    SimDeviceNode* node = bus().sets_.count(set) ? bus().nodeOf(data) : nullptr;
    if (!node || !key || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SimDeviceNode::Property* p = node->find(*key);
    if (!p) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    *type = p->type;
    return copyOut(p->data, buffer, size, required);
}

BOOL WINAPI simGetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA data, DWORD code, PDWORD type, PBYTE buffer,
                                         DWORD size, PDWORD required) {
    SimDeviceNode* node = bus().sets_.count(set) ? bus().nodeOf(data) : nullptr;
    if (!node) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Registry properties are keyed by the SPDRP code, and a code never set gives
    // ERROR_INVALID_DATA.
    auto it = node->registry.find(code);
    if (it == node->registry.end()) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (type) *type = it->second.first;
    return copyOut(it->second.second, buffer, size, required);
}

BOOL WINAPI simGetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA data, PWSTR buffer, DWORD size,
                                   PDWORD required) {
    SimDeviceNode* node = bus().sets_.count(set) ? bus().nodeOf(data) : nullptr;
    if (!node) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counted in characters with the NUL: an 8-character id needs 9.
    const DWORD needed = static_cast<DWORD>(node->instanceId.size() + 1);
    if (required) *required = needed;
    if (!buffer || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(node->instanceId.begin(), node->instanceId.end(), buffer);
    buffer[node->instanceId.size()] = 0;
    return TRUE;
}

CONFIGRET WINAPI simGetDevNodeStatus(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG) {
    // Only nodes added by addNode answer; a node from ownNode, an absent node or one set to fail
    // all give CR_NO_SUCH_DEVINST.
    for (auto& node : bus().nodes_)
        if (node.devInst == devInst && node.present && !node.statusFails) {
            *status = node.status;
            *problemNumber = node.problem;
            return CR_SUCCESS;
        }
    return CR_NO_SUCH_DEVINST;
}

}  // namespace sim_internal

// --- Device nodes ----------------------------------------------------------------

void SimDeviceNode::setProperty(const DEVPROPKEY& key, DEVPROPTYPE type, Bytes data) {
    // Setting a key already held replaces its type and bytes in place, so each key appears once.
    for (auto& p : properties)
        if (IsEqualDevPropKey(p.key, key)) {
            p.type = type;
            p.data = std::move(data);
            return;
        }
    properties.push_back({key, type, std::move(data)});
}

namespace {
// UTF-16 text with its terminating NUL, as SetupAPI hands strings out.
Bytes textBytes(const std::wstring& text) {
    auto* first = reinterpret_cast<const uint8_t*>(text.c_str());
    return Bytes(first, first + (text.size() + 1) * sizeof(wchar_t));
}
}  // namespace

void SimDeviceNode::setString(const DEVPROPKEY& key, const std::wstring& text) {
    setProperty(key, DEVPROP_TYPE_STRING, textBytes(text));
}

void SimDeviceNode::setGuid(const DEVPROPKEY& key, const GUID& guid) {
    auto* first = reinterpret_cast<const uint8_t*>(&guid);
    setProperty(key, DEVPROP_TYPE_GUID, Bytes(first, first + sizeof(GUID)));
}

void SimDeviceNode::setRegistryString(DWORD code, const std::wstring& text, DWORD type) {
    Bytes data = textBytes(text);
    // A multi-string ends in a second NUL.
    if (type == REG_MULTI_SZ) data.insert(data.end(), {0, 0});
    // So L"a" becomes 6 bytes: the character, its NUL and the extra NUL, at 2 bytes each.
    registry[code] = {type, std::move(data)};
}

const SimDeviceNode::Property* SimDeviceNode::find(const DEVPROPKEY& key) const {
    for (auto& p : properties)
        if (IsEqualDevPropKey(p.key, key)) return &p;
    return nullptr;
}

SimDeviceNode& SimBus::addNode(const std::wstring& instanceId, const GUID& classGuid) {
    SimDeviceNode& node = nodes_.emplace_back();
    node.instanceId = instanceId;
    node.classGuid = classGuid;
    // DevInst numbers start at 0x1001 and grow by one per node, apart from ownNode's, which start
    // at 0x8001.
    node.devInst = static_cast<DEVINST>(0x1000 + nodes_.size());
    return node;
}

SimDeviceNode* SimBus::ownNode(const SimCollection& c) {
    // One node per collection, numbered on first use. Its properties are rebuilt on every call, so
    // a changed container id shows up, and a zero container leaves it without one.
    auto [it, made] = ownNodes_.try_emplace(&c);
    SimDeviceNode& node = it->second;
    if (made) node.devInst = static_cast<DEVINST>(0x8000 + ownNodes_.size());
    node.properties.clear();
    if (!IsEqualGUID(c.container, GUID{})) node.setGuid(DEVPKEY_Device_ContainerId, c.container);
    return &node;
}

SimDeviceNode* SimBus::nodeOf(const SP_DEVINFO_DATA* data) {
    // Reserved is compared against each node's address and never dereferenced, so stale or foreign
    // device data yields null.
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
    for (auto& node : nodes_)
        if (reinterpret_cast<ULONG_PTR>(&node) == data->Reserved) return &node;
    for (auto& [c, node] : ownNodes_)
        if (reinterpret_cast<ULONG_PTR>(&node) == data->Reserved) return &node;
    return nullptr;
}

namespace {

// An enumerator names the bus: the instance id's first part, in any case.
bool hasEnumerator(const SimDeviceNode& node, const std::wstring& enumerator) {
    // The enumerator must be the whole first part: for L"USB\VID_1", "usb" matches because the
    // character after it is a backslash, while "US" does not.
    if (enumerator.empty()) return true;
    return node.instanceId.size() > enumerator.size() && node.instanceId[enumerator.size()] == L'\\' &&
           sim_internal::lower(node.instanceId.substr(0, enumerator.size())) == sim_internal::lower(enumerator);
}

}  // namespace

std::vector<SimDeviceNode*> SimBus::members(HDEVINFO set) {
    // at throws for a set the bus never made, so callers check sets_ first.
    const DeviceInfoSetState& state = sets_.at(set);
    std::vector<SimDeviceNode*> out;
    // Keeps first-seen order and drops repeats, so a node shared by several collections, or opened
    // twice, is listed once.
    auto add = [&out](SimDeviceNode* node) {
        if (node && std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
    };
    // Interface sets list the nodes of present HID collections, and only when the set asks for the
    // HID class or for all classes; a collection without a node adds nothing.
    if (state.interfaces) {
        // Only HID collections carry interfaces on the bus.
        GUID hidGuid;
        realWin32Api().HidD_GetHidGuid(&hidGuid);
        for (auto& c : collections_)
            if (c.present && (state.allClasses || IsEqualGUID(state.classGuid, hidGuid))) add(c.node);
    } else if (state.openedOnly) {
        for (auto* node : state.opened)
            add(node);
    } else {
        // Device sets filter the bus's nodes by class, by presence when DIGCF_PRESENT was asked
        // for, and by enumerator.
        for (auto& node : nodes_)
            if ((state.allClasses || IsEqualGUID(node.classGuid, state.classGuid)) &&
                (!state.presentOnly || node.present) && hasEnumerator(node, state.enumerator))
                add(&node);
    }
    return out;
}

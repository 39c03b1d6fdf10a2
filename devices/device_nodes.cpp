/*
 * Walks the present device nodes of one enumerator through a set that is destroyed on return, and
 * hands each node with its instance id to the visitor.
 */
#include "devices/device_nodes.h"

#include "devices/handles.h"

namespace {
constexpr DWORD kInstanceIdChars = 512;
}

void forEachDeviceNode(const wchar_t* enumerator, const DeviceNodeVisitor& visit) {
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(nullptr, enumerator, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!set.valid()) return;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD index = 0; win32().SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
        wchar_t instanceId[kInstanceIdChars] = {};
        if (!win32().SetupDiGetDeviceInstanceIdW(set.get(), &data, instanceId, kInstanceIdChars, nullptr)) continue;
        // Puts a NUL in the last slot even when the id filled the whole buffer.
        instanceId[kInstanceIdChars - 1] = 0;
        visit(set.get(), &data, instanceId);
    }
}

#pragma once
// Walking the present device nodes of one enumerator, such as BTHENUM, which
// lists classic Bluetooth devices: one device node per paired device
// (BTHENUM\DEV_<address>) and its profile nodes, all in the device's container.
#include "devices/win32_headers.h"

#include <functional>
#include <string>

using DeviceNodeVisitor = std::function<void(HDEVINFO, SP_DEVINFO_DATA*, const std::wstring& instanceId)>;

// Calls visit for every present device node of the enumerator (every
// enumerator when null), with its instance id; a node whose instance id
// cannot be read is passed over. No set: no call.
void forEachDeviceNode(const wchar_t* enumerator, const DeviceNodeVisitor& visit);

// The same for the BTHENUM enumerator.
inline void forEachBthenumNode(const DeviceNodeVisitor& visit) { forEachDeviceNode(L"BTHENUM", visit); }

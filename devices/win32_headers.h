#pragma once
// The platform headers for device access, in the order they need. hid.dll's
// headers declare C functions without linkage guards.
#include <windows.h>
#include <setupapi.h>
#include <winioctl.h>
#include <shellapi.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#ifndef IOCTL_HID_GET_FEATURE
// HID class request: read one feature report into the output buffer.
#define IOCTL_HID_GET_FEATURE 0xB0192
#endif

// Device nodes: status codes and the property keys of device properties.
#include <cfgmgr32.h>
#include <devpkey.h>

// Windows Runtime activation and strings.
#include <roapi.h>
#include <winstring.h>

#pragma once
// The full device report: every HID collection, the ones the program cannot
// open, the USB and Bluetooth devices Windows knows, and a few seconds of raw
// status frames from Xenta receivers. Saved by --dump and copied by the
// support window. The texts are English and never translated; every line
// ends in LF.
#include "devices/device_properties.h"
#include "devices/hid_device.h"

#include <cstdint>
#include <optional>
#include <string>

// The HID table, then the inventory sections, then the Xenta frames. Opens
// its own handles, keeps no state: safe on any thread.
std::wstring buildFullDeviceReport();

// Collections that cannot be opened (only when there are any), USB devices,
// Bluetooth devices.
std::wstring buildDeviceInventorySections();

// Up to 6 s or 16 frames of input reports per Xenta status collection; ""
// when none is present.
std::wstring captureXentaStatusFrames();

// Line formats, kept apart from the device queries.
std::wstring formatHidRow(const HidInterfaceInfo& info, const std::wstring& product);
std::wstring formatUnopenedRow(const HidInterfaceSummary& summary);
std::wstring formatBluetoothLine(const std::wstring& friendlyName, std::optional<uint8_t> battery);
std::wstring formatXentaFrame(const Bytes& report);

#pragma once
// The device properties Windows keeps on Bluetooth device nodes that the
// MinGW headers do not name. Shared by the Bluetooth battery driver and the
// device report, so both read the same keys.
#include "devices/win32_headers.h"

// Class of device of a Bluetooth device node (DEVPROP_TYPE_UINT32).
inline constexpr DEVPROPKEY kBluetoothClassOfDeviceKey = {
    {0x2BD67D8B, 0x8BEB, 0x48D5, {0x87, 0xE0, 0x6C, 0xDA, 0x34, 0x28, 0x04, 0x0A}}, 10};
// Category of the device's container, e.g. "Input.Mouse" (string or string list).
inline constexpr DEVPROPKEY kContainerCategoryKey = {
    {0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}}, 90};
// Whether the device is connected now (DEVPROP_TYPE_BOOLEAN).
inline constexpr DEVPROPKEY kBluetoothConnectedKey = {
    {0x83DA6326, 0x97A6, 0x4088, {0x94, 0x53, 0xA1, 0x92, 0x3F, 0x57, 0x3B, 0x29}}, 15};
// The battery level Windows keeps for the device, percent (DEVPROP_TYPE_BYTE).
inline constexpr DEVPROPKEY kBluetoothBatteryKey = {
    {0x104EA319, 0x6EE2, 0x4701, {0xBD, 0x47, 0x8D, 0xDB, 0xF4, 0x25, 0xBB, 0xE5}}, 2};

// The setup class of Bluetooth devices and radios.
inline constexpr GUID kBluetoothSetupClass = {
    0xE0CBF06C, 0xCD8B, 0x4647, {0xBB, 0x8A, 0x26, 0x3B, 0x43, 0xF0, 0xF9, 0x74}};

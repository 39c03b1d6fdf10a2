#pragma once
// The devices the request window offers: every HID collection, every present
// collection the enumeration could not open, and every USB device, grouped by
// VID:PID, vendor and audio devices first.
#include "devices/device_properties.h"
#include "devices/hid_device.h"
#include "support/support_request.h"

#include <functional>
#include <vector>

// The name a collection gives (readHidProductString), asked only while its
// VID:PID has no name yet.
using ProductNameReader = std::function<std::wstring(const HidInterfaceInfo&)>;

// The grouping and order behind scanDeviceCandidates, apart from the queries.
// Every name passes the display-name cleaner.
std::vector<DeviceCandidate> buildCandidates(const std::vector<HidInterfaceInfo>& hid,
                                             const ProductNameReader& productOf,
                                             const std::vector<HidInterfaceSummary>& unopened,
                                             const std::vector<UsbDeviceInfo>& usb);

// Vendor-defined or audio first, then by name without regard to case.
bool isCandidateBefore(const DeviceCandidate& a, const DeviceCandidate& b);

// The sorted candidates of the devices present now. Any thread.
std::vector<DeviceCandidate> scanDeviceCandidates();

// The row the type list suggests for a pick: controller, headset, mouse,
// keyboard, else other (also for no candidate).
RequestDeviceType suggestedTypeFor(const std::optional<DeviceCandidate>& candidate);

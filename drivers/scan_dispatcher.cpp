/*
 * Runs one scan: a fresh ScanContext gets the HID interface list, minus every interface that
 * matches an ignored pair. The driver chain then runs over it, and its readings are moved out.
 */
#include "drivers/scan_dispatcher.h"

#include "devices/scan_context.h"
#include "state/settings.h"

std::vector<VidPid> readIgnoredDevices() {
    std::wstring text;
    if (!readSettingString(kIgnoreDevices, kIgnoreDevicesBytes, text)) return {};
    return parseIgnoredDevices(text);
}

std::vector<DeviceReading> scanAllDevices() { return scanAllDevices(driverChain()); }

std::vector<DeviceReading> scanAllDevices(std::span<const ChainStep> chain) {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    const std::vector<VidPid> ignored = readIgnoredDevices();
    if (!ignored.empty())
        std::erase_if(ctx.interfaces, [&](const HidInterfaceInfo& info) { return isIgnoredInterface(ignored, info); });
    runDriverChain(ctx, chain);
    return std::move(ctx.readings);
}

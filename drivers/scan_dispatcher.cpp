#include "drivers/scan_dispatcher.h"

#include "devices/scan_context.h"

std::vector<DeviceReading> scanAllDevices() {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    return std::move(ctx.readings);
}

// Xbox wireless controllers and compatible GameSir ones through two platform
// sources: Windows.Gaming.Input's raw game controllers give an exact battery
// report (milliwatt-hours) and claim the controller's pair; XInput gives a
// coarse level per user slot, for the pad and for a headset plugged into it,
// and fills in only what the first source did not report. Both stand back
// when the Bluetooth battery driver already reported an Xbox controller.
#include "devices/display_name.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "devices/winrt_gaming_input.h"
#include "drivers/toolkit.h"
#include "drivers/xbox_controllers.h"

#include <wrl/client.h>
#include <xinput.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

using Microsoft::WRL::ComPtr;
using namespace winrt_gaming_input;
using winrt_devices_power::BatteryStatus;
using winrt_devices_power::IBatteryReport;
using winrt_devices_power::IReferenceInt32;

constexpr uint16_t kMicrosoftVid = 0x045E;
constexpr uint16_t kGameSirVid = 0x3537;
constexpr DWORD kFirstUsePauseMs = 300;
constexpr DWORD kXInputUsers = 4;

constexpr const wchar_t* kXInputLibraries[] = {L"xinput1_4.dll", L"xinput9_1_0.dll"};

struct XInputLevel {
    int32_t percent;
    const wchar_t* status;
};
// By BatteryLevel; any other level reads as full.
constexpr XInputLevel kXInputLevels[] = {
    {5, L"Empty"},
    {25, L"Low"},
    {60, L"Medium"},
    {100, L"Full"},
};

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using GetBatteryInformationFn = DWORD(WINAPI*)(DWORD, BYTE, XINPUT_BATTERY_INFORMATION*);

// Process-wide, touched by the scanning thread only: the factory is asked for
// once, and kept (never released) when it was had.
struct RawControllerSource {
    bool attempted = false;
    IRawGameControllerStatics* statics = nullptr;
};
RawControllerSource rawSource;

// Looked up once; libraries are never freed.
struct XInputEntryPoints {
    GetBatteryInformationFn getBatteryInformation = nullptr;
    GetStateFn getState = nullptr;
};
std::mutex xinputLock;
bool xinputLookedUp = false;
XInputEntryPoints xinputEntryPoints;

IRawGameControllerStatics* rawControllerStatics() {
    if (rawSource.attempted) return rawSource.statics;
    rawSource.attempted = true;
    win32().RoInitialize(RO_INIT_MULTITHREADED);
    OwnedHString name;
    if (!name.assign(kRawGameControllerClass)) return nullptr;
    void* factory = nullptr;
    if (SUCCEEDED(win32().RoGetActivationFactory(name.get(), IID_IRawGameControllerStatics, &factory)) && factory) {
        rawSource.statics = static_cast<IRawGameControllerStatics*>(factory);
        // The controller list fills in shortly after the factory first exists.
        win32().Sleep(kFirstUsePauseMs);
    }
    return rawSource.statics;
}

// A nullable capacity; absent reads as 0.
int32_t capacityOf(IBatteryReport* report, HRESULT (STDMETHODCALLTYPE IBatteryReport::*get)(IReferenceInt32**)) {
    ComPtr<IReferenceInt32> value;
    INT32 number = 0;
    if (FAILED((report->*get)(&value)) || !value || FAILED(value->get_Value(&number))) return 0;
    return number;
}

XInputEntryPoints lookUpXInput() {
    std::lock_guard lock(xinputLock);
    if (!xinputLookedUp) {
        xinputLookedUp = true;
        for (const wchar_t* library : kXInputLibraries) {
            HMODULE module = win32().LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (!module) continue;
            auto battery = reinterpret_cast<GetBatteryInformationFn>(
                reinterpret_cast<void*>(win32().GetProcAddress(module, "XInputGetBatteryInformation")));
            auto state =
                reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(win32().GetProcAddress(module, "XInputGetState")));
            if (battery && state) {
                xinputEntryPoints = {battery, state};
                break;
            }
        }
    }
    return xinputEntryPoints;
}

DeviceReading xinputReading(DWORD user, BYTE deviceType, const XINPUT_BATTERY_INFORMATION& info) {
    const bool pad = deviceType == BATTERY_DEVTYPE_GAMEPAD;
    const XInputLevel& level = kXInputLevels[std::min<size_t>(info.BatteryLevel, std::size(kXInputLevels) - 1)];
    DeviceReading reading;
    reading.key = L"xinput:" + std::to_wstring(user) + L":" + std::to_wstring(deviceType);
    reading.name = pad ? L"Xbox controller " + std::to_wstring(user + 1) : L"Xbox headset";
    reading.kind = pad ? DeviceKind::Controller : DeviceKind::Headset;
    reading.connection = L"Xbox Wireless";
    reading.percent = level.percent;
    reading.status = level.status;
    return reading;
}

}  // namespace

void resetXboxControllerState() {
    if (rawSource.statics) rawSource.statics->Release();
    rawSource = {};
    std::lock_guard lock(xinputLock);
    xinputLookedUp = false;
    xinputEntryPoints = {};
}

void ScanContext::scanXboxControllers() {
    const bool btXbox = std::any_of(readings.begin(), readings.end(), [](const DeviceReading& r) {
        return r.connection == L"Bluetooth" && r.name.find(L"Xbox") != std::wstring::npos;
    });

    // Two pads of one product share a pair: only a claim made before this
    // step means an earlier driver read the controller.
    const std::set<VidPid> claimedBefore = claimed;
    int count = 0, nonMicrosoft = 0;
    IRawGameControllerStatics* statics = btXbox ? nullptr : rawControllerStatics();
    ComPtr<IRawGameControllerVectorView> list;
    UINT32 size = 0;
    if (statics && SUCCEEDED(statics->get_RawGameControllers(&list)) && list && SUCCEEDED(list->get_Size(&size))) {
        for (UINT32 i = 0; i < size; ++i) {
            ComPtr<IRawGameController> controller;
            if (FAILED(list->GetAt(i, &controller)) || !controller) continue;
            UINT16 vid = 0, pid = 0;
            controller->get_HardwareVendorId(&vid);
            controller->get_HardwareProductId(&pid);
            if (vid != kMicrosoftVid && vid != kGameSirVid) continue;
            // A controller an earlier driver read is that driver's; it still
            // counts as reported, so XInput does not add it either.
            if (claimedBefore.contains(VidPid{vid, pid})) {
                ++count;
                if (vid != kMicrosoftVid) ++nonMicrosoft;
                continue;
            }
            ComPtr<IGameControllerBatteryInfo> batteryInfo;
            ComPtr<IBatteryReport> report;
            if (FAILED(controller->QueryInterface(IID_IGameControllerBatteryInfo,
                                                  reinterpret_cast<void**>(batteryInfo.GetAddressOf()))) ||
                !batteryInfo ||
                FAILED(batteryInfo->TryGetBatteryReport(&report)) || !report)
                continue;
            const int32_t remaining = capacityOf(report.Get(), &IBatteryReport::get_RemainingCapacityInMilliwattHours);
            const int32_t full = capacityOf(report.Get(), &IBatteryReport::get_FullChargeCapacityInMilliwattHours);
            BatteryStatus status = BatteryStatus::NotPresent;
            report->get_Status(&status);
            if (full <= 0 || status == BatteryStatus::NotPresent) continue;

            DeviceReading reading;
            reading.key = L"xbox:" + formatHex4(pid) + L":" + std::to_wstring(i);
            reading.name = L"Xbox controller";
            ComPtr<IRawGameController2> named;
            OwnedHString displayName;
            if (SUCCEEDED(controller->QueryInterface(IID_IRawGameController2,
                                                     reinterpret_cast<void**>(named.GetAddressOf()))) &&
                named && SUCCEEDED(named->get_DisplayName(displayName.put())))
                reading.name = cleanDisplayName(displayName.text(), reading.name);
            if (vid == kGameSirVid) reading.name = L"GameSir controller";
            reading.kind = DeviceKind::Controller;
            reading.connection = L"Xbox Wireless / Bluetooth";
            // In 64 bits: a bogus capacity must not overflow.
            reading.percent = clampPercent(
                static_cast<int32_t>(std::clamp<int64_t>(int64_t{remaining} * 100 / full, INT32_MIN, INT32_MAX)));
            reading.charging = status == BatteryStatus::Charging;
            addReading(reading, vid, pid);
            ++count;
            if (vid != kMicrosoftVid) ++nonMicrosoft;
        }
    }
    list.Reset();

    const XInputEntryPoints xinput = lookUpXInput();
    if (!xinput.getState || !xinput.getBatteryInformation) return;
    const bool skipGamepads = btXbox || count > 0;
    const bool skipHeadsets = count > 0 && count == nonMicrosoft;
    for (DWORD user = 0; user < kXInputUsers; ++user) {
        XINPUT_STATE state{};
        if (xinput.getState(user, &state) != ERROR_SUCCESS) continue;
        XINPUT_BATTERY_INFORMATION pad{};
        const bool padHasBattery = xinput.getBatteryInformation(user, BATTERY_DEVTYPE_GAMEPAD, &pad) ==
                                       ERROR_SUCCESS &&
                                   pad.BatteryType > BATTERY_TYPE_WIRED;
        if (!skipGamepads && padHasBattery) readings.push_back(xinputReading(user, BATTERY_DEVTYPE_GAMEPAD, pad));
        if (skipHeadsets) continue;
        XINPUT_BATTERY_INFORMATION headset{};
        if (xinput.getBatteryInformation(user, BATTERY_DEVTYPE_HEADSET, &headset) != ERROR_SUCCESS ||
            headset.BatteryType < BATTERY_TYPE_ALKALINE || headset.BatteryType == BATTERY_TYPE_UNKNOWN)
            continue;
        if (padHasBattery && headset.BatteryType == pad.BatteryType && headset.BatteryLevel == pad.BatteryLevel)
            continue;
        readings.push_back(xinputReading(user, BATTERY_DEVTYPE_HEADSET, headset));
    }
}

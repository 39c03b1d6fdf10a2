#pragma once
// The Windows.Devices.Power battery report, which the MinGW-w64 headers lack.
// Every vtable slot up to the last one used is declared, in order.
#include <inspectable.h>

namespace winrt_devices_power {

// IReference<INT32>: a nullable integer; a null pointer stands for "absent".
struct IReferenceInt32 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Value(INT32* value) = 0;
};

// Windows.System.Power.BatteryStatus.
enum class BatteryStatus : INT32 { NotPresent = 0, Discharging = 1, Idle = 2, Charging = 3 };

struct IBatteryReport : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ChargeRateInMilliwatts(IReferenceInt32** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DesignCapacityInMilliwattHours(IReferenceInt32** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullChargeCapacityInMilliwattHours(IReferenceInt32** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RemainingCapacityInMilliwattHours(IReferenceInt32** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(BatteryStatus* value) = 0;
};

}  // namespace winrt_devices_power

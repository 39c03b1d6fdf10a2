/*
 * Hand-laid COM vtables for Windows.Gaming.Input raw game controllers: the statics object, the
 * vector view over the connected controllers, two controller interfaces and battery info. The
 * battery report type comes from winrt_devices_power.h. The statics for kRawGameControllerClass
 * give the controller list. get_Size and GetAt walk it, and each controller is queried for the
 * second interface or battery info as needed. Calls go by slot position, so the declared order
 * must match the runtime's.
 */
#pragma once
// The few Windows.Gaming.Input interfaces the Xbox controller driver uses,
// which the MinGW-w64 headers lack. Every vtable slot up to the last one used
// is declared, in order; slots the program never calls take opaque pointers.
#include "devices/winrt_devices_power.h"

#include <eventtoken.h>
#include <inspectable.h>

#include <cstdint>

namespace winrt_gaming_input {

// Forward declared so the vector view can name its element type.
struct IRawGameController;

// IVectorView<RawGameController>.
struct IRawGameControllerVectorView : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IRawGameController** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(IRawGameController* value, UINT32* index, boolean* found) = 0;
    // GetMany copies at most capacity referenced pointers from start and reports the count in
    // actual; each needs Release.
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 start, UINT32 capacity, IRawGameController** items,
                                              UINT32* actual) = 0;
};

// {EB8D0792-E95A-4B19-AFC7-0A59F8BF759E}
inline constexpr IID IID_IRawGameControllerStatics = {
    0xEB8D0792, 0xE95A, 0x4B19, {0xAF, 0xC7, 0x0A, 0x59, 0xF8, 0xBF, 0x75, 0x9E}};
// The event slots take void* because no delegate type is declared; get_RawGameControllers sits
// fifth after IInspectable's.
struct IRawGameControllerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE add_RawGameControllerAdded(void* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RawGameControllerAdded(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RawGameControllerRemoved(void* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RawGameControllerRemoved(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawGameControllers(IRawGameControllerVectorView** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE FromGameController(IInspectable* gameController, IRawGameController** value) = 0;
};

// {7CAD6D91-A7E1-4F71-9A78-33E9C5DFEA62}: the default interface of a RawGameController.
inline constexpr IID IID_IRawGameController = {
    0x7CAD6D91, 0xA7E1, 0x4F71, {0x9A, 0x78, 0x33, 0xE9, 0xC5, 0xDF, 0xEA, 0x62}};
struct IRawGameController : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_AxisCount(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ButtonCount(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ForceFeedbackMotors(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HardwareProductId(UINT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HardwareVendorId(UINT16* value) = 0;
};

// {43C0C035-BB73-4756-A787-3ED6BEA617BD}
inline constexpr IID IID_IRawGameController2 = {
    0x43C0C035, 0xBB73, 0x4756, {0xA7, 0x87, 0x3E, 0xD6, 0xBE, 0xA6, 0x17, 0xBD}};
// Both HSTRING results belong to the caller, who frees them with WindowsDeleteString.
struct IRawGameController2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SimpleHapticsControllers(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NonRoamableId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
};

// {DCECC681-3963-4DA6-955D-553F3B6F6161}
inline constexpr IID IID_IGameControllerBatteryInfo = {
    0xDCECC681, 0x3963, 0x4DA6, {0x95, 0x5D, 0x55, 0x3F, 0x3B, 0x6F, 0x61, 0x61}};
struct IGameControllerBatteryInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE TryGetBatteryReport(winrt_devices_power::IBatteryReport** value) = 0;
};

// Passed as an HSTRING to RoGetActivationFactory, whose factory is queried for
// IID_IRawGameControllerStatics.
inline constexpr wchar_t kRawGameControllerClass[] = L"Windows.Gaming.Input.RawGameController";

}  // namespace winrt_gaming_input

/*
 * Hand-written COM interface layouts for the Automation calls used: each struct's pure virtuals
 * are ordered so that every declared method sits at the vtable index in its trailing comment, and
 * calls through these structs reach the platform object by that index alone. Indices 0 to 2 are
 * the IUnknown methods inherited from IUnknown, so each interface's own methods begin at 3.
 */
#pragma once
// The few UI Automation client interfaces the taskbar probe uses, declared
// here because the MinGW headers lack them. Slot order is the platform's
// interface order; unused slots are placeholders that keep it.
#include <windows.h>
#include <oleauto.h>

namespace uia {

// {ff48dba4-60ef-4201-aa87-54103eef594e}
inline constexpr CLSID kClsidCUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};

// Property ids passed to CreatePropertyCondition to match elements by automation id or class name.
inline constexpr int kAutomationIdProperty = 30011;
inline constexpr int kClassNameProperty = 30012;
// The scope argument for FindFirst and FindAll, taken by those methods as a plain int.
inline constexpr int kTreeScopeDescendants = 4;
// UIA_E_ELEMENTNOTAVAILABLE: the element has gone away since it was found.
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

// Declares a pure virtual whose only job is to occupy one vtable index; the index number in its
// name keeps every placeholder distinct. Adding, removing or reordering one shifts every later
// method and makes calls land on the wrong platform method.
#define ZV_UIA_SLOT(n) virtual HRESULT STDMETHODCALLTYPE unused##n() = 0

// Only ever passed back to FindFirst or FindAll; inheriting IUnknown is enough to hold and release
// it.
struct IUIAutomationCondition : IUnknown {};

// Declared early because the element array hands out element pointers before the element layout is
// defined.
struct IUIAutomationElement;

// Read with get_Length and then GetElement for indices 0 to length - 1.
struct IUIAutomationElementArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;                             // 3
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;  // 4
};

// The placeholders for indices 7 to 42 exist only so get_CurrentBoundingRectangle lands at index
// 43.
struct IUIAutomationElement : IUnknown {
    ZV_UIA_SLOT(3);  // SetFocus
    ZV_UIA_SLOT(4);  // GetRuntimeId
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, IUIAutomationCondition* condition,
                                                IUIAutomationElement** found) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;  // 6
    ZV_UIA_SLOT(7);
    ZV_UIA_SLOT(8);
    ZV_UIA_SLOT(9);
    ZV_UIA_SLOT(10);
    ZV_UIA_SLOT(11);
    ZV_UIA_SLOT(12);
    ZV_UIA_SLOT(13);
    ZV_UIA_SLOT(14);
    ZV_UIA_SLOT(15);
    ZV_UIA_SLOT(16);
    ZV_UIA_SLOT(17);
    ZV_UIA_SLOT(18);
    ZV_UIA_SLOT(19);
    ZV_UIA_SLOT(20);
    ZV_UIA_SLOT(21);
    ZV_UIA_SLOT(22);
    ZV_UIA_SLOT(23);
    ZV_UIA_SLOT(24);
    ZV_UIA_SLOT(25);
    ZV_UIA_SLOT(26);
    ZV_UIA_SLOT(27);
    ZV_UIA_SLOT(28);
    ZV_UIA_SLOT(29);
    ZV_UIA_SLOT(30);
    ZV_UIA_SLOT(31);
    ZV_UIA_SLOT(32);
    ZV_UIA_SLOT(33);
    ZV_UIA_SLOT(34);
    ZV_UIA_SLOT(35);
    ZV_UIA_SLOT(36);
    ZV_UIA_SLOT(37);
    ZV_UIA_SLOT(38);
    ZV_UIA_SLOT(39);
    ZV_UIA_SLOT(40);
    ZV_UIA_SLOT(41);
    ZV_UIA_SLOT(42);
    virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* rect) = 0;  // 43
};

// Only ElementFromHandle (index 6) and CreatePropertyCondition (index 23) are callable; every
// other index is a placeholder.
struct IUIAutomation : IUnknown {
    ZV_UIA_SLOT(3);  // CompareElements
    ZV_UIA_SLOT(4);  // CompareRuntimeIds
    ZV_UIA_SLOT(5);  // GetRootElement
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;  // 6
    ZV_UIA_SLOT(7);
    ZV_UIA_SLOT(8);
    ZV_UIA_SLOT(9);
    ZV_UIA_SLOT(10);
    ZV_UIA_SLOT(11);
    ZV_UIA_SLOT(12);
    ZV_UIA_SLOT(13);
    ZV_UIA_SLOT(14);
    ZV_UIA_SLOT(15);
    ZV_UIA_SLOT(16);
    ZV_UIA_SLOT(17);
    ZV_UIA_SLOT(18);
    ZV_UIA_SLOT(19);
    ZV_UIA_SLOT(20);
    ZV_UIA_SLOT(21);
    ZV_UIA_SLOT(22);
    // The VARIANT is passed by value, as the declared signature requires, so its layout must match
    // the platform's.
    virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property, VARIANT value,
                                                              IUIAutomationCondition** condition) = 0;  // 23
};

#undef ZV_UIA_SLOT

}  // namespace uia

// The UI Automation inspector over a stand-in automation tree: what it reads
// of a taskbar, and that a tree it could not read whole is no answer.
#include "ui/taskbar_automation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The call that fails in a case; None: all succeed.
enum class Fail { None, ElementFromHandle, Condition, FindAllIcons, FindAllButtons, Length, GetElement, Rectangle };

// Counts its references and frees itself at the last release.
template <typename Interface>
class Counted : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }
    virtual ~Counted() = default;

private:
    ULONG refs_ = 1;
};

#define ZV_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE unused##n() override { return E_NOTIMPL; }

struct Condition : Counted<uia::IUIAutomationCondition> {
    std::wstring value;
};

struct Element : Counted<uia::IUIAutomationElement> {
    Fail fail = Fail::None;
    RECT rect{};
    std::map<std::wstring, std::vector<RECT>> descendants;  // by the condition's value

    HRESULT STDMETHODCALLTYPE FindFirst(int, uia::IUIAutomationCondition*, uia::IUIAutomationElement**) override;
    HRESULT STDMETHODCALLTYPE FindAll(int scope, uia::IUIAutomationCondition* condition,
                                      uia::IUIAutomationElementArray** found) override;
    HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* out) override {
        if (fail == Fail::Rectangle) return E_FAIL;
        *out = rect;
        return S_OK;
    }
    ZV_UNUSED(3) ZV_UNUSED(4) ZV_UNUSED(7) ZV_UNUSED(8) ZV_UNUSED(9) ZV_UNUSED(10) ZV_UNUSED(11) ZV_UNUSED(12)
    ZV_UNUSED(13) ZV_UNUSED(14) ZV_UNUSED(15) ZV_UNUSED(16) ZV_UNUSED(17) ZV_UNUSED(18) ZV_UNUSED(19) ZV_UNUSED(20)
    ZV_UNUSED(21) ZV_UNUSED(22) ZV_UNUSED(23) ZV_UNUSED(24) ZV_UNUSED(25) ZV_UNUSED(26) ZV_UNUSED(27) ZV_UNUSED(28)
    ZV_UNUSED(29) ZV_UNUSED(30) ZV_UNUSED(31) ZV_UNUSED(32) ZV_UNUSED(33) ZV_UNUSED(34) ZV_UNUSED(35) ZV_UNUSED(36)
    ZV_UNUSED(37) ZV_UNUSED(38) ZV_UNUSED(39) ZV_UNUSED(40) ZV_UNUSED(41) ZV_UNUSED(42)
};

struct ElementArray : Counted<uia::IUIAutomationElementArray> {
    Fail fail = Fail::None;
    std::vector<RECT> rects;

    HRESULT STDMETHODCALLTYPE get_Length(int* length) override {
        if (fail == Fail::Length) return E_FAIL;
        *length = static_cast<int>(rects.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetElement(int index, uia::IUIAutomationElement** out) override {
        *out = nullptr;
        // The last element has gone away since it was found.
        if (fail == Fail::GetElement && index + 1 == static_cast<int>(rects.size())) return E_FAIL;
        Element* element = new Element;
        element->fail = fail;
        element->rect = rects.at(index);
        *out = element;
        return S_OK;
    }
};

HRESULT Element::FindFirst(int, uia::IUIAutomationCondition*, uia::IUIAutomationElement** found) {
    *found = nullptr;
    return E_NOTIMPL;
}

HRESULT Element::FindAll(int scope, uia::IUIAutomationCondition* condition, uia::IUIAutomationElementArray** found) {
    *found = nullptr;
    const std::wstring& value = static_cast<Condition*>(condition)->value;
    if (scope != uia::kTreeScopeDescendants || (fail == Fail::FindAllIcons && value == L"SystemTrayIcon") ||
        (fail == Fail::FindAllButtons && value == L"Taskbar.TaskListButtonAutomationPeer"))
        return E_FAIL;
    ElementArray* array = new ElementArray;
    array->fail = fail;
    array->rects = descendants[value];
    *found = array;
    return S_OK;
}

struct Automation : Counted<uia::IUIAutomation> {
    Fail fail = Fail::None;
    std::map<std::wstring, std::vector<RECT>> descendants;
    std::vector<int> properties;  // of the conditions made, in order

    HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, uia::IUIAutomationElement** out) override {
        *out = nullptr;
        if (fail == Fail::ElementFromHandle) return E_FAIL;
        Element* root = new Element;
        root->fail = fail;
        root->descendants = descendants;
        *out = root;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property, VARIANT value,
                                                      uia::IUIAutomationCondition** out) override {
        *out = nullptr;
        properties.push_back(property);
        if (fail == Fail::Condition || value.vt != VT_BSTR) return E_FAIL;
        Condition* condition = new Condition;
        condition->value = value.bstrVal;
        *out = condition;
        return S_OK;
    }
    ZV_UNUSED(3) ZV_UNUSED(4) ZV_UNUSED(5) ZV_UNUSED(7) ZV_UNUSED(8) ZV_UNUSED(9) ZV_UNUSED(10) ZV_UNUSED(11)
    ZV_UNUSED(12) ZV_UNUSED(13) ZV_UNUSED(14) ZV_UNUSED(15) ZV_UNUSED(16) ZV_UNUSED(17) ZV_UNUSED(18) ZV_UNUSED(19)
    ZV_UNUSED(20) ZV_UNUSED(21) ZV_UNUSED(22)
};

#undef ZV_UNUSED

TEST(TaskbarAutomation, TrayIconsAndTaskButtonsOnlyFromATreeReadWhole) {
    const std::vector<RECT> icons = {{1710, 1040, 1734, 1080}, {1740, 1040, 1764, 1080}};
    const std::vector<RECT> buttons = {{600, 1040, 648, 1080}, {652, 1040, 700, 1080}};
    for (const Fail fail : {Fail::None, Fail::ElementFromHandle, Fail::Condition, Fail::FindAllIcons,
                            Fail::FindAllButtons, Fail::Length, Fail::GetElement, Fail::Rectangle}) {
        SCOPED_TRACE(static_cast<int>(fail));
        Automation* automation = new Automation;
        automation->fail = fail;
        automation->descendants = {{L"SystemTrayIcon", icons}, {L"Taskbar.TaskListButtonAutomationPeer", buttons}};
        const auto inspector = makeAutomationInspector(automation);
        std::vector<XRange> readIcons, readButtons;
        const bool read = inspector->trayAndTaskButtons(reinterpret_cast<HWND>(0x100), readIcons, readButtons);
        EXPECT_EQ(read, fail == Fail::None);
        if (fail == Fail::None) {
            ASSERT_EQ(readIcons.size(), 2u);
            EXPECT_EQ(readIcons[1].left, 1740);
            ASSERT_EQ(readButtons.size(), 2u);
            EXPECT_EQ(readButtons[1].right, 700);
            // Icons by their automation id, task buttons by their class name.
            EXPECT_EQ(automation->properties, (std::vector<int>{30011, 30012}));
        }
        automation->Release();
    }
}

}  // namespace

#include "ui/taskbar_automation.h"

#include "devices/late_imports.h"
#include "ui/uia_client.h"

#include <string>
#include <utility>

namespace {

template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A property condition on a string value.
bool createStringPropertyCondition(uia::IUIAutomation* automation, int property, const wchar_t* value,
                                   ComRef<uia::IUIAutomationCondition>& out) {
    VARIANT v;
    late::VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = late::SysAllocString(value);
    if (!v.bstrVal) return false;
    const HRESULT hr = automation->CreatePropertyCondition(property, v, out.out());
    late::VariantClear(&v);
    return SUCCEEDED(hr) && out;
}

// How reading an element went. One that went away since it was found (a
// window closed meanwhile) is no longer there, which is an answer too.
enum class Read { Done, Gone, Failed };

Read boundsOf(uia::IUIAutomationElement* element, RECT& out) {
    const HRESULT hr = element->get_CurrentBoundingRectangle(&out);
    if (SUCCEEDED(hr)) return Read::Done;
    return hr == uia::kElementNotAvailable ? Read::Gone : Read::Failed;
}

// The x ranges of the root's descendants that meet the condition; false when
// any of them could not be read, as a partial list would understate the
// elements it bounds.
bool rangesOf(uia::IUIAutomationElement* root, uia::IUIAutomationCondition* condition, std::vector<XRange>& out) {
    std::vector<XRange> ranges;
    ComRef<uia::IUIAutomationElementArray> found;
    int length = 0;
    if (FAILED(root->FindAll(uia::kTreeScopeDescendants, condition, found.out()))) return false;
    // A search that finds nothing may answer with no array at all.
    if (found && FAILED(found->get_Length(&length))) return false;
    for (int i = 0; i < length; ++i) {
        ComRef<uia::IUIAutomationElement> element;
        const HRESULT hr = found->GetElement(i, element.out());
        if (hr == uia::kElementNotAvailable || (SUCCEEDED(hr) && !element)) continue;
        RECT r{};
        const Read read = FAILED(hr) ? Read::Failed : boundsOf(element.get(), r);
        if (read == Read::Failed) return false;
        if (read == Read::Done) ranges.push_back({r.left, r.right});
    }
    out = std::move(ranges);
    return true;
}

class AutomationInspector : public TaskbarInspector {
public:
    // Takes a reference of its own; null finds nothing.
    explicit AutomationInspector(uia::IUIAutomation* automation) {
        if (automation) automation->AddRef();
        *automation_.out() = automation;
    }

    bool widgetsButton(HWND target, RECT& out) override {
        if (!automation_) return false;
        if (target != buttonTaskbar_) {
            // A new taskbar: the element found on the old one means nothing.
            button_.reset();
            buttonTaskbar_ = target;
        }
        RECT r{};
        // The element kept from an earlier pass may be stale (the taskbar
        // rebuilt its tree); a fresh lookup then gives the answer.
        if (button_ && boundsOf(button_.get(), r) == Read::Done) {
            out = r;
            return true;
        }
        button_.reset();
        ComRef<uia::IUIAutomationElement> root;
        ComRef<uia::IUIAutomationCondition> condition;
        if (FAILED(automation_->ElementFromHandle(target, root.out())) || !root ||
            !createStringPropertyCondition(automation_.get(), uia::kAutomationIdProperty, L"WidgetsButton",
                                           condition) ||
            FAILED(root->FindFirst(uia::kTreeScopeDescendants, condition.get(), button_.out())))
            return false;
        // Only a search that finds no button says there is none. One found
        // and gone before its rectangle was read is a tree being rebuilt, not
        // an answer: the button is most likely still there.
        if (!button_) {
            out = RECT{};
            return true;
        }
        if (boundsOf(button_.get(), r) != Read::Done) {
            button_.reset();
            return false;
        }
        out = r;
        return true;
    }

    void forgetWidgetsButton() override {
        button_.reset();
        buttonTaskbar_ = nullptr;
    }

    bool trayAndTaskButtons(HWND taskbar, std::vector<XRange>& icons, std::vector<XRange>& buttons) override {
        if (!automation_) return false;
        ComRef<uia::IUIAutomationElement> root;
        if (FAILED(automation_->ElementFromHandle(taskbar, root.out())) || !root) return false;
        ComRef<uia::IUIAutomationCondition> tray, task;
        return createStringPropertyCondition(automation_.get(), uia::kAutomationIdProperty, L"SystemTrayIcon", tray) &&
               createStringPropertyCondition(automation_.get(), uia::kClassNameProperty,
                                             L"Taskbar.TaskListButtonAutomationPeer", task) &&
               rangesOf(root.get(), tray.get(), icons) && rangesOf(root.get(), task.get(), buttons);
    }

private:
    ComRef<uia::IUIAutomation> automation_;
    ComRef<uia::IUIAutomationElement> button_;
    HWND buttonTaskbar_ = nullptr;
};

}  // namespace

std::unique_ptr<TaskbarInspector> makeAutomationInspector() {
    ComRef<uia::IUIAutomation> automation;
    void* object = nullptr;
    if (SUCCEEDED(late::CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                         uia::kIidIUIAutomation, &object)))
        *automation.out() = static_cast<uia::IUIAutomation*>(object);
    return makeAutomationInspector(automation.get());
}

std::unique_ptr<TaskbarInspector> makeAutomationInspector(uia::IUIAutomation* automation) {
    return std::make_unique<AutomationInspector>(automation);
}

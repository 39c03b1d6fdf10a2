/*
 * Implements the few COM objects a UI Automation client needs, over a SimUiaTree that all of them
 * share: an automation object, property conditions, elements and element arrays. A condition keeps
 * only its string value; a search looks that value up in tree.elements, and elements and arrays
 * keep just the tree, that value and an index, so every read consults the tree as it is then. The
 * tree's fail setting picks one call to fail, and nullWhenNone makes an empty FindAll answer S_OK
 * with no array. makeSimInspector hands the automation object to the product's inspector and then
 * drops its own reference.
 */
#include "tests/sim/sim_automation.h"

#include "ui/taskbar_automation.h"

#include <utility>

namespace {

// Counts its references and frees itself at the last release.
template <typename Interface>
class Counted : public Interface {
public:
    // Every interface request is refused; callers reach these objects only through the pointers
    // handed out below.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        // Deletes on the last release; the count starts at 1, the reference the creator hands its
        // caller, so a new object needs no AddRef.
        if (!left) delete this;
        return left;
    }
    virtual ~Counted() = default;

private:
    ULONG refs_ = 1;
};

// Fills vtable slots the tests never call, each answering E_NOTIMPL; the numbers only keep the
// method names distinct.
#define ZV_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE unused##n() override { return E_NOTIMPL; }

struct Condition : Counted<uia::IUIAutomationCondition> {
    std::wstring value;
};

const std::wstring& valueOf(uia::IUIAutomationCondition* condition) {
    // Every condition here comes from CreatePropertyCondition below, so the cast always finds a
    // Condition.
    return static_cast<Condition*>(condition)->value;
}

// Read only: the probe thread and the test share the tree.
const std::vector<RECT>& listOf(const SimUiaTree& tree, const std::wstring& value) {
    // A static empty list lets a missing value return a reference just as a found one does.
    static const std::vector<RECT> none;
    const auto it = tree.elements.find(value);
    return it == tree.elements.end() ? none : it->second;
}

// The root (list empty) or the element at a place in the list found for a value.
struct Element : Counted<uia::IUIAutomationElement> {
    std::shared_ptr<SimUiaTree> tree;
    std::wstring list;
    size_t index = 0;

    HRESULT STDMETHODCALLTYPE FindFirst(int scope, uia::IUIAutomationCondition* condition,
                                        uia::IUIAutomationElement** found) override;
    HRESULT STDMETHODCALLTYPE FindAll(int scope, uia::IUIAutomationCondition* condition,
                                      uia::IUIAutomationElementArray** found) override;
    HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* out) override {
        const std::vector<RECT>& rects = listOf(*tree, list);
        // Rectangle fails for every element, even before the index is checked.
        if (tree->fail == SimUiaFail::Rectangle) return E_FAIL;
        // The list is looked up on each call, so a test may grow or shrink it between reads; e.g.
        // with 3 rectangles and RectangleGone, index 2 reads as gone while 0 and 1 answer.
        if (index >= rects.size() || (tree->fail == SimUiaFail::RectangleGone && index + 1 == rects.size()))
            return uia::kElementNotAvailable;
        *out = rects[index];
        return S_OK;
    }
    ZV_UNUSED(3) ZV_UNUSED(4) ZV_UNUSED(7) ZV_UNUSED(8) ZV_UNUSED(9) ZV_UNUSED(10) ZV_UNUSED(11) ZV_UNUSED(12)
    ZV_UNUSED(13) ZV_UNUSED(14) ZV_UNUSED(15) ZV_UNUSED(16) ZV_UNUSED(17) ZV_UNUSED(18) ZV_UNUSED(19) ZV_UNUSED(20)
    ZV_UNUSED(21) ZV_UNUSED(22) ZV_UNUSED(23) ZV_UNUSED(24) ZV_UNUSED(25) ZV_UNUSED(26) ZV_UNUSED(27) ZV_UNUSED(28)
    ZV_UNUSED(29) ZV_UNUSED(30) ZV_UNUSED(31) ZV_UNUSED(32) ZV_UNUSED(33) ZV_UNUSED(34) ZV_UNUSED(35) ZV_UNUSED(36)
    ZV_UNUSED(37) ZV_UNUSED(38) ZV_UNUSED(39) ZV_UNUSED(40) ZV_UNUSED(41) ZV_UNUSED(42)
};

// The root has an empty list name, so a read of its own rectangle finds no list and answers
// element-not-available.
Element* newElement(std::shared_ptr<SimUiaTree> tree, std::wstring list = {}, size_t index = 0) {
    Element* element = new Element;
    element->tree = std::move(tree);
    element->list = std::move(list);
    element->index = index;
    return element;
}

struct ElementArray : Counted<uia::IUIAutomationElementArray> {
    std::shared_ptr<SimUiaTree> tree;
    std::wstring list;
    // Fixed at FindAll time: later edits to the tree change what the elements read, but not this
    // count.
    int length = 0;  // as found

    HRESULT STDMETHODCALLTYPE get_Length(int* out) override {
        if (tree->fail == SimUiaFail::Length) return E_FAIL;
        *out = length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetElement(int index, uia::IUIAutomationElement** out) override {
        *out = nullptr;
        if (index < 0 || index >= length) return E_INVALIDARG;
        // The GetElement failures hit only the last index; earlier indexes still yield elements.
        if (index + 1 == length) {
            if (tree->fail == SimUiaFail::GetElement) return E_FAIL;
            if (tree->fail == SimUiaFail::GetElementGone) return uia::kElementNotAvailable;
        }
        *out = newElement(tree, list, static_cast<size_t>(index));
        return S_OK;
    }
};

HRESULT Element::FindFirst(int scope, uia::IUIAutomationCondition* condition, uia::IUIAutomationElement** found) {
    *found = nullptr;
    const std::wstring& value = valueOf(condition);
    // Only descendant-scope searches are answered; any other scope gives E_FAIL.
    if (scope != uia::kTreeScopeDescendants || tree->fail == SimUiaFail::FindFirst) return E_FAIL;
    // The element found is index 0 of the list; if nothing is found the call answers S_OK with
    // *found left null.
    if (!listOf(*tree, value).empty()) *found = newElement(tree, value);
    return S_OK;
}

HRESULT Element::FindAll(int scope, uia::IUIAutomationCondition* condition, uia::IUIAutomationElementArray** found) {
    *found = nullptr;
    const std::wstring& value = valueOf(condition);
    if (scope != uia::kTreeScopeDescendants || (tree->fail == SimUiaFail::FindAllIcons && value == kSimUiaTrayIcon) ||
        (tree->fail == SimUiaFail::FindAllButtons && value == kSimUiaTaskButton))
        return E_FAIL;
    const size_t length = listOf(*tree, value).size();
    // With nullWhenNone an empty search gives S_OK and no array; otherwise it gives an array of
    // length 0.
    if (length == 0 && tree->nullWhenNone) return S_OK;
    ElementArray* array = new ElementArray;
    array->tree = tree;
    array->list = value;
    array->length = static_cast<int>(length);
    *found = array;
    return S_OK;
}

struct Automation : Counted<uia::IUIAutomation> {
    std::shared_ptr<SimUiaTree> tree;

    HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, uia::IUIAutomationElement** out) override {
        *out = nullptr;
        if (tree->fail == SimUiaFail::ElementFromHandle) return E_FAIL;
        *out = newElement(tree);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property, VARIANT value,
                                                      uia::IUIAutomationCondition** out) override {
        *out = nullptr;
        // The property is recorded before any failure check, so tests also see conditions that
        // then failed.
        tree->properties.push_back(property);
        if (tree->fail == SimUiaFail::Condition || value.vt != VT_BSTR) return E_FAIL;
        Condition* condition = new Condition;
        // The BSTR's text is copied into the condition, so the caller's VARIANT is not kept.
        condition->value = value.bstrVal;
        *out = condition;
        return S_OK;
    }
    ZV_UNUSED(3) ZV_UNUSED(4) ZV_UNUSED(5) ZV_UNUSED(7) ZV_UNUSED(8) ZV_UNUSED(9) ZV_UNUSED(10) ZV_UNUSED(11)
    ZV_UNUSED(12) ZV_UNUSED(13) ZV_UNUSED(14) ZV_UNUSED(15) ZV_UNUSED(16) ZV_UNUSED(17) ZV_UNUSED(18) ZV_UNUSED(19)
    ZV_UNUSED(20) ZV_UNUSED(21) ZV_UNUSED(22)
};

#undef ZV_UNUSED

}  // namespace

// The caller receives the single reference and frees the object with Release.
uia::IUIAutomation* makeSimAutomation(std::shared_ptr<SimUiaTree> tree) {
    Automation* automation = new Automation;
    automation->tree = std::move(tree);
    return automation;
}

std::unique_ptr<TaskbarInspector> makeSimInspector(std::shared_ptr<SimUiaTree> tree) {
    uia::IUIAutomation* automation = makeSimAutomation(std::move(tree));
    std::unique_ptr<TaskbarInspector> inspector = makeAutomationInspector(automation);
    // Drops the creator's reference: the automation object lives on only if the inspector took a
    // reference of its own.
    automation->Release();
    return inspector;
}

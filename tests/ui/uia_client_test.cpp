// The hand-declared UI Automation interfaces call the slots the platform's
// objects have: a wrong slot only shows on a real Windows taskbar, as a crash.
#include "ui/uia_client.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

int calledSlot = -1;

// Every slot of the fake object records its own number. On x64 every call
// passes its first four arguments the same way, so one shape fits them all.
template <int N>
HRESULT STDMETHODCALLTYPE recordSlot(void*, void*, void*, void*) {
    calledSlot = N;
    return E_NOTIMPL;
}

using Slot = HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*, void*);

template <int... N>
constexpr std::array<Slot, sizeof...(N)> slotTable(std::integer_sequence<int, N...>) {
    return {recordSlot<N>...};
}

const auto kSlots = slotTable(std::make_integer_sequence<int, 64>{});

struct FakeObject {
    const Slot* vtable = kSlots.data();
};

template <typename Interface>
Interface* fake() {
    static FakeObject object;
    return reinterpret_cast<Interface*>(&object);
}

TEST(UiaClient, MethodsCallThePlatformSlots) {
    VARIANT v;
    VariantInit(&v);
    const std::pair<int, int> calls[] = {
        {(fake<uia::IUIAutomation>()->ElementFromHandle(nullptr, nullptr), calledSlot), 6},
        {(fake<uia::IUIAutomation>()->CreatePropertyCondition(0, v, nullptr), calledSlot), 23},
        {(fake<uia::IUIAutomationElement>()->FindFirst(0, nullptr, nullptr), calledSlot), 5},
        {(fake<uia::IUIAutomationElement>()->FindAll(0, nullptr, nullptr), calledSlot), 6},
        {(fake<uia::IUIAutomationElement>()->get_CurrentBoundingRectangle(nullptr), calledSlot), 43},
        {(fake<uia::IUIAutomationElementArray>()->get_Length(nullptr), calledSlot), 3},
        {(fake<uia::IUIAutomationElementArray>()->GetElement(0, nullptr), calledSlot), 4},
        {(fake<uia::IUIAutomationElement>()->Release(), calledSlot), 2},
    };
    for (const auto& [called, expected] : calls) EXPECT_EQ(called, expected);
}

}  // namespace

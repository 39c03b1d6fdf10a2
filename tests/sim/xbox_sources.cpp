/*
 * Fakes the two Xbox controller sources the program reads: Windows Runtime raw game controllers
 * and XInput. installSimXboxSources points the Win32Api entries at the sim functions. These read
 * the SimXboxSources installed last through the file-wide current pointer, so each call sees the
 * controllers, slots and failure flags as they stand then. Each counted Runtime object raises live
 * when made and lowers it on its last Release, and the destructor reports any left over as a bus
 * problem.
 */
#include "tests/sim/xbox_sources.h"

#include "devices/winrt_gaming_input.h"
#include "tests/sim/sim_internal.h"

#include <winstring.h>

#include <string>

using namespace winrt_gaming_input;
using winrt_devices_power::BatteryStatus;
using winrt_devices_power::IBatteryReport;
using winrt_devices_power::IReferenceInt32;

namespace {

// {AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}: the import libraries lack it.
constexpr IID kIInspectable = {0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};

// Only one SimXboxSources is current at a time: a new one replaces the last, and destroying any of
// them sets this to null.
SimXboxSources* current = nullptr;
// Counts simulated Runtime objects not yet fully released. The statics factory is left out through
// counted_.
int live = 0;

// IUnknown and IInspectable for one simulated object; QueryInterface answers
// the IIDs the object lists.
#define SIM_INSPECTABLE_BODY                                                                              \
    ULONG refs_ = 1;                                                                                      \
    bool counted_ = true;                                                                                 \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                           \
        if (!out) return E_POINTER;                                                                       \
        *out = find(iid);                                                                                 \
        if (!*out) return E_NOINTERFACE;                                                                  \
        AddRef();                                                                                         \
        return S_OK;                                                                                      \
    }                                                                                                     \
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }                                         \
    ULONG STDMETHODCALLTYPE Release() override {                                                          \
        const ULONG left = --refs_;                                                                       \
        if (left == 0) {                                                                                  \
            if (counted_) --live;                                                                         \
            delete this;                                                                                  \
        }                                                                                                 \
        return left;                                                                                      \
    }                                                                                                     \
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {                                \
        *count = 0;                                                                                       \
        *iids = nullptr;                                                                                  \
        return S_OK;                                                                                      \
    }                                                                                                     \
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {                               \
        *name = nullptr;                                                                                  \
        return E_NOTIMPL;                                                                                 \
    }                                                                                                     \
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {                                 \
        *level = BaseTrust;                                                                               \
        return S_OK;                                                                                      \
    }

// A boxed int32, as a nullable Runtime property returns it. QueryInterface answers only IUnknown
// and IInspectable, with this.
class SimInt32 final : public IReferenceInt32 {
public:
    // Starts with the one reference set in refs_, which belongs to the caller.
    explicit SimInt32(int32_t value) : value_(value) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_Value(INT32* value) override {
        *value = value_;
        return S_OK;
    }

private:
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    int32_t value_;
};

// An empty optional gives a null reference with S_OK, the way a Runtime property reports no value.
// Otherwise the caller owns one reference to a new SimInt32.
HRESULT nullable(const std::optional<int32_t>& value, IReferenceInt32** out) {
    *out = value ? new SimInt32(*value) : nullptr;
    return S_OK;
}

// Holds its own copy of the controller description, so later changes to the test's description do
// not reach a report already handed out.
class SimBatteryReport final : public IBatteryReport {
public:
    explicit SimBatteryReport(const SimRawController& c) : c_(c) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_ChargeRateInMilliwatts(IReferenceInt32** value) override {
        // The charge rate is always reported as absent.
        return nullable(std::nullopt, value);
    }
    HRESULT STDMETHODCALLTYPE get_DesignCapacityInMilliwattHours(IReferenceInt32** value) override {
        // Design and full-charge capacity both come from c_.full.
        return nullable(c_.full, value);
    }
    HRESULT STDMETHODCALLTYPE get_FullChargeCapacityInMilliwattHours(IReferenceInt32** value) override {
        return nullable(c_.full, value);
    }
    HRESULT STDMETHODCALLTYPE get_RemainingCapacityInMilliwattHours(IReferenceInt32** value) override {
        return nullable(c_.remaining, value);
    }
    // The status integer is cast straight into BatteryStatus, so the test sets it with the enum's
    // numeric values.
    HRESULT STDMETHODCALLTYPE get_Status(BatteryStatus* value) override {
        *value = static_cast<BatteryStatus>(c_.status);
        return S_OK;
    }

private:
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    SimRawController c_;
};

// One object implements three controller interfaces. The IRawGameController base also serves as
// its IUnknown and IInspectable identity.
class SimController final : public IRawGameController, public IRawGameController2, public IGameControllerBatteryInfo {
public:
    explicit SimController(const SimRawController& c) : c_(c) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_AxisCount(INT32* value) override {
        *value = 6;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ButtonCount(INT32* value) override {
        *value = 16;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ForceFeedbackMotors(IInspectable** value) override {
        *value = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_HardwareProductId(UINT16* value) override {
        *value = c_.pid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HardwareVendorId(UINT16* value) override {
        *value = c_.vid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SimpleHapticsControllers(IInspectable** value) override {
        *value = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NonRoamableId(HSTRING* value) override {
        *value = nullptr;
        return E_NOTIMPL;
    }
    // Clears the output first, so a failure returns a null string. On success the caller owns the
    // created HSTRING.
    HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) override {
        *value = nullptr;
        if (c_.displayNameFails) return E_FAIL;
        return WindowsCreateString(c_.displayName.c_str(), static_cast<UINT32>(c_.displayName.size()), value);
    }
    // A failing report returns E_NOTIMPL with a null pointer. Otherwise the caller gets a new
    // report holding one reference.
    HRESULT STDMETHODCALLTYPE TryGetBatteryReport(IBatteryReport** value) override {
        *value = nullptr;
        if (c_.batteryReportFails) return E_NOTIMPL;
        *value = new SimBatteryReport(c_);
        return S_OK;
    }

private:
    // static_cast picks the matching base, since with multiple inheritance each interface pointer
    // lies at its own address in the object.
    void* find(REFIID iid) {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) || IsEqualIID(iid, IID_IRawGameController))
            return static_cast<IRawGameController*>(this);
        if (IsEqualIID(iid, IID_IRawGameController2)) return static_cast<IRawGameController2*>(this);
        if (IsEqualIID(iid, IID_IGameControllerBatteryInfo)) return static_cast<IGameControllerBatteryInfo*>(this);
        return nullptr;
    }
    SimRawController c_;
};

// Takes a copy of the controller list when get_RawGameControllers runs. Each GetAt builds a new
// SimController, so two reads of one index give two distinct objects.
class SimControllerList final : public IRawGameControllerVectorView {
public:
    explicit SimControllerList(std::vector<SimRawController> controllers) : controllers_(std::move(controllers)) {
        ++live;
    }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IRawGameController** item) override {
        *item = nullptr;
        // An index out of range gives E_INVALIDARG and a controller marked getAtFails gives
        // E_FAIL, both with a null item.
        if (index >= controllers_.size()) return E_INVALIDARG;
        if (controllers_[index].getAtFails) return E_FAIL;
        *item = new SimController(controllers_[index]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
        *size = static_cast<UINT32>(controllers_.size());
        return S_OK;
    }
    // IndexOf always reports not found, and GetMany is not supported.
    HRESULT STDMETHODCALLTYPE IndexOf(IRawGameController*, UINT32* index, boolean* found) override {
        *index = 0;
        *found = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, IRawGameController**, UINT32* actual) override {
        *actual = 0;
        return E_NOTIMPL;
    }

private:
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    std::vector<SimRawController> controllers_;
};

// The factory lives for the process, as the driver keeps it; it reads the
// controllers of the sources installed at the time of each call.
class SimControllerStatics final : public IRawGameControllerStatics {
public:
    // The factory is kept out of live, so one held for the process is not reported as left over.
    SimControllerStatics() { counted_ = false; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE add_RawGameControllerAdded(void*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_RawGameControllerAdded(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_RawGameControllerRemoved(void*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_RawGameControllerRemoved(EventRegistrationToken) override { return E_NOTIMPL; }
    // Reads current on every call, so the list comes from whichever sources are installed now.
    // With none installed, or listFails set, it returns E_FAIL.
    HRESULT STDMETHODCALLTYPE get_RawGameControllers(IRawGameControllerVectorView** value) override {
        *value = nullptr;
        if (!current || current->listFails) return E_FAIL;
        *value = new SimControllerList(current->controllers);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FromGameController(IInspectable*, IRawGameController** value) override {
        *value = nullptr;
        return E_NOTIMPL;
    }

private:
    void* find(REFIID iid) {
        return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ||
                       IsEqualIID(iid, IID_IRawGameControllerStatics)
                   ? this
                   : nullptr;
    }
};

// Copies by the returned length, so the text needs no terminator; a null buffer yields an empty
// string.
std::wstring textOf(HSTRING h) {
    UINT32 length = 0;
    const wchar_t* raw = WindowsGetStringRawBuffer(h, &length);
    return raw ? std::wstring(raw, length) : std::wstring();
}

// --- Windows Runtime activation ---------------------------------------------------

HRESULT WINAPI simRoInitialize(RO_INIT_TYPE) { return S_OK; }

// Returns REGDB_E_CLASSNOTREG unless sources are installed, classRegistered is set and the class
// name matches. Each success counts in activations and creates a new factory.
HRESULT WINAPI simRoGetActivationFactory(HSTRING classId, REFIID iid, void** factory) {
    *factory = nullptr;
    if (!current || !current->classRegistered || textOf(classId) != kRawGameControllerClass) return REGDB_E_CLASSNOTREG;
    current->activations++;
    auto* statics = new SimControllerStatics;
    // QueryInterface adds the caller's reference and Release drops the creation one, so on success
    // the caller holds the only reference. For an iid it does not answer, the factory is deleted
    // and the error returned.
    const HRESULT hr = statics->QueryInterface(iid, factory);
    statics->Release();
    return hr;
}

// Activating an instance is never supported; only the factory path works.
HRESULT WINAPI simRoActivateInstance(HSTRING, IInspectable** instance) {
    *instance = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// --- XInput ----------------------------------------------------------------------------

// The fake library's module handle: an address of ours that no real module has.
char simXInputModule;
// The handle is the address of a char in this file, so simGetProcAddress can tell it apart from
// the handle of any module really loaded.
HMODULE simXInputHandle() { return reinterpret_cast<HMODULE>(&simXInputModule); }

// Null when no sources are installed or user is past the slots; callers then report the device as
// not connected.
const SimXInputSlot* slotOf(DWORD user) {
    return current && user < current->slots.size() ? &current->slots[user] : nullptr;
}

DWORD WINAPI simXInputGetState(DWORD user, XINPUT_STATE* state) {
    const SimXInputSlot* slot = slotOf(user);
    if (!slot || !slot->connected) return ERROR_DEVICE_NOT_CONNECTED;
    *state = {};
    return ERROR_SUCCESS;
}

DWORD WINAPI simXInputGetBatteryInformation(DWORD user, BYTE deviceType, XINPUT_BATTERY_INFORMATION* info) {
    const SimXInputSlot* slot = slotOf(user);
    if (!slot || !slot->connected) return ERROR_DEVICE_NOT_CONNECTED;
    // BATTERY_DEVTYPE_GAMEPAD reads the pad answer and any other device type reads the headset
    // one. An empty answer gives ERROR_NOT_SUPPORTED.
    const auto& answer = deviceType == BATTERY_DEVTYPE_GAMEPAD ? slot->pad : slot->headset;
    if (!answer) return ERROR_NOT_SUPPORTED;
    *info = *answer;
    return ERROR_SUCCESS;
}

// With no sources installed, only xinput1_4.dll loads. Once sources are installed, only the names
// in current->libraries load, compared in lower case, and every call counts in libraryLoads.
// Anything else fails with ERROR_MOD_NOT_FOUND.
HMODULE WINAPI simLoadLibraryEx(LPCWSTR name, HANDLE, DWORD) {
    const std::wstring wanted = sim_internal::lower(name ? name : L"");
    bool loads = !current && wanted == L"xinput1_4.dll";
    if (current) {
        current->libraryLoads++;
        for (const auto& library : current->libraries) loads = loads || sim_internal::lower(library) == wanted;
    }
    if (!loads) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return simXInputHandle();
}

FARPROC WINAPI simGetProcAddress(HMODULE module, LPCSTR name) {
    // Other modules pass through to the real GetProcAddress, so only the fake library's exports
    // are simulated.
    if (module != simXInputHandle()) return ::GetProcAddress(module, name);
    const std::string wanted = name ? name : "";
    if (wanted == "XInputGetState") return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(simXInputGetState));
    if (wanted == "XInputGetBatteryInformation")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(simXInputGetBatteryInformation));
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

}  // namespace

namespace sim_internal {

// Points the five Win32Api entries at the sim versions; only code that calls through this api
// reaches them.
void installSimXboxSources(Win32Api& api) {
    api.RoInitialize = simRoInitialize;
    api.RoGetActivationFactory = simRoGetActivationFactory;
    api.RoActivateInstance = simRoActivateInstance;
    api.LoadLibraryExW = simLoadLibraryEx;
    api.GetProcAddress = simGetProcAddress;
}

}  // namespace sim_internal

// Becomes current at once, replacing any earlier instance.
SimXboxSources::SimXboxSources(SimBus& bus) : bus_(bus) { current = this; }

SimXboxSources::~SimXboxSources() {
    current = nullptr;
    // Reports leftovers as a bus problem and zeroes live, so they are not counted again under the
    // next instance.
    if (live != 0) bus_.problem(std::to_string(live) + " Windows Runtime object(s) were never released");
    live = 0;
}

// Reads the file-wide count, which every instance shares.
int SimXboxSources::liveObjects() { return live; }

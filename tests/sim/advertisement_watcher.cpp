/*
 * Simulates the Windows Runtime Bluetooth LE advertisement watcher for tests.
 * installSimAdvertisementWatcher points the seam's RoActivateInstance and Sleep at functions here.
 * Activation creates a SimWatcher, which the test-side SimAdvertisementWatcher reaches through two
 * file-scope pointers. Broadcasts queued on the test side reach the registered Received handler
 * while the program sleeps on the virtual clock. Each event builds a chain of objects (event args,
 * advertisement, manufacturer data list, item, buffer) that share one immutable SimAdvertisement,
 * and each checks that advertisement's failure point so that one chosen call fails. Every
 * constructor increments a shared counter, and the test-side destructor reports a problem if it is
 * not zero.
 */
#include "tests/sim/advertisement_watcher.h"

#include "tests/sim/sim_internal.h"
#include "tests/sim/sim_winrt.h"

#include <winstring.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

using namespace winrt_bluetooth_advertisement;

namespace {

// The SimAdvertisementWatcher in use, set by its constructor and cleared by its destructor. While
// it is null, activation fails, Start returns E_UNEXPECTED and add_Received returns E_INVALIDARG.
SimAdvertisementWatcher* current = nullptr;
// Events may be handed over on several threads at once.
std::atomic<int> live{0};

// True only when both the failure point and the element index match, so a failure aimed at element
// 1 leaves every call on element 0 succeeding.
bool failsAt(const SimAdvertisement& a, SimAdvertFailure point, uint32_t index) {
    return a.fails == point && a.failingElement == index;
}

// Holds its own copy of one manufacturer data element, so the pointer Buffer returns stays valid
// while this object lives; the advertisement is kept only for failure checks.
class SimBuffer final : public IBuffer, public IBufferByteAccess {
public:
    SimBuffer(Bytes bytes, std::shared_ptr<const SimAdvertisement> a, uint32_t index) : bytes_(std::move(bytes)), a_(a), index_(index) {
        ++live;
    }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) override {
        *value = static_cast<UINT32>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) override {
        *value = 0;
        // The output is zeroed before the failure check, so a caller that ignores the result reads
        // a length of 0.
        if (failsAt(*a_, SimAdvertFailure::Length, index_)) return E_FAIL;
        *value = static_cast<UINT32>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Length(UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Buffer(BYTE** value) override {
        *value = nullptr;
        if (failsAt(*a_, SimAdvertFailure::Buffer, index_)) return E_FAIL;
        *value = bytes_.data();
        return S_OK;
    }

private:
    void* find(REFIID iid) {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable)) return static_cast<IBuffer*>(this);
        // IBufferByteAccess is withheld only when the ByteAccess failure targets this element;
        // IBuffer stays reachable either way.
        if (IsEqualIID(iid, IID_IBufferByteAccess) && !failsAt(*a_, SimAdvertFailure::ByteAccess, index_))
            return static_cast<IBufferByteAccess*>(this);
        return nullptr;
    }
    Bytes bytes_;
    std::shared_ptr<const SimAdvertisement> a_;
    uint32_t index_;
};

class SimManufacturerData final : public IBluetoothLEManufacturerData {
public:
    // Refers to its element only by index into the shared advertisement; the bytes are copied out
    // when get_Data is called.
    SimManufacturerData(std::shared_ptr<const SimAdvertisement> a, uint32_t index) : a_(a), index_(index) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_CompanyId(UINT16* value) override {
        *value = 0x004C;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_CompanyId(UINT16) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Data(IBuffer** value) override {
        *value = nullptr;
        if (failsAt(*a_, SimAdvertFailure::Data, index_)) return E_FAIL;
        *value = new SimBuffer(a_->apple[index_], a_, index_);
        return S_OK;
    }

private:
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    std::shared_ptr<const SimAdvertisement> a_;
    uint32_t index_;
};

class SimManufacturerDataList final : public IManufacturerDataVectorView {
public:
    explicit SimManufacturerDataList(std::shared_ptr<const SimAdvertisement> a) : a_(a) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IBluetoothLEManufacturerData** item) override {
        *item = nullptr;
        if (index >= a_->apple.size()) return static_cast<HRESULT>(0x8000000BL);  // E_BOUNDS
        // The bounds check comes first, so an index past the end returns E_BOUNDS even when the
        // GetAt failure names it.
        if (failsAt(*a_, SimAdvertFailure::GetAt, index)) return E_FAIL;
        *item = new SimManufacturerData(a_, index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
        *size = 0;
        // Unlike the per-element failures, Size fails whatever failingElement holds.
        if (a_->fails == SimAdvertFailure::Size) return E_FAIL;
        *size = static_cast<UINT32>(a_->apple.size());
        return S_OK;
    }

private:
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    std::shared_ptr<const SimAdvertisement> a_;
};

class SimAdvertisementData final : public IBluetoothLEAdvertisement {
public:
    explicit SimAdvertisementData(std::shared_ptr<const SimAdvertisement> a) : a_(a) { ++live; }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_Flags(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE put_Flags(void*) override { return E_NOTIMPL; }
    // Succeeds with a null HSTRING, which Windows Runtime treats as the empty string.
    HRESULT STDMETHODCALLTYPE get_LocalName(HSTRING* value) override {
        *value = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_LocalName(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ServiceUuids(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE get_ManufacturerData(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE get_DataSections(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE GetManufacturerDataByCompanyId(UINT16 companyId,
                                                             IManufacturerDataVectorView** value) override {
        *value = nullptr;
        // Checked before the company id, so the failure hits every id asked for.
        if (a_->fails == SimAdvertFailure::ManufacturerData) return E_FAIL;
        // Another company's data is not simulated: its list is empty.
        *value = new SimManufacturerDataList(companyId == 0x004C ? a_ : std::make_shared<const SimAdvertisement>());
        return S_OK;
    }

private:
    static HRESULT none(void** value) {
        *value = nullptr;
        return E_NOTIMPL;
    }
    void* find(REFIID iid) { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr; }
    std::shared_ptr<const SimAdvertisement> a_;
};

// Owns the advertisement it describes; the objects it hands out refer to it
// and keep it alive through their references to this object's chain.
class SimReceivedEventArgs final : public IBluetoothLEAdvertisementReceivedEventArgs {
public:
    // The advertisement is copied once into an immutable shared object, which every object in the
    // chain then holds.
    explicit SimReceivedEventArgs(SimAdvertisement a) : a_(std::make_shared<const SimAdvertisement>(std::move(a))) {
        ++live;
    }
    SIM_INSPECTABLE_BODY
    HRESULT STDMETHODCALLTYPE get_RawSignalStrengthInDBm(INT16* value) override {
        *value = 0;
        if (!a_->rssi) return E_FAIL;
        *value = *a_->rssi;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BluetoothAddress(UINT64* value) override {
        *value = a_->address;
        return S_OK;
    }
    // Type and timestamp are always 0; only the address and rssi come from the advertisement.
    HRESULT STDMETHODCALLTYPE get_AdvertisementType(INT32* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Timestamp(INT64* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Advertisement(IBluetoothLEAdvertisement** value) override {
        *value = nullptr;
        if (a_->fails == SimAdvertFailure::Advertisement) return E_FAIL;
        *value = new SimAdvertisementData(a_);
        return S_OK;
    }

private:
    // With the EventArgs failure, only the event-args interface is refused; IUnknown and
    // IInspectable still answer, so a handler gets the object but cannot reach its properties.
    void* find(REFIID iid) {
        if (IsEqualIID(iid, IID_IBluetoothLEAdvertisementReceivedEventArgs))
            return a_->fails == SimAdvertFailure::EventArgs ? nullptr : this;
        return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ? this : nullptr;
    }
    std::shared_ptr<const SimAdvertisement> a_;
};

class SimWatcher final : public IBluetoothLEAdvertisementWatcher {
public:
    SimWatcher() { ++live; }
    ~SimWatcher();
    SIM_INSPECTABLE_BODY
    using Status = WatcherStatus;
    // status and handler_ are public so that SimAdvertisementWatcher can read and set them
    // directly through activeWatcher.
    Status status = Status::Created;
    // Holds the reference taken by QueryInterface in add_Received; it is released when replaced or
    // when the watcher is destroyed.
    IAdvertisementReceivedHandler* handler_ = nullptr;

    HRESULT STDMETHODCALLTYPE get_MinSamplingInterval(INT64* v) override { return zero(v); }
    HRESULT STDMETHODCALLTYPE get_MaxSamplingInterval(INT64* v) override { return zero(v); }
    HRESULT STDMETHODCALLTYPE get_MinOutOfRangeTimeout(INT64* v) override { return zero(v); }
    HRESULT STDMETHODCALLTYPE get_MaxOutOfRangeTimeout(INT64* v) override { return zero(v); }
    HRESULT STDMETHODCALLTYPE get_Status(WatcherStatus* value) override {
        // Counted on the test side while one exists, so tests can check how often the program
        // polls.
        if (current) current->statusQueries++;
        *value = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ScanningMode(INT32* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ScanningMode(INT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SignalStrengthFilter(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE put_SignalStrengthFilter(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AdvertisementFilter(void** value) override { return none(value); }
    HRESULT STDMETHODCALLTYPE put_AdvertisementFilter(void*) override { return E_NOTIMPL; }
    // Each failing call uses up one of startFailures and leaves status as it was. For example,
    // startFailures = 2 makes the first two Start calls return E_FAIL and the third set Started,
    // with starts counting all three.
    HRESULT STDMETHODCALLTYPE Start() override {
        if (!current) return E_UNEXPECTED;
        current->starts++;
        if (current->startFailures > 0) {
            current->startFailures--;
            return E_FAIL;
        }
        status = Status::Started;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        // Succeeds from any state, including Created.
        status = Status::Stopped;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_Received(IUnknown* handler, EventRegistrationToken* token) override {
        // The token stays 0 on every failure and becomes 1 on success. The registration is counted
        // even when addReceivedFails then rejects it.
        token->value = 0;
        if (!current || !handler) return E_INVALIDARG;
        current->registrations++;
        if (current->addReceivedFails) return E_FAIL;
        // Windows asks the delegate for its own interface and keeps it.
        IAdvertisementReceivedHandler* typed = nullptr;
        // A delegate without the typed interface is refused before the current handler is touched.
        if (FAILED(handler->QueryInterface(IID_AdvertisementReceivedHandler, reinterpret_cast<void**>(&typed))))
            return E_INVALIDARG;
        // Only one handler is kept: a later registration releases the earlier one.
        if (handler_) handler_->Release();
        handler_ = typed;
        token->value = 1;
        return S_OK;
    }

private:
    static HRESULT zero(INT64* v) {
        *v = 0;
        return S_OK;
    }
    static HRESULT none(void** value) {
        *value = nullptr;
        return E_NOTIMPL;
    }
    void* find(REFIID iid) {
        // Unlike the event objects, the watcher also answers its own interface id.
        return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIInspectable) ||
                       IsEqualIID(iid, IID_IBluetoothLEAdvertisementWatcher)
                   ? this
                   : nullptr;
    }
};

// The one watcher the program activated, while it holds it.
SimWatcher* activeWatcher = nullptr;

// activeWatcher is cleared only if it still points here, so releasing an older watcher after a
// newer activation leaves the newer one hooked.
SimWatcher::~SimWatcher() {
    if (handler_) handler_->Release();
    if (activeWatcher == this) activeWatcher = nullptr;
}


// Needs a SimAdvertisementWatcher with classRegistered and the watcher class name; any other case
// gets REGDB_E_CLASSNOTREG. Each activation creates a new SimWatcher and replaces activeWatcher.
HRESULT WINAPI simRoActivateInstance(HSTRING classId, IInspectable** instance) {
    *instance = nullptr;
    if (!current || !current->classRegistered || simHStringText(classId) != kAdvertisementWatcherClass)
        return REGDB_E_CLASSNOTREG;
    current->activations++;
    activeWatcher = new SimWatcher;
    *instance = activeWatcher;
    return S_OK;
}

// With a test watcher, sleeping delivers the broadcasts that fall due along the way; without one,
// the bus clock just moves on by ms.
void WINAPI simSleepDelivering(DWORD ms) {
    if (current)
        current->sleep(ms);
    else
        sim_internal::bus().advance(ms);
}

bool watcherAlive() { return activeWatcher != nullptr; }

}  // namespace

namespace sim_internal {

// Only these two seam entries are replaced; the other Win32Api members are left as they were.
void installSimAdvertisementWatcher(Win32Api& api) {
    api.RoActivateInstance = simRoActivateInstance;
    api.Sleep = simSleepDelivering;
}

}  // namespace sim_internal

// The model goes low byte first, and resize pads with filler up to 27 bytes. For example, model
// 0x2014 gives 07 19 01 14 20 status levels flags followed by 19 filler bytes.
Bytes simProximityRecord(uint16_t model, uint8_t status, uint8_t levels, uint8_t flags, uint8_t filler) {
    Bytes record = {0x07, 0x19, 0x01, static_cast<uint8_t>(model), static_cast<uint8_t>(model >> 8), status, levels,
                    flags};
    record.resize(27, filler);
    return record;
}

// The event args copy the advertisement, so the caller's copy may change or go away afterwards.
IInspectable* makeSimAdvertisementArgs(const SimAdvertisement& advertisement) {
    return new SimReceivedEventArgs(advertisement);
}

// Only one can be current: a second instance overwrites the pointer, and either destructor clears
// it.
SimAdvertisementWatcher::SimAdvertisementWatcher(SimBus& bus) : bus_(bus) { current = this; }

// Both pointers are cleared so that leftover objects see no test watcher. The bus is told about
// any unreleased objects, and the count is reset for the next test.
SimAdvertisementWatcher::~SimAdvertisementWatcher() {
    current = nullptr;
    activeWatcher = nullptr;
    if (live != 0) bus_.problem(std::to_string(live.load()) + " advertisement object(s) were never released");
    live = 0;
}

int SimAdvertisementWatcher::liveObjects() { return live; }

// Reads Created before activation and after the activated watcher is destroyed.
SimAdvertisementWatcher::Status SimAdvertisementWatcher::status() const {
    return watcherAlive() ? activeWatcher->status : Status::Created;
}

void SimAdvertisementWatcher::setStatus(Status status) {
    // Has no effect without an activated watcher.
    if (watcherAlive()) activeWatcher->status = status;
}

bool SimAdvertisementWatcher::hasHandler() const { return watcherAlive() && activeWatcher->handler_; }

void SimAdvertisementWatcher::broadcast(const SimAdvertisement& advertisement, uint64_t delayMs) {
    // Each entry holds an absolute due time; seq_ breaks ties, so broadcasts due at the same
    // moment arrive in the order they were scheduled.
    pending_.push_back({bus_.now() + delayMs, seq_++, advertisement});
}

HRESULT SimAdvertisementWatcher::deliver(const SimAdvertisement& advertisement) {
    // Unless the watcher is Started with a handler, the broadcast is dropped, not kept for later,
    // and S_OK returned.
    if (!hasHandler() || activeWatcher->status != Status::Started) return S_OK;
    IInspectable* args = makeSimAdvertisementArgs(advertisement);
    const HRESULT hr = activeWatcher->handler_->Invoke(activeWatcher, args);
    // The args are released right after Invoke, so a handler must add its own reference to keep
    // them; delivered counts only events actually handed over.
    args->Release();
    delivered++;
    return hr;
}

void SimAdvertisementWatcher::sleep(uint64_t ms) {
    const uint64_t until = bus_.now() + ms;
    for (;;) {
        // The earliest entry is searched afresh on each pass, so entries the handler schedules
        // inside the window are also delivered. For example, at now 1000, sleep(500) with entries
        // at 1200 and 1600 delivers the first at 1200, keeps the second and ends at 1500.
        auto next = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.time != b.time ? a.time < b.time : a.seq < b.seq;
        });
        if (next == pending_.end() || next->time > until) break;
        // Copied before erase, which invalidates next.
        const Pending due = *next;
        pending_.erase(next);
        // max keeps the clock from moving backward when an entry's time has already passed.
        bus_.advanceTo(std::max(due.time, bus_.now()));
        deliver(due.advertisement);  // a watcher that is not running hears nothing
    }
    bus_.advanceTo(until);
}

SimAirPods::SimAirPods(SimAdvertisementWatcher& w, uint16_t m, uint64_t firstAddress)
    : watcher(w), model(m), addresses{firstAddress, firstAddress + 1} {}

Bytes SimAirPods::record(int bud) const {
    // For bud 1, right goes in the high nibble and status is 0x20. Bit 4 marks charging for the
    // low nibble's bud, bit 5 for the high's, bit 6 for the case, and bits 0-3 hold the case
    // level. For example, left 8, right 6, case 4 with nothing charging: bud 0 sends levels 0x86
    // and bud 1 sends 0x68, both with flags 0x04.
    const bool swapped = bud == 1;
    const uint8_t high = swapped ? levels.right : levels.left;
    const uint8_t low = swapped ? levels.left : levels.right;
    const bool highCharging = swapped ? levels.rightCharging : levels.leftCharging;
    const bool lowCharging = swapped ? levels.leftCharging : levels.rightCharging;
    const uint8_t flags = static_cast<uint8_t>((levels.caseLevel & 0x0F) | (lowCharging ? 0x10 : 0) |
                                               (highCharging ? 0x20 : 0) | (levels.caseCharging ? 0x40 : 0));
    // Filler that no decoder should read.
    return simProximityRecord(model, swapped ? 0x20 : 0x00, static_cast<uint8_t>(high << 4 | (low & 0x0F)), flags,
                              0xA5);
}

// Within each round, bud 1 follows bud 0 by 20 ms with rssi 3 lower. For example, broadcast(300,
// 1000, 2) queues at 300, 320, 1300 and 1320.
void SimAirPods::broadcast(uint64_t firstMs, uint64_t periodMs, int count) {
    for (int i = 0; i < count; ++i)
        for (int bud = 0; bud < 2; ++bud) {
            SimAdvertisement a;
            a.address = addresses[bud];
            a.rssi = static_cast<int16_t>(rssi - 3 * bud);
            a.apple = {record(bud)};
            watcher.broadcast(a, firstMs + i * periodMs + bud * 20);
        }
}

// Apple earbuds and headphones broadcast their levels in a proximity-pairing
// record (type 07, length 19) inside manufacturer data of company 0x004C:
// two earbud nibbles (which one is left depends on a status bit), the case
// nibble and three charging bits, in tens of percent. The two buds of a pair
// broadcast from different addresses; the lookup joins them.
#include "drivers/apple_advertisements.h"

#include "devices/win32_api.h"

#include <wrl/client.h>

#include <algorithm>
#include <iterator>
#include <map>

using namespace winrt_bluetooth_advertisement;
using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT16 kAppleCompanyId = 0x004C;
constexpr uint8_t kProximityType = 0x07;
constexpr uint8_t kProximityLength = 0x19;
constexpr uint8_t kProximityVersion = 0x01;
constexpr uint8_t kAppleModelHigh = 0x20;
constexpr uint8_t kSwapBit = 0x20;           // status: the low nibble is the left bud
constexpr uint8_t kLowChargingBit = 0x10;    // byte 7: the low nibble of byte 6 charges
constexpr uint8_t kHighChargingBit = 0x20;   // byte 7: the high nibble of byte 6 charges
constexpr uint8_t kCaseChargingBit = 0x40;
constexpr uint8_t kMaxNibbleLevel = 10;

constexpr uint64_t kExpiryMs = 600000;
constexpr uint64_t kFreshMs = 90000;
constexpr uint64_t kMergeWindowMs = 15000;

struct AgeLimits {
    uint64_t maxAgeMs;
    int32_t minRssi;
};
constexpr AgeLimits kConnectedLimits = {300000, -90};
constexpr AgeLimits kNearbyLimits = {90000, -80};

constexpr uint16_t kSingleBatteryModels[] = {
    0x2003, 0x2005, 0x2006, 0x2009, 0x200A, 0x200C, 0x200D, 0x2010, 0x2017, 0x201F, 0x2025, 0x202D,
};

// Heap-allocated once and never destroyed: the watcher is never stopped, so
// a Received event may arrive while the process runs its exit handlers.
std::map<uint64_t, AppleAdvertisement>& appleAdvertisementMap() {
    static auto* map = new std::map<uint64_t, AppleAdvertisement>();
    return *map;
}
// Trivially destructible, so it outlives every handler too.
SRWLOCK appleAdvertisementLock = SRWLOCK_INIT;

struct ExclusiveLock {
    ExclusiveLock() { AcquireSRWLockExclusive(&appleAdvertisementLock); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&appleAdvertisementLock); }
};
struct SharedLock {
    SharedLock() { AcquireSRWLockShared(&appleAdvertisementLock); }
    ~SharedLock() { ReleaseSRWLockShared(&appleAdvertisementLock); }
};

// Every thread reads the clock before it takes the lock, so another thread
// may have stored an entry "later" than this one's now: that entry is new.
uint64_t ageOf(uint64_t now, uint64_t lastSeen) { return now > lastSeen ? now - lastSeen : 0; }
uint64_t distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

int32_t nibbleLevel(uint8_t nibble) { return nibble > kMaxNibbleLevel ? -1 : nibble * 10; }

bool isSingleBattery(uint16_t model) {
    return std::find(std::begin(kSingleBatteryModels), std::end(kSingleBatteryModels), model) !=
           std::end(kSingleBatteryModels);
}

// record points at a whole 27-byte record whose header was checked.
bool decodeProximityRecord(const uint8_t* record, AppleAdvertisement& out) {
    const uint16_t model = static_cast<uint16_t>(record[3] | (record[4] << 8));
    const uint8_t status = record[5];
    const uint8_t hi = record[6] >> 4, lo = record[6] & 0x0F;
    const uint8_t flags = record[7];
    AppleAdvertisement adv;
    adv.model = model;
    if (isSingleBattery(model)) {
        if (lo > kMaxNibbleLevel) return false;
        const bool fromHigh = hi >= 1 && hi <= kMaxNibbleLevel && lo == 0;
        adv.singleBattery = true;
        adv.left = (fromHigh ? hi : lo) * 10;
        adv.leftCharging = (flags & (fromHigh ? kHighChargingBit : kLowChargingBit)) != 0;
        out = adv;
        return true;
    }
    const bool swap = (status & kSwapBit) != 0;
    const int32_t highLevel = nibbleLevel(hi), lowLevel = nibbleLevel(lo);
    const bool highCharging = highLevel >= 0 && (flags & kHighChargingBit);
    const bool lowCharging = lowLevel >= 0 && (flags & kLowChargingBit);
    adv.left = swap ? lowLevel : highLevel;
    adv.leftCharging = swap ? lowCharging : highCharging;
    adv.right = swap ? highLevel : lowLevel;
    adv.rightCharging = swap ? highCharging : lowCharging;
    adv.caseLevel = nibbleLevel(flags & 0x0F);
    adv.caseCharging = adv.caseLevel >= 0 && (flags & kCaseChargingBit);
    if (adv.left < 0 && adv.right < 0 && adv.caseLevel < 0) return false;
    out = adv;
    return true;
}

bool isFresh(const AppleAdvertisement& adv, uint64_t now) { return ageOf(now, adv.lastSeen) < kFreshMs; }

bool betterThan(const AppleAdvertisement& entry, const AppleAdvertisement& best, uint64_t now) {
    const bool entryFresh = isFresh(entry, now), bestFresh = isFresh(best, now);
    if (entryFresh != bestFresh) return entryFresh;
    return entryFresh ? entry.rssi > best.rssi : entry.lastSeen > best.lastSeen;
}

void fillLevel(int32_t& level, bool& charging, int32_t fromLevel, bool fromCharging) {
    if (level >= 0 || fromLevel < 0) return;
    level = fromLevel;
    charging = fromCharging;
}

// The bytes of one manufacturer-data element, or nothing when any call fails.
bool decodeElement(IManufacturerDataVectorView* vector, UINT32 index, AppleAdvertisement& out) {
    ComPtr<IBluetoothLEManufacturerData> element;
    ComPtr<IBuffer> buffer;
    ComPtr<IBufferByteAccess> access;
    UINT32 length = 0;
    BYTE* bytes = nullptr;
    if (FAILED(vector->GetAt(index, &element)) || !element || FAILED(element->get_Data(&buffer)) || !buffer ||
        FAILED(buffer->get_Length(&length)) || FAILED(buffer->QueryInterface(IID_IBufferByteAccess, reinterpret_cast<void**>(access.GetAddressOf()))) || !access ||
        FAILED(access->Buffer(&bytes)) || !bytes)
        return false;
    return decodeAppleManufacturerData(bytes, length, out);
}

}  // namespace

ReceivedHandler receivedHandler;

bool decodeAppleManufacturerData(const uint8_t* data, size_t length, AppleAdvertisement& out) {
    for (size_t i = 0; i + 1 < length && i + 2 + data[i + 1] <= length; i += 2 + data[i + 1]) {
        const uint8_t* record = data + i;
        if (record[0] == kProximityType && record[1] == kProximityLength && record[2] == kProximityVersion &&
            record[4] == kAppleModelHigh && decodeProximityRecord(record, out))
            return true;
    }
    return false;
}

void storeAppleAdvertisement(uint64_t address, AppleAdvertisement advertisement, int32_t rssi, uint64_t now) {
    advertisement.rssi = rssi;
    advertisement.lastSeen = now;
    ExclusiveLock lock;
    auto& map = appleAdvertisementMap();
    map[address] = advertisement;
    std::erase_if(map, [now](const auto& entry) { return ageOf(now, entry.second.lastSeen) > kExpiryMs; });
}

bool findAppleAdvertisement(const AirPodsCandidate& candidate, uint64_t now, AppleAdvertisement& out) {
    const AgeLimits limits = candidate.connected ? kConnectedLimits : kNearbyLimits;
    SharedLock lock;
    const auto& map = appleAdvertisementMap();
    const AppleAdvertisement* best = nullptr;
    for (const auto& [address, entry] : map) {
        const bool eligible = (candidate.pid == 0 || candidate.pid == entry.model) &&
                              ageOf(now, entry.lastSeen) <= limits.maxAgeMs && entry.rssi >= limits.minRssi;
        if (eligible && (!best || betterThan(entry, *best, now))) best = &entry;
    }
    if (!best) return false;
    AppleAdvertisement result = *best;
    if (!result.singleBattery) {
        for (const auto& [address, entry] : map) {
            if (entry.model != result.model || entry.singleBattery ||
                distance(entry.lastSeen, best->lastSeen) > kMergeWindowMs)
                continue;
            fillLevel(result.left, result.leftCharging, entry.left, entry.leftCharging);
            fillLevel(result.right, result.rightCharging, entry.right, entry.rightCharging);
            fillLevel(result.caseLevel, result.caseCharging, entry.caseLevel, entry.caseCharging);
        }
    }
    out = result;
    return true;
}

bool AirPodsCandidate::findAdvertisement(AppleAdvertisement& out) const {
    return findAppleAdvertisement(*this, win32().GetTickCount64(), out);
}

size_t appleAdvertisementCount() {
    SharedLock lock;
    return appleAdvertisementMap().size();
}

void resetAppleAdvertisements() {
    ExclusiveLock lock;
    appleAdvertisementMap().clear();
}

HRESULT STDMETHODCALLTYPE ReceivedHandler::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_AdvertisementReceivedHandler) ||
        IsEqualIID(iid, IID_AgileObject)) {
        *object = static_cast<IAdvertisementReceivedHandler*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Runs on the Bluetooth stack's threads, possibly several at once; the lock
// is taken only inside storeAppleAdvertisement, never around a Windows call.
HRESULT STDMETHODCALLTYPE ReceivedHandler::Invoke(IInspectable*, IInspectable* args) {
    ComPtr<IBluetoothLEAdvertisementReceivedEventArgs> event;
    if (!args || FAILED(args->QueryInterface(IID_IBluetoothLEAdvertisementReceivedEventArgs,
                                            reinterpret_cast<void**>(event.GetAddressOf()))) || !event)
        return S_OK;
    ComPtr<IBluetoothLEAdvertisement> advertisement;
    ComPtr<IManufacturerDataVectorView> vector;
    if (FAILED(event->get_Advertisement(&advertisement)) || !advertisement ||
        FAILED(advertisement->GetManufacturerDataByCompanyId(kAppleCompanyId, &vector)) || !vector)
        return S_OK;
    UINT32 count = 0;
    if (FAILED(vector->get_Size(&count))) count = 0;
    for (UINT32 index = 0; index < count; ++index) {
        AppleAdvertisement decoded;
        if (!decodeElement(vector.Get(), index, decoded)) continue;
        UINT64 address = 0;
        event->get_BluetoothAddress(&address);
        INT16 raw = 0;
        const int32_t rssi = SUCCEEDED(event->get_RawSignalStrengthInDBm(&raw)) ? raw : kNoRssi;
        storeAppleAdvertisement(address, decoded, rssi, win32().GetTickCount64());
    }
    return S_OK;
}

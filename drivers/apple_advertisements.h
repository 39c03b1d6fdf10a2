#pragma once
// The latest battery state each Apple earbud or headphone broadcast, from the
// proximity-pairing record in its Bluetooth LE manufacturer data, kept per
// sender address. Windows delivers advertisements to receivedHandler on its
// own threads; the scanning thread looks entries up. Decoding, storing and
// looking up are pure functions of an explicit time; the handler only
// unwraps the Windows Runtime objects.
#include "devices/winrt_bluetooth_advertisement.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct AppleAdvertisement {
    uint16_t model = 0;  // 0x2000..0x20FF
    bool singleBattery = false;  // the one level is in left
    int32_t left = -1;  // percent in tens, -1 when not reported
    int32_t right = -1;
    int32_t caseLevel = -1;
    bool leftCharging = false;
    bool rightCharging = false;
    bool caseCharging = false;
    int32_t rssi = -127;  // dBm; -127 when Windows gave none
    uint64_t lastSeen = 0;  // tick count when stored
};

// One paired device a lookup is made for.
struct AirPodsCandidate {
    std::wstring name;
    uint16_t pid = 0;  // Apple product id from an instance id, 0 when none was seen
    bool connected = false;
    bool appleVid = false;

    // The best stored advertisement for this device, with what its twin bud
    // broadcast from its own address filled in; false when none is eligible.
    bool findAdvertisement(AppleAdvertisement& out) const;
};

inline constexpr int32_t kNoRssi = -127;

// The first usable proximity-pairing record in manufacturer data (without
// the company id); false when there is none. Fills everything but rssi and lastSeen.
bool decodeAppleManufacturerData(const uint8_t* data, size_t length, AppleAdvertisement& out);

// Stores the advertisement under its sender's address as seen at now, and
// drops every entry not refreshed for ten minutes.
void storeAppleAdvertisement(uint64_t address, AppleAdvertisement advertisement, int32_t rssi, uint64_t now);

// findAdvertisement at an explicit time.
bool findAppleAdvertisement(const AirPodsCandidate& candidate, uint64_t now, AppleAdvertisement& out);

// How many addresses are stored; for tests.
size_t appleAdvertisementCount();
// Forgets every stored advertisement; for tests only.
void resetAppleAdvertisements();

// The Received handler registered with the advertisement watcher: static,
// never counted or freed, callable on any thread.
class ReceivedHandler final : public winrt_bluetooth_advertisement::IAdvertisementReceivedHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) override;
};

extern ReceivedHandler receivedHandler;

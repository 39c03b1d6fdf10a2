#pragma once
// Bluetooth LE advertisements as Windows delivers them: a simulated
// advertisement watcher (reached through Windows Runtime activation) that
// hands each broadcast to the registered Received handler, as event objects
// that can fail at each call, and AirPods whose two buds broadcast
// proximity-pairing records from their own addresses at virtual times.
//
// Without a SimAdvertisementWatcher, activation fails with REGDB_E_CLASSNOTREG.
// Scheduled broadcasts arrive while the code under test sleeps on the
// virtual clock, and only while the watcher is started with a handler.
//
//   SimAdvertisementWatcher watcher(bus);
//   SimAirPods pods(watcher, 0x2014);
//   pods.levels = {.left = 8, .right = 6, .caseLevel = 4};
//   pods.broadcast(300, 1000, 5);
#include "devices/winrt_bluetooth_advertisement.h"
#include "tests/sim/sim_bus.h"

#include <optional>
#include <vector>

// The call of one Received event that fails.
enum class SimAdvertFailure {
    None,
    EventArgs,         // QueryInterface for the event arguments
    Advertisement,     // get_Advertisement
    ManufacturerData,  // GetManufacturerDataByCompanyId
    Size,              // get_Size
    GetAt,             // of failingElement
    Data,              // get_Data of failingElement
    Length,            // get_Length of failingElement
    ByteAccess,        // QueryInterface for IBufferByteAccess of failingElement
    Buffer,            // Buffer of failingElement
};

struct SimAdvertisement {
    uint64_t address = 0;
    std::optional<int16_t> rssi = -60;  // absent: get_RawSignalStrengthInDBm fails
    std::vector<Bytes> apple;           // Apple manufacturer data elements, without the company id
    SimAdvertFailure fails = SimAdvertFailure::None;
    uint32_t failingElement = 0;
};

// Apple's proximity-pairing record: 07 19 01 model status levels flags, then
// 19 bytes of filler.
Bytes simProximityRecord(uint16_t model, uint8_t status, uint8_t levels, uint8_t flags, uint8_t filler = 0);

// A Received event as Windows would pass it (one reference, the caller's).
IInspectable* makeSimAdvertisementArgs(const SimAdvertisement& advertisement);

class SimAdvertisementWatcher {
public:
    explicit SimAdvertisementWatcher(SimBus& bus);
    ~SimAdvertisementWatcher();
    SimAdvertisementWatcher(const SimAdvertisementWatcher&) = delete;
    SimAdvertisementWatcher& operator=(const SimAdvertisementWatcher&) = delete;

    using Status = winrt_bluetooth_advertisement::WatcherStatus;

    // Failure modes.
    bool classRegistered = true;
    bool addReceivedFails = false;
    int startFailures = 0;  // this many Start calls fail, the watcher staying as it was

    // What the program did.
    int activations = 0;
    int registrations = 0;
    int starts = 0;
    int statusQueries = 0;

    // The watcher's state: Created until started; a test may stop or abort it.
    Status status() const;
    void setStatus(Status status);
    bool hasHandler() const;

    // A broadcast arriving delayMs from now.
    void broadcast(const SimAdvertisement& advertisement, uint64_t delayMs);
    // Hands one event to the registered handler now (S_OK when there is none).
    HRESULT deliver(const SimAdvertisement& advertisement);
    int delivered = 0;

    // Windows Runtime objects handed out and not yet released.
    static int liveObjects();

    // Internal: the seam's Sleep delivers what falls due.
    void sleep(uint64_t ms);

private:
    struct Pending {
        uint64_t time;
        uint64_t seq;
        SimAdvertisement advertisement;
    };
    SimBus& bus_;
    std::vector<Pending> pending_;
    uint64_t seq_ = 0;
};

// A pair of AirPods (or one Beats set): the primary bud broadcasts the record
// as is, the other with the status bit that swaps which nibble is left, each
// from its own address, so both decode to the same levels.
struct SimAirPods {
    struct Levels {
        uint8_t left = 0x0F, right = 0x0F, caseLevel = 0x0F;  // tens of percent, 15: none
        bool leftCharging = false, rightCharging = false, caseCharging = false;
    };

    SimAirPods(SimAdvertisementWatcher& watcher, uint16_t model, uint64_t firstAddress = 0x5A1B2C3D4E01);
    SimAdvertisementWatcher& watcher;
    uint16_t model;
    uint64_t addresses[2];
    int16_t rssi = -55;
    Levels levels;

    // The record the bud at index sends.
    Bytes record(int bud) const;
    // count broadcasts from each bud, the first at firstMs from now, then every periodMs.
    void broadcast(uint64_t firstMs, uint64_t periodMs, int count);
};

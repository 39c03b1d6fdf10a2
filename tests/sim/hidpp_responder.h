#pragma once
// Simulated Logitech HID++ receivers and devices, answering from the
// device's side of the protocol.
//
// A SimHidppDevice is one mouse, keyboard or headset: its protocol version,
// its HID++ 2.0 feature table (root, name and type, unit id, battery
// features) or its HID++ 1.0 registers, and whether it is on. It is reached
// through an endpoint: a SimHidppReceiver (slots 1..6 behind one USB
// interface) or a SimHidppDirect (one device on a cable or Bluetooth link,
// at index 0xFF). The endpoint owns the short and long collections on the
// SimBus, reads every request written to them and queues the answer a real
// one gives, on the collection that carries the answer's report size.
//
//   SimHidppReceiver receiver(bus, 0xC52B);
//   receiver.pair(1).withName("MX Master 3", 3).withBattery(0x1004, hex("37 08 00"));
#include "tests/sim/sim_bus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// HID++ 1.0 error codes a receiver sends for its slots.
constexpr uint8_t kSimHidppInvalidSubId = 0x01;    // a HID++ 1.0 device answering a 2.0 request
constexpr uint8_t kSimHidppInvalidAddress = 0x02;  // register not supported
constexpr uint8_t kSimHidppUnknownDevice = 0x08;   // nothing paired in the slot
constexpr uint8_t kSimHidppResourceError = 0x09;   // paired, but switched off or out of range
// HID++ 2.0 error codes.
constexpr uint8_t kSimHidppInvalidFunction = 0x07;
constexpr uint8_t kSimHidppUnsupported = 0x09;

class SimHidppDevice {
public:
    // A feature's behaviour: fills data for (function, params) and returns
    // true, or sets error and returns false for an error reply.
    using Handler = std::function<bool(uint8_t function, const Bytes& params, Bytes& data, uint8_t& error)>;

    enum class Power {
        On,
        Off,     // a receiver answers for it with a resource error
        Silent,  // nothing answers at all (an idle Bluetooth link)
    };
    Power power = Power::On;

    // Virtual time from a request to this device's answer; unset: the
    // endpoint's.
    std::optional<uint64_t> replyDelayMs;

    // 1 makes a HID++ 1.0 device: it rejects the 2.0 ping and reads registers.
    uint8_t protocolMajor = 4;
    uint8_t protocolMinor = 5;

    // Feature 0x0005: the name and the device type (type < 0: function 2 fails).
    SimHidppDevice& withName(const std::string& name, int deviceType = -1);
    // The same, handing the name out one character per reply however many
    // the report would hold.
    SimHidppDevice& withNameByCharacter(const std::string& name, int deviceType = -1);
    // A battery feature (0x1004, 0x1000, 0x1001 or 0x1F20) whose battery
    // function answers with these data bytes.
    SimHidppDevice& withBattery(uint16_t featureId, const Bytes& data);
    // A battery feature that is listed but answers with a HID++ 2.0 error.
    SimHidppDevice& withFailingFeature(uint16_t featureId, uint8_t error = kSimHidppUnsupported);
    // Feature 0x0003 with the four bytes of the unit id.
    SimHidppDevice& withUnitId(const Bytes& unitId);
    // Any feature; index 0 takes the next free index. Without a handler the
    // feature rejects every function.
    SimHidppDevice& withFeature(uint16_t featureId, Handler handler, uint8_t index = 0);
    // A HID++ 1.0 register's data bytes (read with sub id 0x81).
    SimHidppDevice& withRegister(uint8_t address, const Bytes& data);

    // The reply (report id first) the device gives to a request, or nothing.
    std::optional<Bytes> answer(const Bytes& request) const;

    // Every request that reached the device, as written.
    mutable std::vector<Bytes> received;

private:
    struct Feature {
        uint16_t id;
        Handler handler;
    };
    SimHidppDevice& withNameFeature(const std::string& name, int deviceType, size_t perReply);
    std::map<uint8_t, Feature> features_;  // by index; the root (0) is built in
    std::map<uint8_t, Bytes> registers_;
};

struct SimHidppLayoutEntry;

// Collections and request routing shared by receivers and direct links.
class SimHidppEndpoint {
public:
    SimHidppEndpoint(const SimHidppEndpoint&) = delete;
    SimHidppEndpoint& operator=(const SimHidppEndpoint&) = delete;
    virtual ~SimHidppEndpoint() = default;

    SimCollection* shortCollection = nullptr;  // absent on Bluetooth LE
    SimCollection* longCollection = nullptr;
    // Virtual time from a request to its answer.
    uint64_t replyDelayMs = 4;
    // The same per request, for an endpoint whose answers take longer to some
    // requests than to others; a paired device's own replyDelayMs comes first.
    std::function<uint64_t(const Bytes& request)> replyDelayOf;
    // Every answer comes in the short report on the short collection, cut to
    // its three data bytes, whatever the request's size.
    bool repliesShort = false;

    // Device indexes of the requests written, in order.
    std::vector<uint8_t> askedIndexes() const;

    // The device goes away: its collections fail every open and every I/O.
    void unplug();

protected:
    explicit SimHidppEndpoint(SimBus& bus) : bus_(bus) {}
    // Adds the collections of a layout (USB paths, or Bluetooth paths of the
    // given service) and answers the requests written to the HID++ ones.
    void build(std::span<const SimHidppLayoutEntry> layout, uint16_t pid, const std::wstring& product, int instance,
               uint16_t bluetoothService);
    virtual std::optional<Bytes> route(const Bytes& request) = 0;
    // How long the answer to request takes.
    virtual uint64_t delayFor(const Bytes& request) const {
        return replyDelayOf ? replyDelayOf(request) : replyDelayMs;
    }

    SimBus& bus_;

private:
    void deliver(Bytes reply, uint64_t delayMs);
};

// A Unifying, Lightspeed or Bolt receiver: interface 2 holds the short and
// long HID++ collections; interfaces 0 and 1 the keyboard and mouse the
// system keeps for itself.
class SimHidppReceiver : public SimHidppEndpoint {
public:
    // instance tells apart two receivers of one model.
    SimHidppReceiver(SimBus& bus, uint16_t pid, const std::wstring& product = L"USB Receiver", int instance = 0);
    // The device in a slot (1..6), created on first use.
    SimHidppDevice& pair(int slot);
    // false: requests to the receiver itself (index 0xFF) go unanswered, as
    // on one too busy to say what it is.
    bool answersForItself = true;

private:
    std::optional<Bytes> route(const Bytes& request) override;
    uint64_t delayFor(const Bytes& request) const override;
    std::array<std::unique_ptr<SimHidppDevice>, 7> slots_;
};

// One device on its own link, answering at index 0xFF.
class SimHidppDirect : public SimHidppEndpoint {
public:
    enum class Link {
        Cable,          // USB: short and long collections on page 0xFF00
        BluetoothLe,    // only the long collection, page 0xFF43
        Bluetooth,      // classic Bluetooth HID: short and long on page 0xFF00
        HeadsetDongle,  // a headset's own USB dongle: only the long collection, page 0xFF43
    };
    SimHidppDirect(SimBus& bus, uint16_t pid, Link link, const std::wstring& product, int instance = 0);
    SimHidppDevice device;

private:
    std::optional<Bytes> route(const Bytes& request) override;
};

// The delay from a request to an answer that comes as late as a host still
// reads it, when the request's write takes writeMs and the host then waits
// 400 ms for a ping's answer and 500 ms for any other.
uint64_t simHidppLastReadMs(const Bytes& request, uint64_t writeMs);

// A Bluetooth HID collection path as Windows builds it; serviceUuid16 is
// 0x1812 (LE HID service) or 0x1124 (classic HID profile).
std::wstring simBluetoothHidPath(uint16_t serviceUuid16, uint16_t vid, uint16_t pid, int collection, int instance);

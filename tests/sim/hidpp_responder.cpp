/*
 * Simulates Logitech HID++ receivers and directly linked devices on a SimBus. An endpoint's build
 * adds a layout's collections and hooks onWrite on the short and long HID++ ones. Each written
 * request goes to route: a receiver looks up a slot 1..6 or answers for itself at 0xFF, while a
 * direct link takes only 0xFF. SimHidppDevice::answer then builds the reply from its feature map
 * (HID++ 2.0) or its register map (1.0). deliver queues the reply, after delayFor, on the
 * collection whose report id it carries. The file also builds Bluetooth collection paths and the
 * latest reply time a host still reads.
 */
#include "tests/sim/hidpp_responder.h"

#include <algorithm>
#include <cstdio>

// One collection of a device's HID layout.
struct SimHidppLayoutEntry {
    int interfaceNumber;  // USB interface, -1 for none (Bluetooth paths have none)
    int collection;       // 0: the interface's only collection
    uint16_t usagePage, usage;
    // These are the report lengths given to bus.add: 7 bytes for the short HID++ report and 20 for
    // the long one.
    uint16_t input, output;
    // Only Short and Long entries get an onWrite handler and are remembered as shortCollection and
    // longCollection. Other entries just exist on the bus.
    enum Role { Other, Short, Long } role;
};

namespace {

constexpr uint16_t kLogitech = 0x046D;
constexpr uint8_t kShortId = 0x10, kLongId = 0x11;
constexpr uint8_t kReadRegister = 0x81;
// An error reply puts 0x8F (HID++ 1.0) or 0xFF (HID++ 2.0) where the sub id or feature index was.
constexpr uint8_t kError10 = 0x8F, kError20 = 0xFF;
constexpr uint8_t kInvalidFeatureIndex = 0x06;

// A reply in the request's report size: bytes 1..3 echoed, then data.
Bytes replyTo(const Bytes& request, uint8_t byte2, uint8_t byte3, const Bytes& data) {
    // Data that does not fit after the 4 header bytes is cut off, and any unused room stays zero.
    // For example, a 7-byte request with 5 data bytes keeps only the first 3. Callers pass
    // requests of at least 7 bytes.
    Bytes reply(request.size(), 0);
    reply[0] = request[0];
    reply[1] = request[1];
    reply[2] = byte2;
    reply[3] = byte3;
    std::copy_n(data.begin(), std::min(data.size(), reply.size() - 4), reply.begin() + 4);
    return reply;
}

// A HID++ 1.0 error: always the short report, whatever the request's size.
Bytes error10Reply(const Bytes& request, uint8_t code) {
    // The 7 bytes are: short id, device index, 0x8F, the request's sub id and address, the error
    // code, then padding.
    return Bytes{kShortId, request[1], kError10, request[2], request[3], code, 0x00};
}

constexpr auto kOther = SimHidppLayoutEntry::Other;
constexpr auto kShort = SimHidppLayoutEntry::Short;
constexpr auto kLong = SimHidppLayoutEntry::Long;

constexpr SimHidppLayoutEntry kReceiverLayout[] = {
    {0, 0, 0x01, 0x06, 9, 2, kOther},  // keyboard, held by the system
    {1, 1, 0x01, 0x02, 8, 0, kOther},  // mouse, held by the system
    {2, 1, 0xFF00, 0x0001, 7, 7, kShort},
    {2, 2, 0xFF00, 0x0002, 20, 20, kLong},
};
// One receiver family puts its HID++ collections on page 0xFF43.
constexpr SimHidppLayoutEntry kPage43ReceiverLayout[] = {
    {0, 0, 0x01, 0x06, 9, 2, kOther},
    {1, 1, 0x01, 0x02, 8, 0, kOther},
    {2, 1, 0xFF43, 0x0301, 7, 7, kShort},
    {2, 2, 0xFF43, 0x0302, 20, 20, kLong},
};
constexpr SimHidppLayoutEntry kCableLayout[] = {
    {0, 0, 0x01, 0x02, 8, 0, kOther},
    {1, 1, 0xFF00, 0x0001, 7, 7, kShort},
    {1, 2, 0xFF00, 0x0002, 20, 20, kLong},
};
// Bluetooth layouts use -1 for the interface because build uses the Bluetooth path whenever a
// service is given, and that path has no interface number.
constexpr SimHidppLayoutEntry kBluetoothLeLayout[] = {
    {-1, 1, 0x01, 0x02, 8, 0, kOther},
    {-1, 2, 0xFF43, 0x0202, 20, 20, kLong},
};
constexpr SimHidppLayoutEntry kBluetoothLayout[] = {
    {-1, 1, 0x01, 0x06, 9, 2, kOther},
    {-1, 2, 0xFF00, 0x0001, 7, 7, kShort},
    {-1, 3, 0xFF00, 0x0002, 20, 20, kLong},
};
// Interface 3 matches the default interface of the G435 dongle simulation.
constexpr SimHidppLayoutEntry kHeadsetDongleLayout[] = {
    {0, 0, 0x0C, 0x01, 3, 0, kOther},  // volume keys
    {3, 0, 0xFF43, 0x0202, 20, 20, kLong},
};

}  // namespace

// --- SimHidppDevice -------------------------------------------------------------

SimHidppDevice& SimHidppDevice::withFeature(uint16_t featureId, Handler handler, uint8_t index) {
    // Index 0 picks one past the highest index in use, and the first feature gets 1. For example,
    // with features at 1 and 4 the next one goes to 5. An explicit index replaces whatever was
    // there.
    if (index == 0) index = features_.empty() ? 1 : static_cast<uint8_t>(features_.rbegin()->first + 1);
    features_[index] = {featureId, std::move(handler)};
    return *this;
}

SimHidppDevice& SimHidppDevice::withName(const std::string& name, int deviceType) {
    // perReply is the whole name, so the report size is the only limit, through replyTo's
    // truncation.
    return withNameFeature(name, deviceType, name.size());
}

SimHidppDevice& SimHidppDevice::withNameByCharacter(const std::string& name, int deviceType) {
    return withNameFeature(name, deviceType, 1);
}

SimHidppDevice& SimHidppDevice::withNameFeature(const std::string& name, int deviceType, size_t perReply) {
    return withFeature(0x0005, [name, deviceType, perReply](uint8_t function, const Bytes& params, Bytes& data,
                                                            uint8_t& error) {
        switch (function) {
            case 0:  // name length
                data = {static_cast<uint8_t>(name.size())};
                return true;
            case 1: {  // characters from an offset, as many as the report holds or perReply
                // An offset past the end is clamped to the name's length and yields empty data.
                // For "MX Master 3" (11 chars) at offset 8, to = 8 + min(11, 3) = 11, which gives
                // "r 3".
                const size_t from = params.empty() ? 0 : std::min<size_t>(params[0], name.size());
                const size_t to = from + std::min(perReply, name.size() - from);
                data.assign(name.begin() + static_cast<std::ptrdiff_t>(from),
                            name.begin() + static_cast<std::ptrdiff_t>(to));
                return true;
            }
            case 2:
                // A negative type breaks out of the switch to the invalid-function error.
                if (deviceType < 0) break;
                data = {static_cast<uint8_t>(deviceType)};
                return true;
        }
        error = kSimHidppInvalidFunction;
        return false;
    });
}

SimHidppDevice& SimHidppDevice::withBattery(uint16_t featureId, const Bytes& answer) {
    // Unified battery reads its status with function 1; function 0 gives the
    // capabilities. The older battery features answer function 0.
    const uint8_t statusFunction = featureId == 0x1004 ? 1 : 0;
    return withFeature(
        featureId, [featureId, statusFunction, answer](uint8_t function, const Bytes&, Bytes& data, uint8_t& error) {
            // The status function is checked first. For 0x1004 that is function 1, so function 0
            // falls through to the fixed capabilities reply. Any other function gets an error.
            if (function == statusFunction) {
                data = answer;
                return true;
            }
            if (featureId == 0x1004 && function == 0) {
                data = {0x0F, 0x00};  // four levels supported, no flags
                return true;
            }
            error = kSimHidppInvalidFunction;
            return false;
        });
}

SimHidppDevice& SimHidppDevice::withFailingFeature(uint16_t featureId, uint8_t code) {
    // The feature is still listed, so the root lookup finds its index, but every function fails
    // with code.
    return withFeature(featureId, [code](uint8_t, const Bytes&, Bytes&, uint8_t& error) {
        error = code;
        return false;
    });
}

SimHidppDevice& SimHidppDevice::withUnitId(const Bytes& unitId) {
    return withFeature(0x0003, [unitId](uint8_t function, const Bytes&, Bytes& data, uint8_t& error) {
        if (function != 0) {
            error = kSimHidppInvalidFunction;
            return false;
        }
        // Entity count, unit id, transports, model ids.
        data = {0x03};
        data.insert(data.end(), unitId.begin(), unitId.end());
        // The data is 1 + 4 + 10 = 15 bytes, which fits the 16 data bytes of a long reply. A short
        // reply keeps only the first 3.
        data.insert(data.end(), {0x00, 0x0E, 0x40, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        return true;
    });
}

SimHidppDevice& SimHidppDevice::withRegister(uint8_t address, const Bytes& data) {
    registers_[address] = data;
    return *this;
}

std::optional<Bytes> SimHidppDevice::answer(const Bytes& request) const {
    // Every request is logged before the power and length checks, so a silent device still records
    // what it was sent.
    received.push_back(request);
    // Off and Silent both give no reply here; a receiver turns Off into a resource error before it
    // calls this. Requiring 7 bytes also guarantees that params holds the 3 bytes the root
    // functions read.
    if (power != Power::On || request.size() < 7) return std::nullopt;
    const uint8_t byte2 = request[2], byte3 = request[3];
    const Bytes params(request.begin() + 4, request.end());
    // A 2.0 error reply puts 0xFF at byte 2, the feature index at byte 3, then the function byte
    // and the code. For example, 11 01 05 1A ... becomes 11 01 FF 05 1A code.
    auto error20 = [&](uint8_t code) { return replyTo(request, kError20, byte2, Bytes{byte3, code}); };

    if (protocolMajor < 2) {
        if (byte2 != kReadRegister) return error10Reply(request, kSimHidppInvalidSubId);
        auto it = registers_.find(byte3);
        if (it == registers_.end()) return error10Reply(request, kSimHidppInvalidAddress);
        // A register reply is always cut to a short report, even for a long request. deliver then
        // routes it by the short report id.
        Bytes shortRequest(request.begin(), request.begin() + 7);
        shortRequest[0] = kShortId;
        return replyTo(shortRequest, byte2, byte3, it->second);
    }

    // The function is the high nibble; the low nibble is returned unchanged because replyTo echoes
    // byte3. For example, 0x1A is function 1.
    const uint8_t function = byte3 >> 4;
    if (byte2 == 0) {  // the root feature
        if (function == 0) {
            // The feature id is big-endian in params 0..1. An unknown id answers index 0, meaning
            // absent. If an id is listed twice, the map's order makes the highest index win.
            const uint16_t wanted = static_cast<uint16_t>(params[0] << 8 | params[1]);
            // Index, type, version; the root finds itself at index 0.
            if (wanted == 0x0000) return replyTo(request, byte2, byte3, Bytes{0x00, 0x00, 0x02});
            uint8_t index = 0;
            for (const auto& [i, feature] : features_)
                if (feature.id == wanted) index = i;
            return replyTo(request, byte2, byte3, Bytes{index, 0x00, static_cast<uint8_t>(index ? 0x01 : 0x00)});
        }
        // The ping reports the protocol version and echoes the third parameter byte.
        if (function == 1) return replyTo(request, byte2, byte3, Bytes{protocolMajor, protocolMinor, params[2]});
        return error20(kSimHidppInvalidFunction);
    }
    auto it = features_.find(byte2);
    if (it == features_.end()) return error20(kInvalidFeatureIndex);
    Bytes data;
    uint8_t code = 0;
    if (!it->second.handler) return error20(kSimHidppInvalidFunction);
    if (!it->second.handler(function, params, data, code)) return error20(code);
    return replyTo(request, byte2, byte3, data);
}

// --- SimHidppEndpoint -------------------------------------------------------------

void SimHidppEndpoint::build(std::span<const SimHidppLayoutEntry> layout, uint16_t pid, const std::wstring& product,
                             int instance, uint16_t bluetoothService) {
    for (const SimHidppLayoutEntry& entry : layout) {
        const std::wstring path =
            bluetoothService ? simBluetoothHidPath(bluetoothService, kLogitech, pid, entry.collection, instance)
                             : simHidPath(kLogitech, pid, entry.interfaceNumber, entry.collection, instance);
        SimCollection& c = bus_.add(path, kLogitech, pid, entry.usagePage, entry.usage, entry.input, entry.output, 0);
        c.product = product;
        if (entry.role == SimHidppLayoutEntry::Other) continue;
        (entry.role == SimHidppLayoutEntry::Short ? shortCollection : longCollection) = &c;
        // The handler captures this. The endpoint is non-copyable and must outlive writes to its
        // collections. A route that returns nothing queues nothing.
        c.onWrite = [this](const Bytes& request) {
            if (auto reply = route(request)) deliver(std::move(*reply), delayFor(request));
        };
    }
}

void SimHidppEndpoint::deliver(Bytes reply, uint64_t delayMs) {
    // A short answer comes on the short collection; a device without one
    // sends everything in the long report.
    if (repliesShort && shortCollection) {
        // When repliesShort is set, every reply is forced to the 7-byte short report and keeps
        // only its first 3 data bytes.
        reply.resize(7);
        reply[0] = kShortId;
    }
    // A short-id reply with no short collection to take it, as on Bluetooth LE, goes to the long
    // collection and is relabeled 0x11. Without a long collection, only short replies with
    // somewhere to go are delivered.
    SimCollection* target = reply[0] == kShortId && shortCollection ? shortCollection : longCollection;
    if (!target) return;
    if (target == longCollection) reply[0] = kLongId;
    target->queueInput(reply, delayMs);
}

std::vector<uint8_t> SimHidppEndpoint::askedIndexes() const {
    std::vector<std::pair<uint64_t, uint8_t>> timed;
    // Byte 1 of each write is the device index; reads are ignored.
    for (SimCollection* c : {shortCollection, longCollection})
        if (c)
            for (const auto& r : c->requests)
                if (r.kind == SimRequest::Write && r.bytes.size() > 1) timed.emplace_back(r.time, r.bytes[1]);
    // Writes from both collections are merged by time. On equal times, the stable sort keeps
    // short-collection writes first.
    std::stable_sort(timed.begin(), timed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<uint8_t> indexes;
    for (auto& [time, index] : timed)
        indexes.push_back(index);
    return indexes;
}

void SimHidppEndpoint::unplug() {
    for (SimCollection* c : {shortCollection, longCollection})
        if (c) c->unplug();
}

// --- SimHidppReceiver --------------------------------------------------------------

SimHidppReceiver::SimHidppReceiver(SimBus& bus, uint16_t pid, const std::wstring& product, int instance)
    : SimHidppEndpoint(bus) {
    // Receiver pid 0xC54F gets the layout whose HID++ collections are on page 0xFF43; every other
    // pid gets the 0xFF00 layout.
    if (pid == 0xC54F)
        build(kPage43ReceiverLayout, pid, product, instance, 0);
    else
        build(kReceiverLayout, pid, product, instance, 0);
}

SimHidppDevice& SimHidppReceiver::pair(int slot) {
    // at() throws for a slot outside 0..6. Slot 0 can be created, but route never reaches it.
    // Pairing the same slot again returns the existing device.
    auto& device = slots_.at(static_cast<size_t>(slot));
    if (!device) device = std::make_unique<SimHidppDevice>();
    return *device;
}

std::optional<Bytes> SimHidppReceiver::route(const Bytes& request) {
    const uint8_t index = request[1];
    if (index == 0xFF) {
        if (!answersForItself) return std::nullopt;
        // The receiver itself speaks HID++ 1.0 and has no battery registers.
        return error10Reply(request, request[2] == kReadRegister ? kSimHidppInvalidAddress : kSimHidppInvalidSubId);
    }
    // Index 0 and 7..0xFE are ignored entirely.
    if (index < 1 || index > 6) return std::nullopt;
    const auto& device = slots_[index];
    // An empty slot answers with a 1.0 error even when the request was HID++ 2.0.
    if (!device) return error10Reply(request, kSimHidppUnknownDevice);
    if (device->power == SimHidppDevice::Power::Off) {
        // answer is skipped here, so the request is logged by hand to keep received complete.
        device->received.push_back(request);
        return error10Reply(request, kSimHidppResourceError);
    }
    return device->answer(request);
}

uint64_t SimHidppReceiver::delayFor(const Bytes& request) const {
    const uint8_t index = request[1];
    const auto* device = index >= 1 && index <= 6 ? slots_[index].get() : nullptr;
    // A device's own delay, even 0, beats the endpoint's replyDelayOf and replyDelayMs.
    return device && device->replyDelayMs ? *device->replyDelayMs : SimHidppEndpoint::delayFor(request);
}

// --- SimHidppDirect ---------------------------------------------------------------

SimHidppDirect::SimHidppDirect(SimBus& bus, uint16_t pid, Link link, const std::wstring& product, int instance)
    : SimHidppEndpoint(bus) {
    switch (link) {
        case Link::Cable:
            build(kCableLayout, pid, product, instance, 0);
            break;
        case Link::BluetoothLe:
            build(kBluetoothLeLayout, pid, product, instance, 0x1812);
            break;
        case Link::Bluetooth:
            build(kBluetoothLayout, pid, product, instance, 0x1124);
            break;
        case Link::HeadsetDongle:
            build(kHeadsetDongleLayout, pid, product, instance, 0);
            break;
    }
}

std::optional<Bytes> SimHidppDirect::route(const Bytes& request) {
    // A direct link has no receiver to report an unreachable device. Both Off and Silent stay
    // silent, and indexes other than 0xFF are ignored.
    if (request[1] != 0xFF || device.power != SimHidppDevice::Power::On) return std::nullopt;
    return device.answer(request);
}

uint64_t simHidppLastReadMs(const Bytes& request, uint64_t writeMs) {
    constexpr uint8_t kRootFeature = 0x00, kPing = 0x1D;
    constexpr uint64_t kPingMs = 400, kCallMs = 500;
    // Only root byte3 0x1D counts as a ping, which is function 1 with that exact low nibble. For
    // example, with writeMs 30 a ping gives 430 and any other request gives 530.
    const bool ping = request.size() > 3 && request[2] == kRootFeature && request[3] == kPing;
    return writeMs + (ping ? kPingMs : kCallMs);
}

std::wstring simBluetoothHidPath(uint16_t serviceUuid16, uint16_t vid, uint16_t pid, int collection, int instance) {
    wchar_t buf[220];
    // Only the 0x1812 form carries the instance's low byte in the address part. Both forms derive
    // a number from instance and end with collection - 1 as four digits; for example, collection 2
    // gives Col02 and 0001. swprintf stops at 220 wide characters.
    if (serviceUuid16 == 0x1812) {
        swprintf(buf, 220,
                 L"\\\\?\\HID#{%08x-0000-1000-8000-00805f9b34fb}_Dev_VID&02%04x_PID&%04x_REV&0007_d4e5f6a1b2%02x"
                 L"&Col%02d#9&%x&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 serviceUuid16, vid, pid, instance & 0xFF, collection, 0x2a3b4c + instance * 0x111, collection - 1);
    } else {
        swprintf(buf, 220,
                 L"\\\\?\\HID#{%08x-0000-1000-8000-00805f9b34fb}_VID&0002%04x_PID&%04x&Col%02d#8&%x&0&%04d"
                 L"#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 serviceUuid16, vid, pid, collection, 0x3b4c5d + instance * 0x111, collection - 1);
    }
    return buf;
}

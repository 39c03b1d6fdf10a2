/*
 * Registers a receiver with mouse, keyboard and consumer-control collections plus one or more
 * vendor feature collections. Every feature collection gets the same handlers, so all of them
 * share one armed request and one set of counters. A matching set-feature arms the reply with a
 * status taken from firstStatuses or `status`. Later get-features of id 0 first count down
 * busyReads, then copy the reply in the chosen layout.
 */
#include "tests/sim/feature83_mouse.h"

SimFeature83Mouse::SimFeature83Mouse(SimBus& bus, uint16_t vid, uint16_t pid, const std::wstring& product,
                                     int instance)
    : bus_(bus), vid_(vid), pid_(pid), instance_(instance), product_(product) {
    struct Other {
        int iface, number;
        uint16_t page, usage, input, output, feature;
    };
    const Other layout[] = {
        {0, 0, 0x01, 0x02, 8, 0, 0},  // the mouse
        {1, 1, 0x01, 0x06, 9, 2, 0},  // keyboard (buttons mapped to keys)
        {1, 2, 0x0C, 0x01, 3, 0, 0},  // consumer control
    };
    // The plain collections get no handlers; they exist so a driver enumerating the device sees
    // them beside the vendor one.
    for (const auto& o : layout) {
        auto& c = bus.add(simHidPath(vid, pid, o.iface, o.number, instance), vid, pid, o.page, o.usage, o.input,
                          o.output, o.feature);
        c.product = product;
        others.push_back(&c);
    }
    vendor = &addFeatureCollection(0xFFFF, 0x00, 65, 3);
}

SimCollection& SimFeature83Mouse::addFeatureCollection(uint16_t usagePage, uint16_t usage, uint16_t featureLength,
                                                       int number) {
    auto& c = bus_.add(simHidPath(vid_, pid_, 1, number, instance_), vid_, pid_, usagePage, usage, 0, 0, featureLength);
    c.product = product_;
    answerOn(c);
    featureCollections.push_back(&c);
    return c;
}

void SimFeature83Mouse::answerOn(SimCollection& c) {
    c.onSetFeature = [this](const Bytes& r) {
        if (behaviour == Behaviour::FailsSet) return false;
        // Sets that fail this match still succeed, but neither count nor arm a reply.
        if (r.size() >= 7 && r[0] == 0 && r[3] == 0x02 && r[4] == 0x02 && r[6] == 0x83) {
            ++requests;
            armed_ = true;
            // Each request restarts the busy countdown and picks its status once, so later reads
            // after the same request keep that status.
            busyLeft_ = busyReads;
            armedStatus_ = status;
            if (!firstStatuses.empty()) {
                armedStatus_ = firstStatuses.front();
                firstStatuses.pop_front();
            }
        }
        return true;
    };
    c.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (behaviour == Behaviour::FailsGet) return false;
        // gets counts every get that reaches here, including reads of other ids and unarmed reads.
        ++gets;
        if (id != 0 || !armed_ || behaviour == Behaviour::Silent) return true;
        if (behaviour == Behaviour::Garbage) {
            // The filler is a fixed function of the index, so it is the same on every read.
            for (size_t i = 1; i < r.size(); ++i) r[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
            return true;
        }
        if (busyLeft_ > 0) {
            --busyLeft_;
            return true;
        }
        const Bytes answer = reply();
        // A shorter buffer takes only the leading bytes; a longer one keeps its tail.
        std::copy_n(answer.begin(), std::min(answer.size(), r.size()), r.begin());
        return true;
    };
}

Bytes SimFeature83Mouse::reply() const {
    const uint8_t chargingByte = charging ? 1 : 0;
    // The shifted reply is the normal one minus its leading zero byte, so status moves from byte 1
    // to 0 and level from byte 8 to 7.
    if (layout == Layout::Shifted) return {armedStatus_, 0x00, 0x00, 0x02, 0x00, 0x83, chargingByte, level};
    return {0x00, armedStatus_, 0x00, 0x02, 0x02, 0x00, 0x83, chargingByte, level};
}

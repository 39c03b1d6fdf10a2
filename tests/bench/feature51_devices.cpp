// Feature51 mice in the benchmark: a Darmoshark M3 receiver, and a Machenike
// L7 on its cable with its receiver plugged in beside it (read once, through
// the cable).
#include "tests/sim/feature51_responder.h"

#include <memory>

void addFeature51Devices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::unique_ptr<SimFeature51Mouse> darmoshark, cable, receiver;
    const auto add = [&](uint16_t pid, int mi, const wchar_t* product) -> SimCollection& {
        bus.add(simHidPath(0x248A, pid, 0), 0x248A, pid, 0x01, 0x02, 8, 0, 0).product = product;
        auto& c = bus.add(simHidPath(0x248A, pid, mi), 0x248A, pid, 0x008C, 0x01, 33, 33, 1001);
        c.product = product;
        return c;
    };
    darmoshark = std::make_unique<SimFeature51Mouse>(add(0xFF30, 1, L"2.4G Receiver"));
    darmoshark->level = 77;
    darmoshark->answerDelayMs = 6;

    auto& cableCollection = add(0xFF4E, 2, L"L7 Mix");
    cableCollection.featureLengths[0x51] = 21;
    cable = std::make_unique<SimFeature51Mouse>(cableCollection);
    cable->pid = 0xFF4E;
    cable->level = 66;
    cable->answerDelayMs = 15;
    auto& receiverCollection = add(0xFF4C, 1, L"L7 Mix");
    receiverCollection.featureLengths[0x51] = 21;
    receiver = std::make_unique<SimFeature51Mouse>(receiverCollection);
    receiver->pid = 0xFF4E;
    receiver->status = 0x09;
}

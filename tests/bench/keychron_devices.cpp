// Keychron devices in the benchmark: a Nape Pro on its receiver, an M3 behind
// a Feature51 receiver, and an M3 4K receiver on the command frames.
#include "tests/sim/feature51_responder.h"
#include "tests/sim/keychron_command_device.h"
#include "tests/sim/keychron_echo_device.h"

#include <memory>

void addKeychronDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::unique_ptr<SimKeychronEchoDevice> nape;
    static std::unique_ptr<SimFeature51Mouse> receiverMouse;
    static std::unique_ptr<SimKeychronCommandDevice> fourK;
    const auto add = [&](uint16_t pid, uint16_t page, uint16_t usage, uint16_t in, uint16_t out, uint16_t feature,
                         const wchar_t* product) -> SimCollection& {
        bus.add(simHidPath(0x3434, pid, 0), 0x3434, pid, 0x01, 0x02, 8, 0, 0).product = product;
        auto& c = bus.add(simHidPath(0x3434, pid, 1), 0x3434, pid, page, usage, in, out, feature);
        c.product = product;
        return c;
    };
    nape = std::make_unique<SimKeychronEchoDevice>(add(0xD026, 0xFF60, 0x61, 33, 33, 0, L"Keychron Link"));
    nape->paired = {{0x0440, 1}};
    nape->level = 72;
    receiverMouse = std::make_unique<SimFeature51Mouse>(add(0xD030, 0x008C, 0x01, 33, 33, 64, L"Keychron Receiver"));
    receiverMouse->vid = 0x3434;
    receiverMouse->pid = 0xD032;
    receiverMouse->level = 58;
    receiverMouse->answerDelayMs = 30;
    fourK = std::make_unique<SimKeychronCommandDevice>(add(0xD048, 0xFF0A, 0x01, 65, 65, 0, L"Keychron 4K Link"));
    fourK->asFourK(81, 0, 0x07A0);
}

// Sum55 and Corsair gear in the benchmark: a VXE Dragonfly on cable and
// receiver, a G-Wolves receiver that answers only the Sum55 frame, a Hitscan
// and a G-Wolves HTX receiver giving one stock product string, a DAREU,
// an XM2we and a Redragon taking the frame as a feature report, a Corsair
// receiver with a mouse and a headset, a legacy Corsair headset and a Sabre
// whose receiver has no mouse, and a VXE Mad R on receiver and cable, neither
// in the cable table.
#include "tests/sim/corsair_devices.h"
#include "tests/sim/sum55_mouse.h"

#include <memory>
#include <vector>

void addSum55CorsairDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimSum55Mouse>> mice;
    static std::vector<std::unique_ptr<SimCorsairReceiver>> receivers;
    static std::vector<std::unique_ptr<SimCorsairLegacyHeadset>> headsets;
    auto mouse = [&](uint16_t vid, uint16_t pid, const wchar_t* product) -> SimSum55Mouse& {
        mice.push_back(std::make_unique<SimSum55Mouse>(bus, vid, pid, product));
        return *mice.back();
    };
    mouse(0x3554, 0xF505, L"VXE Dragonfly R1 Receiver").level = 62;
    mouse(0x3554, 0xF506, L"VXE Dragonfly R1").charging = true;
    mouse(0x33E4, 0x5403, L"HTS Plus ACE Receiver").level = 45;
    mouse(0x3770, 0x1000, L"Wireless Receiver").level = 20;
    mouse(0x33E4, 0x5717, L"Wireless Receiver").level = 90;
    mouse(0x1B1C, 0x2B2A, L"CORSAIR SABRE V2 PRO Wireless Receiver").power = SimSum55Mouse::Power::Off;
    mouse(0x3554, 0xF5A0, L"VXE Mad R Dongle").level = 58;
    mouse(0x3554, 0xF5A1, L"VXE Mad R").charging = true;
    auto featureMouse = [&](uint16_t vid, uint16_t pid) -> SimSum55Mouse& {
        mice.push_back(std::make_unique<SimSum55Mouse>(bus, vid, pid, L"", SimSum55Mouse::Channel::Feature));
        return *mice.back();
    };
    featureMouse(0x260D, 0x1090).level = 75;
    featureMouse(0x3367, 0x1961).lengthPrefixed = true;
    featureMouse(0x25A7, 0xFA7E).level = 7;

    auto slipstream = std::make_unique<SimCorsairReceiver>(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    slipstream->slot(9).properties = {{15, 870}, {16, 0}, {18, 0x1B7E}};
    slipstream->slot(10).properties = {{15, 420}, {16, 1}, {18, 0x0A6B}};
    receivers.push_back(std::move(slipstream));

    auto legacy = std::make_unique<SimCorsairLegacyHeadset>(bus, 0x0A14, L"CORSAIR VOID PRO Wireless Gaming Headset");
    legacy->state = 2;
    headsets.push_back(std::move(legacy));
}

// Mice of the small feature-command families in the benchmark: an Endgame
// Gear 4k receiver, a Sprime receiver whose mouse is off and a Sora V2 on its
// cable, a Ninjutso Ten, a Pulsar receiver whose mouse sleeps and a wired
// Pulsar, a Finalmouse UltralightX and a Starlight X that sends only voltages,
// and a VAXEE receiver. The sleeping and voltage-only ones show what a mouse
// that does not answer costs a scan.
#include "tests/sim/endgame_responder.h"
#include "tests/sim/finalmouse_responder.h"
#include "tests/sim/ninjutso_register_responder.h"
#include "tests/sim/nordic0515_responder.h"
#include "tests/sim/pulsar_responder.h"
#include "tests/sim/vaxee_responder.h"

#include <memory>

namespace {

// A USB receiver or mouse as Windows shows it: the mouse collection the
// system keeps, then the vendor collection the driver talks to.
SimCollection& addVendorCollection(SimBus& bus, uint16_t vid, uint16_t pid, uint16_t page, uint16_t usage,
                                   uint16_t input, uint16_t output, uint16_t feature, const wchar_t* product) {
    bus.add(simHidPath(vid, pid, 0), vid, pid, 0x01, 0x02, 8, 0, 0).product = product;
    auto& c = bus.add(simHidPath(vid, pid, 1), vid, pid, page, usage, input, output, feature);
    c.product = product;
    return c;
}

}  // namespace

void addMiceFeatureCommandDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::unique_ptr<SimEndgameReceiver> endgame;
    static std::unique_ptr<SimNordic0515Mouse> sprime, sora;
    static std::unique_ptr<SimNinjutsoTen> ten;
    static std::unique_ptr<SimPulsarMouse> pulsarAsleep, pulsarWired;
    static std::unique_ptr<SimFinalmouseReceiver> ultralight, starlight;
    static std::unique_ptr<SimVaxeeMouse> vaxee;

    endgame = std::make_unique<SimEndgameReceiver>(
        addVendorCollection(bus, 0x3367, 0x1970, 0xFF01, 0x02, 0, 0, 64, L"Endgame Gear 4k Dongle"));
    endgame->level = 72;

    sprime = std::make_unique<SimNordic0515Mouse>(
        addVendorCollection(bus, 0x1915, 0xAC1C, 0xFFA0, 0x01, 0, 0, 32, L"Sprime PM1 Receiver"));
    sprime->replies = {{40, 0, 0, 0}};
    sora = std::make_unique<SimNordic0515Mouse>(
        addVendorCollection(bus, 0x1915, 0xAE11, 0xFFA0, 0x01, 0, 0, 32, L"Ninjutso Sora V2"));
    sora->replies = {{88, 1, 0, 0}};
    ten = std::make_unique<SimNinjutsoTen>(
        addVendorCollection(bus, 0x093A, 0xEB01, 0xFF01, 0x01, 0, 0, 16, L"Ninjutso Ten"));
    ten->registers = {{0x13, 1}, {0x12, 64}, {0x11, 0}};

    pulsarAsleep = std::make_unique<SimPulsarMouse>(
        addVendorCollection(bus, 0x3710, 0x5402, 0xFF02, 0x02, 0, 0, 65, L"Pulsar 4K Dongle"));
    pulsarAsleep->replies = {{5, 0}};
    pulsarWired = std::make_unique<SimPulsarMouse>(
        addVendorCollection(bus, 0x3710, 0x3402, 0xFF02, 0x02, 0, 0, 65, L"Pulsar X2 V3"));
    pulsarWired->replies = {{3, 0}, {1, 93}};

    auto& ultralightCollection = addVendorCollection(bus, 0x361D, 0x0100, 0xFF00, 0x01, 8, 8, 0, L"Finalmouse");
    ultralight = std::make_unique<SimFinalmouseReceiver>(ultralightCollection, 0x04, 0x05);
    ultralight->stream = {{8, ultralight->voltage(3950)}, {16, ultralight->charging(0)}};
    auto& starlightCollection = addVendorCollection(bus, 0x361D, 0x0300, 0xFF00, 0x02, 8, 8, 0, L"Finalmouse");
    starlight = std::make_unique<SimFinalmouseReceiver>(starlightCollection, 0x01, 0x02);
    starlight->stream = {{8, starlight->voltage(3800)}, {400, starlight->voltage(3795)}};

    vaxee = std::make_unique<SimVaxeeMouse>(
        addVendorCollection(bus, 0x3057, 0x2002, 0xFF05, 0x01, 0, 0, 64, L"VAXEE 8K Wireless Receiver"));
    vaxee->battery = {17};
}

// Mice of the 0x83 feature exchange in the benchmark: a Glorious receiver, a
// G-Wolves mouse on its cable and one whose firmware does not answer, an
// Arbiter Akitsu on cable and receiver, a LAMZU receiver, a WLMouse YING and
// a WLMouse receiver whose mouse is switched off.
#include "tests/sim/feature83_mouse.h"

#include <memory>
#include <vector>

void addFeature83Mice(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimFeature83Mouse>> mice;
    auto add = [&](uint16_t vid, uint16_t pid, const wchar_t* product) -> SimFeature83Mouse& {
        mice.push_back(std::make_unique<SimFeature83Mouse>(bus, vid, pid, product));
        return *mice.back();
    };
    add(0x258A, 0x2022, L"Glorious Model O Wireless").level = 70;
    add(0x33E4, 0x5404, L"HTS Plus ACE").level = 55;
    add(0x33E4, 0x5219, L"HTS Plus Pro Receiver").behaviour = SimFeature83Mouse::Behaviour::Silent;
    SimFeature83Mouse& akitsu = add(0x373E, 0x0009, L"Akitsu");
    akitsu.layout = SimFeature83Mouse::Layout::Shifted;
    akitsu.charging = true;
    add(0x373E, 0x000A, L"Akitsu Receiver");
    add(0x37B0, 0x0054, L"LAMZU 4K Receiver").level = 40;
    add(0x36A7, 0xA874, L"YING Receiver").level = 90;
    add(0x36A7, 0xA885, L"Beast X Mini Receiver").status = 0xA0;
}

// Logitech G435 and ASTRO headsets of the benchmark: a G435 dongle whose
// headset is on (its fixed sequence costs about 1.2 s every scan),
// an A50 X and an A50 Gen 4 base station held by the companion application.
#include "tests/sim/astro_base_station.h"
#include "tests/sim/g435_dongle.h"

#include <memory>
#include <vector>

void addG435AstroDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimG435Dongle>> dongles;
    static std::vector<std::unique_ptr<SimA50xBaseStation>> a50x;
    static std::vector<std::unique_ptr<SimAstroBaseStation>> older;
    dongles.push_back(std::make_unique<SimG435Dongle>(bus));
    a50x.push_back(std::make_unique<SimA50xBaseStation>(bus, 0x0B0B));
    older.push_back(std::make_unique<SimAstroBaseStation>(bus, 0x002C));
    older.back()->setHeld(true);
}

// Rapoo, RK and ZOWIE mice of the benchmark: a Rapoo VT3 on its cable with
// its receiver plugged in, both pushing status reports every two seconds; an
// RK MG6 Pro receiver; a ZOWIE EC-CW receiver and a U2 receiver.
#include "tests/bench/population.h"
#include "tests/sim/rapoo_mouse.h"
#include "tests/sim/rk_mouse.h"
#include "tests/sim/zowie_responder.h"

#include <memory>
#include <vector>

void addRapooRkZowieMice(SimBus& bus) {
    // The devices answer for the bus's whole life: the benchmark's.
    static std::vector<std::shared_ptr<void>> devices;
    auto rapooReceiver = std::make_shared<SimRapooMouse>(bus, 0x1412);
    rapooReceiver->sendEvery(72, SimRapooMouse::kOnBattery, 1500, 2000);
    auto rapooCable = std::make_shared<SimRapooMouse>(bus, 0x4612);
    rapooCable->connectionCode = 2;
    rapooCable->sendEvery(72, SimRapooMouse::kCharging, 1800, 2000);
    auto rk = std::make_shared<SimRkMouse>(bus, 0x00A6);
    auto ecCw = std::make_shared<SimZowieEcCw>(bus, 0x8006);
    auto u2 = std::make_shared<SimZowieU2>(bus, 0x8008);
    devices.insert(devices.end(), {rapooReceiver, rapooCable, rk, ecCw, u2});
}

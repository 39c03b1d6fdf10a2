// MCHOSE mice of the benchmark: a 5253 receiver with its mouse, a 3837
// receiver of the status-report family whose mouse sleeps, a G3 V2 on its
// cable with its receiver plugged in, a 0x4D receiver and a V9 Pro 2.
#include "tests/bench/population.h"
#include "tests/sim/mchose_responder.h"

#include <memory>
#include <vector>

void addMchoseMice(SimBus& bus) {
    // The receivers answer for the bus's whole life: the benchmark's.
    static std::vector<std::shared_ptr<void>> receivers;
    auto status = std::make_shared<SimMchoseStatusReceiver>(bus, 0x5253, 0x1001);
    status->mouse.level = 55;
    auto sleeping = std::make_shared<SimMchoseStatusReceiver>(bus, 0x3837, 0x100C);
    sleeping->mouse.online = false;
    auto g3Cable = std::make_shared<SimMchoseG3v2>(bus, 0x418C);
    g3Cable->mouse.charging = true;
    auto g3Receiver = std::make_shared<SimMchoseG3v2>(bus, 0x4245);
    auto fourD = std::make_shared<SimMchose4d>(bus, 0x1016);
    auto v9 = std::make_shared<SimMchoseV9Pro2>(bus);
    receivers.insert(receivers.end(), {status, sleeping, g3Cable, g3Receiver, fourD, v9});
}

// The further mice of the benchmark: a Motospeed X6 on its receiver and a
// Delux M800 Pro on cable and receiver at once (one reading).
#include "tests/sim/delux_mouse.h"
#include "tests/sim/exchange_mouse.h"

#include <memory>
#include <vector>

void addMoreMiceDevices(SimBus& bus) {
    // The devices answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimExchangeDevice>> exchanges;
    static std::vector<std::unique_ptr<SimDeluxMouse>> delux;
    Bytes motospeed(33, 0);
    motospeed[0] = 0xB4;
    motospeed[20] = 0x4B;
    exchanges.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0BDA, 0xFFE0, 4), 0x0BDA, 0xFFE0,
                                                            0xFF00, 0x0001, 33, 33, Bytes{0xB5, 0x06}, motospeed));
    delux.push_back(std::make_unique<SimDeluxMouse>(bus, 0x5B2E, std::vector<Bytes>{SimDeluxMouse::status(1, 64, 1)}));
    delux.push_back(std::make_unique<SimDeluxMouse>(bus, 0x5B2F, std::vector<Bytes>{SimDeluxMouse::status(1, 64, 0)}));
}

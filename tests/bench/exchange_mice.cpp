// MSI, Niceboy, NZXT and Cooler Master mice of the benchmark: a GM31 on its
// receiver, a GM41 asleep on its receiver (it costs its two-second window), a
// Niceboy MW400, a Lift Elite that does not answer, and an MM712 on cable and
// receiver at once.
#include "tests/sim/bytes.h"
#include "tests/sim/exchange_mouse.h"

#include <memory>
#include <vector>

void addExchangeMiceDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimExchangeDevice>> devices;
    Bytes gm31 = hex("00 0F 20");
    gm31.resize(15, 0);
    gm31.push_back(0x46);
    devices.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0DB0, 0x0D3C, 1), 0x0DB0, 0x0D3C, 0xFF00,
                                                          0x0001, 65, 65, hex("00 0F 20"), gm31));
    bus.add(simHidPath(0x0DB0, 0x0D4C, 1), 0x0DB0, 0x0D4C, 0xFF10, 0x0006, 8, 0, 0);
    devices.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x248A, 0xFA02, 0), 0x248A, 0xFA02, 0x0001,
                                                          0x0000, 33, 33, hex("05 24 FA 48"),
                                                          hex("05 00 FA 48 C0 03 00")));
    Bytes lift(65, 0);
    lift[1] = 0x4E;
    lift[2] = 0x02;
    lift[3] = 0x81;
    lift[5] = 0xB0;
    devices.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x1E71, 0x2129, 0), 0x1E71, 0x2129, 0xFFCA,
                                                          0x0001, 65, 65, lift));
    Bytes cable = hex("00 47 81 78"), receiver = hex("00 47 81 50");
    cable.resize(16, 0);
    receiver.resize(16, 0);
    cable[11] = receiver[11] = 72;
    cable[12] = 1;
    receiver[13] = 1;
    devices.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x2516, 0x0169, 3), 0x2516, 0x0169, 0xFF0A,
                                                          0x0001, 65, 65, hex("00 46 81 00"), cable));
    devices.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x2516, 0x01B7, 3), 0x2516, 0x01B7, 0xFF0A,
                                                          0x0001, 65, 65, hex("00 46 81 00"), receiver));
}

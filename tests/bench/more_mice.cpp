// The further mice of the benchmark: a Motospeed X6 on its receiver, a Delux
// M800 Pro on cable and receiver at once (one reading), a Xenta-chip mouse
// pushing a frame every second, three Ajazz mice of three chips, a Wraith W1
// receiver and an Incott mouse on its cable.
#include "tests/sim/ajazz_mice.h"
#include "tests/sim/bytes.h"
#include "tests/sim/delux_mouse.h"
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/wraith_mouse.h"
#include "tests/sim/xenta_mouse.h"

#include <memory>
#include <vector>

void addMoreMiceDevices(SimBus& bus) {
    // The devices answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimExchangeDevice>> exchanges;
    static std::vector<std::unique_ptr<SimDeluxMouse>> delux;
    static std::unique_ptr<SimXentaMouse> xenta;
    static std::unique_ptr<SimAjazzAjMouse> ajazzAj;
    static std::unique_ptr<SimAjazz139Mouse> ajazz139;
    static std::vector<std::unique_ptr<SimWraithMouse>> wraiths;
    Bytes motospeed(33, 0);
    motospeed[0] = 0xB4;
    motospeed[20] = 0x4B;
    exchanges.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0BDA, 0xFFE0, 4), 0x0BDA, 0xFFE0,
                                                            0xFF00, 0x0001, 33, 33, Bytes{0xB5, 0x06}, motospeed));
    delux.push_back(std::make_unique<SimDeluxMouse>(bus, 0x5B2E, std::vector<Bytes>{SimDeluxMouse::status(1, 64, 1)}));
    delux.push_back(std::make_unique<SimDeluxMouse>(bus, 0x5B2F, std::vector<Bytes>{SimDeluxMouse::status(1, 64, 0)}));

    xenta = std::make_unique<SimXentaMouse>(bus, 0xFA65);
    xenta->collection.streamInputForever([] { return SimXentaMouse::frame(0x30, 1, 70); }, 500, 1000);

    exchanges.push_back(addAjazzStatusMouse(bus, 0x249A, 0x5C2E, ajazzStatusReport("M139", 0, 55, 1)));
    ajazzAj = std::make_unique<SimAjazzAjMouse>(bus, 0x4011, hex("00 00 3C"), L"AJ199 Max");
    ajazz139 = std::make_unique<SimAjazz139Mouse>(bus, 0xA8A5, 65, 0);

    wraiths.push_back(std::make_unique<SimWraithMouse>(bus, 0x522C, 18));
    wraiths.back()->statusReport = hex("09 50");
    wraiths.push_back(std::make_unique<SimWraithMouse>(bus, 0x622C, 7));
    wraiths.back()->battery = hex("09 89 3C 00");
}

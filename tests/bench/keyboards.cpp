// Keyboards of the benchmark: an AULA receiver that answers and an MCHOSE
// receiver whose keyboard is off (it costs its model and battery windows,
// about 5.3 s, every scan), the framed AULA receiver, a CHERRY on its
// receiver, a Rongyuan receiver with keyboard and mouse, a Sonix receiver and
// a Semico keyboard on its cable.
#include "tests/sim/aula_receivers.h"
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/keyboard_exchanges.h"
#include "tests/sim/rongyuan_receiver.h"

#include <memory>
#include <vector>

namespace {

// A receiver as Windows shows it: the keyboard collection the system keeps,
// then the vendor collection the driver talks to.
SimCollection& addVendorCollection(SimBus& bus, uint16_t vid, uint16_t pid, int interfaceNumber, uint16_t page,
                                   uint16_t usage, uint16_t input, uint16_t output, uint16_t feature,
                                   const wchar_t* product) {
    bus.add(simHidPath(vid, pid, 0), vid, pid, 0x01, 0x06, 9, 2, 0).product = product;
    auto& c = bus.add(simHidPath(vid, pid, interfaceNumber), vid, pid, page, usage, input, output, feature);
    c.product = product;
    return c;
}

}  // namespace

void addKeyboards(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimAulaPolledReceiver>> polled;
    static std::vector<std::unique_ptr<SimAulaFramedReceiver>> framed;
    static std::vector<std::unique_ptr<SimExchangeDevice>> exchanges;
    static std::vector<std::unique_ptr<SimRongyuanReceiver>> rongyuan;

    polled.push_back(std::make_unique<SimAulaPolledReceiver>(
        addVendorCollection(bus, 0x3554, 0xFA09, 1, 0xFF02, 0x02, 20, 20, 0, L"AULA 2.4G")));
    polled.back()->level = 72;
    polled.push_back(std::make_unique<SimAulaPolledReceiver>(
        addVendorCollection(bus, 0x41E4, 0x2001, 1, 0xFF02, 0x02, 20, 20, 0, L"MCHOSE 2.4G Wireless")));

    framed.push_back(std::make_unique<SimAulaFramedReceiver>(
        addVendorCollection(bus, 0x372E, 0x106C, 1, 0xFF60, 0x61, 20, 20, 0, L"AULA F75")));
    framed.back()->records = {aulaLiveRecord(64, 0x10)};

    addVendorCollection(bus, 0x046A, 0x00EA, 0, 0x01, 0x06, 9, 2, 0, L"CHERRY Wireless");
    exchanges.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x046A, 0x00EA, 2), 0x046A, 0x00EA,
                                                            0xFF1C, 0x92, 64, 64, cherryRequest(), cherryReply(58, 0)));

    rongyuan.push_back(std::make_unique<SimRongyuanReceiver>(
        addVendorCollection(bus, 0x3151, 0x5006, 2, 0xFFFF, 0x02, 0, 0, 65, L"2.4G Receiver")));
    rongyuan.back()->keyboardLevel = 81;
    rongyuan.back()->mouseLevel = 46;

    addVendorCollection(bus, 0x0C45, 0xFEFE, 0, 0x01, 0x06, 9, 2, 0, L"Gaming KB 2.4G");
    exchanges.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0C45, 0xFEFE, 3), 0x0C45, 0xFEFE,
                                                            0xFF60, 0x61, 33, 33, sonixRequest(), sonixReply(67)));

    exchanges.push_back(std::make_unique<SimExchangeDevice>(bus, simHidPath(0x1A2C, 0xA034, 0), 0x1A2C, 0xA034,
                                                            0xFF02, 0x02, 65, 65, semicoRequest(), semicoReply(90, 1)));
}

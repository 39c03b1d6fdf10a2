// ATK devices of the benchmark: an N9 Pro receiver on its serial port, an N9
// Ultra receiver whose mouse is off, an NK mouse receiver and a V75X keyboard
// on its dongle (asked once, then shown from the cache).
#include "tests/sim/atk_hid_responders.h"
#include "tests/sim/atk_serial_receiver.h"

#include <memory>
#include <vector>

void addAtkDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimAtkSerialReceiver>> receivers;
    static std::vector<std::unique_ptr<SimAtkNkMouse>> nkMice;
    static std::vector<std::unique_ptr<SimAtkV75x>> keyboards;
    receivers.push_back(std::make_unique<SimAtkSerialReceiver>(bus, 0x11CB, L"COM3", L"7&1B2C&0&2"));
    receivers.back()->battery = 85;
    receivers.push_back(std::make_unique<SimAtkSerialReceiver>(bus, 0x1204, L"COM4", L"7&1B2C&0&3"));
    receivers.back()->linked = false;
    nkMice.push_back(std::make_unique<SimAtkNkMouse>(bus));
    keyboards.push_back(std::make_unique<SimAtkV75x>(bus, 0x5088, L"ATK V75X 2.4G Dongle"));
}

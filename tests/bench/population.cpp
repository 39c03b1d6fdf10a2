/*
 * Assembles the benchmark's population: each row of kFamilies pairs a name with the function that
 * adds that family's simulated collections to the bus, and benchFamilies hands the table out in
 * that order. Most adders live in their own files. The unclaimed desk gear is a constant table
 * expanded here, and Wine's devices come from the bus itself.
 */
#include "tests/bench/population.h"

#include <cstdint>

// One function per driver family, each in its own file.
void addLogitechHidppDevices(SimBus& bus);
void addGenericHidBatteryDevices(SimBus& bus);
void addExchangeMiceDevices(SimBus& bus);
void addMoreMiceDevices(SimBus& bus);
void addFeature83Mice(SimBus& bus);
void addSum55CorsairDevices(SimBus& bus);
void addHyperXDevices(SimBus& bus);
void addSteelSeriesDevices(SimBus& bus);
void addRazerDevices(SimBus& bus);
void addG435AstroDevices(SimBus& bus);
void addJblQuantumDevices(SimBus& bus);
void addRogJabraDevices(SimBus& bus);
void addBluetoothDevices(SimBus& bus);
void addGamepadVendorDevices(SimBus& bus);
void addXboxControllers(SimBus& bus);
void addMiceFeatureCommandDevices(SimBus& bus);
void addGameControllers(SimBus& bus);
void addEarbuds(SimBus& bus);
void addAudioHeadsets(SimBus& bus);
void addAtkDevices(SimBus& bus);
void addMchoseMice(SimBus& bus);
void addRapooRkZowieMice(SimBus& bus);
void addKeyboards(SimBus& bus);
void addFeature51Devices(SimBus& bus);
void addKeychronDevices(SimBus& bus);

namespace {

// A HID collection of a device no driver reads: vendor ids that appear in no
// driver's table, usages and report lengths as such devices have them.
struct Gear {
    // Passed both into simHidPath to build the path and to bus.add as the collection's ids.
    uint16_t vid, pid;
    // Both go unchanged into simHidPath; several rows use -1 for interfaceNumber.
    int interfaceNumber, collection;
    uint16_t usagePage, usage;
    // Handed to bus.add as they stand, in input, output, feature order; any of the three may be 0.
    uint16_t input, output, feature;
    const wchar_t* product;
};

// Many rows share one vid and pid: the collections of one device, told apart in the path by
// interfaceNumber and collection.
constexpr Gear kUnclaimedGear[] = {
    {0x06CB, 0xCE26, -1, 1, 0x0D, 0x05, 30, 0, 0, L"Synaptics TouchPad"},
    {0x06CB, 0xCE26, -1, 2, 0x01, 0x02, 8, 0, 0, L"Synaptics TouchPad"},
    {0x06CB, 0xCE26, -1, 3, 0xFF00, 0x01, 0, 0, 257, L"Synaptics TouchPad"},
    {0x06CB, 0xCE26, -1, 4, 0x0D, 0x0E, 0, 0, 3, L"Synaptics TouchPad"},
    {0x04D9, 0xA0F8, 0, 0, 0x01, 0x06, 9, 2, 0, L"USB Keyboard"},
    {0x04D9, 0xA0F8, 1, 1, 0x0C, 0x01, 3, 0, 0, L"USB Keyboard"},
    {0x04D9, 0xA0F8, 1, 2, 0x01, 0x80, 2, 0, 0, L"USB Keyboard"},
    {0x04D9, 0xA0F8, 1, 3, 0xFF00, 0x01, 0, 0, 9, L"USB Keyboard"},
    {0x0D8C, 0x0014, 3, 0, 0x0C, 0x01, 5, 5, 0, L"USB Audio Device"},
    {0x0FD9, 0x0080, -1, 0, 0x0C, 0x01, 512, 1024, 32, L"Stream Deck MK.2"},
    {0x1050, 0x0407, 0, 0, 0x01, 0x06, 8, 1, 0, L"YubiKey OTP+FIDO+CCID"},
    {0x1050, 0x0407, 1, 0, 0xF1D0, 0x01, 65, 65, 0, L"YubiKey OTP+FIDO+CCID"},
    {0x056A, 0x0374, 0, 0, 0x0D, 0x02, 10, 0, 0, L"Intuos S"},
    {0x056A, 0x0374, 1, 0, 0xFF0D, 0x01, 64, 0, 0, L"Intuos S"},
    {0x056A, 0x0374, 2, 1, 0x0D, 0x01, 10, 0, 2, L"Intuos S"},
    {0x056A, 0x0374, 2, 2, 0xFF00, 0x01, 0, 0, 17, L"Intuos S"},
    {0x043E, 0x9A39, -1, 0, 0x80, 0x01, 0, 0, 3, L"LG Monitor Controls"},
    {0x1EA7, 0x0907, 0, 0, 0x01, 0x06, 9, 2, 0, L"Gaming Keyboard"},
    {0x1EA7, 0x0907, 1, 1, 0x01, 0x02, 8, 0, 0, L"Gaming Keyboard"},
    {0x1EA7, 0x0907, 1, 2, 0x0C, 0x01, 3, 0, 0, L"Gaming Keyboard"},
    {0x1EA7, 0x0907, 1, 3, 0x01, 0x80, 2, 0, 0, L"Gaming Keyboard"},
    {0x1EA7, 0x0907, 2, 1, 0xFF00, 0x01, 65, 65, 0, L"Gaming Keyboard"},
    {0x1EA7, 0x0907, 2, 2, 0xFF01, 0x01, 0, 0, 521, L"Gaming Keyboard"},
    {0x256F, 0xC635, 0, 1, 0x01, 0x08, 13, 0, 0, L"SpaceMouse Compact"},
    {0x256F, 0xC635, 0, 2, 0xFF00, 0x01, 0, 8, 8, L"SpaceMouse Compact"},
    {0x04F3, 0x2A1C, -1, 1, 0x0D, 0x04, 64, 0, 2, L"ELAN Touchscreen"},
    {0x04F3, 0x2A1C, -1, 2, 0x0D, 0x0E, 0, 0, 3, L"ELAN Touchscreen"},
    {0x04F3, 0x2A1C, -1, 3, 0xFF00, 0x01, 0, 64, 64, L"ELAN Touchscreen"},
    {0x04F3, 0x2A1C, -1, 4, 0x0D, 0x02, 9, 0, 0, L"ELAN Touchscreen"},
    {0x04F2, 0xB6DD, 2, 0, 0x0C, 0x01, 2, 0, 0, L"Integrated Camera"},
    {0x04F2, 0x0939, 0, 0, 0x01, 0x06, 9, 2, 0, L"USB Keyboard"},
    {0x04F2, 0x0939, 1, 1, 0x0C, 0x01, 3, 0, 0, L"USB Keyboard"},
    {0x04F2, 0x0939, 1, 2, 0x01, 0x80, 2, 0, 0, L"USB Keyboard"},
    {0x2341, 0x8036, 2, 1, 0x01, 0x06, 9, 2, 0, L"Arduino Leonardo"},
    {0x2341, 0x8036, 2, 2, 0x01, 0x02, 5, 0, 0, L"Arduino Leonardo"},
    {0x17EF, 0x30B4, 5, 1, 0x0C, 0x01, 3, 0, 0, L"ThinkPad Dock"},
    {0x17EF, 0x30B4, 5, 2, 0xFF00, 0x01, 0, 0, 65, L"ThinkPad Dock"},
    {0x048D, 0xC965, -1, 0, 0xFF89, 0xCC, 0, 0, 65, L"ITE Device(8291)"},
    {0x8087, 0x0AC2, -1, 1, 0x20, 0x01, 0, 0, 0, L"Sensor Hub"},
    {0x8087, 0x0AC2, -1, 2, 0x20, 0x73, 24, 0, 24, L"Sensor Hub"},
};
// Pins the row count, so adding or dropping a row without updating the 40 fails to compile.
static_assert(std::size(kUnclaimedGear) == 40);

// Adds each row as its own collection and attaches no responder object, unlike the family adders.
void addUnclaimedGear(SimBus& bus) {
    for (const Gear& g : kUnclaimedGear) {
        auto& c = bus.add(simHidPath(g.vid, g.pid, g.interfaceNumber, g.collection), g.vid, g.pid, g.usagePage,
                          g.usage, g.input, g.output, g.feature);
        // Only the product string is set after add; usages and lengths go in through add itself.
        c.product = g.product;
    }
}

// Wraps the bus member so the Wine devices fit the table's plain function-pointer signature.
void addWineDevices(SimBus& bus) { bus.addWineVirtualDevices(); }

// Row order is enumeration order: each adder runs after all earlier rows', so its collections
// follow theirs on the bus.
constexpr BenchFamily kFamilies[] = {
    {"Logitech HID++", addLogitechHidppDevices},
    {"generic HID battery", addGenericHidBatteryDevices},
    {"MSI, Niceboy, NZXT, CM", addExchangeMiceDevices},
    {"further mice", addMoreMiceDevices},
    {"Feature83 mice", addFeature83Mice},
    {"Sum55 and Corsair", addSum55CorsairDevices},
    {"HyperX", addHyperXDevices},
    {"SteelSeries", addSteelSeriesDevices},
    {"Razer", addRazerDevices},
    {"Logitech G435 and ASTRO", addG435AstroDevices},
    {"JBL Quantum", addJblQuantumDevices},
    {"ROG, Jabra", addRogJabraDevices},
    {"Bluetooth, Phone Link", addBluetoothDevices},
    {"GameSir, Flydigi, BEITONG", addGamepadVendorDevices},
    {"Xbox (WGI, XInput)", addXboxControllers},
    {"feature-command mice", addMiceFeatureCommandDevices},
    {"game controllers", addGameControllers},
    {"earbuds (BLE, RFCOMM)", addEarbuds},
    {"audio headsets", addAudioHeadsets},
    {"ATK serial and HID", addAtkDevices},
    {"MCHOSE mice", addMchoseMice},
    {"Rapoo, RK, ZOWIE mice", addRapooRkZowieMice},
    {"keyboards", addKeyboards},
    {"Feature51 mice", addFeature51Devices},
    {"Keychron", addKeychronDevices},
    {"unclaimed gear", addUnclaimedGear},
    {"Wine's own", addWineDevices},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const BenchFamily> benchFamilies() { return kFamilies; }

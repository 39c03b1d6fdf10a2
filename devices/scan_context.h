#pragma once
// The state of one device scan. Drivers run one after another on one context;
// a driver claims the vendor/product pairs it handled, and later drivers skip
// claimed pairs, so the chain order is the order of precedence.
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct VidPid {
    uint16_t vid = 0;
    uint16_t pid = 0;
    auto operator<=>(const VidPid&) const = default;
    // Packed form for lists of pairs: vid | pid << 16.
    uint32_t packed() const { return uint32_t{vid} | (uint32_t{pid} << 16); }
};

class ScanContext {
public:
    std::vector<HidInterfaceInfo> interfaces;  // present collections minus ignored pairs
    std::set<VidPid> claimed;
    std::set<std::wstring> bluetoothContainers;  // ids of the "bt:" readings of this scan
    std::vector<DeviceReading> readings;

    // Appends a copy (its vid filled in when 0) and claims the pair.
    void addReading(const DeviceReading& reading, uint16_t vid, uint16_t pid);
    void claim(uint16_t vid, uint16_t pid);
    bool isClaimed(uint16_t vid, uint16_t pid) const;
    // Distinct unclaimed pairs of this vendor among interfaces, packed, ascending pid.
    std::vector<uint32_t> unclaimedProducts(uint16_t vid) const;

    // Mouse, else Controller, else Keyboard, else Other, from the Generic
    // Desktop usages of the pair's collections.
    DeviceKind kindFromHidUsages(uint16_t vid, uint16_t pid) const;

    // Drivers, one line each, in chain order with the chain step in a trailing
    // comment (the chain itself: drivers/driver_chain.cpp); each skips claimed pairs.
    void scanFeature83Table();     // 1: Glorious, Hitscan, G-Wolves, WLMouse YING over the 0x83 feature exchange
    void scanAulaKeyboards();      // 2: AULA and MCHOSE keyboard receivers
    void scanDareuMouse();         // 3: DAREU EM901X
    void scanDarmosharkMouse();    // 4: Darmoshark M3
    void scanAtkSerialMice();      // 5: ATK N9 Pro and N9 Ultra over their serial port
    void scanAtkV75xKeyboard();    // 6: ATK V75X keyboard, cable and dongle
    void scanPulsarMice();         // 7: Pulsar mice
    void scanAtkNkMouse();         // 8: ATK / VXE NK mouse receiver
    void scanKysonaMice();         // 9: 17-byte Sum55 command mice of six vendors
    void scanKeychronDevices();    // 10: Keychron Nape Pro, receiver mice and command-frame products
    void scanCherryKeyboard();     // 11: CHERRY MX 3.0S Wireless, cable or receiver
    void scanArbiterMice();        // 12: Arbiter Studio
    void scanLamzuMice();          // 13: LAMZU
    void scanEndgame4kReceiver();  // 14: Endgame Gear 4k receiver
    void scanEndgameXm2we();       // 15: Endgame Gear XM2we
    void scanVaxeeMice();          // 16: VAXEE and ZYGEN mice
    void scanWlmouseMice();        // 17: WLMouse model table
    void scanFinalmouseMice();     // 18: Finalmouse receivers
    void scanNinjutsoMice();       // 19: Ninjutso Sora V2, Ten and Ten Air
    void scanSprimeMouse();        // 20: Sprime PM1
    void scanRongyuanDevices();    // 21: Rongyuan-chip receivers, a keyboard and a mouse each
    void scanSonixKeyboards();     // 22: Sonix-chip keyboard receivers
    void scanSemicoKeyboards();    // 23: Semico-chip keyboards, receiver and cables
    void scanSonyInzone();         // 24: Sony INZONE headsets and earbuds
    void scanFractalScape();       // 25: Fractal Scape, dongle and cable
    void scanJabraDongles();       // 26: Jabra Link dongles
    void scanJblQuantum();         // 27: JBL Quantum headsets
    void scanRogDevices();         // 28: ASUS ROG headsets, Omni receiver, mice and keyboards
    void scanZowieMice();          // 29: ZOWIE EC-CW and U2 family
    void readZowieEcCw(uint16_t pid);  // 29: one EC-CW pid
    void readZowieU2(uint16_t pid);    // 29: one U2-family pid
    void scanRkMice();             // 30: RK MG6 Pro
    void readRkMg6Pro(uint16_t vid, uint16_t pid);  // 30: one pair
    void scanMchoseMice();         // 31: MCHOSE, 0x12 status feature report: every 5253 pid, five 3837 pids
    void readMchoseMouse(uint16_t vid, uint16_t pid, uint16_t acceptA, uint16_t acceptB);  // 31: one pair
    void scanRapooMice();          // 32: Rapoo VT mice, kept handles
    void scanAresonMice();         // 33: Areson-chip receivers
    void scanMchoseG3v2();         // 34: MCHOSE G3 V2, cable and receiver
    void scanMsiMice();            // 35: MSI wireless mice
    void scanMachenikeL7();        // 36: Machenike L7
    void scanNiceboyMouse();       // 37: Niceboy MW400
    void scanMchose4dMice();       // 38: MCHOSE, report 0x4D
    void scanMchoseV9Pro2();       // 39: MCHOSE V9 Pro 2
    void scanMoreMice();           // 40: the sub-chain of further mice
    void scanMotospeedX6();        // 40.1: Motospeed X6
    void scanXentaMice();          // 40.2: Xenta-chip mice, kept open between scans
    void scanDeluxM800();          // 40.3: Delux M800 Pro
    void scanAjazzMice();          // 40.4: Ajazz over the 00 10 status report
    void scanAjazzAjMice();        // 40.5: AJAZZ over feature report 5
    void scanAjazz139Mice();       // 40.6: AJAZZ 2255 over 55 30 A5
    void scanWraithW1();           // 40.7: Wraith W1
    void scanIncottMice();         // 40.8: Incott
    void scanRedragonFantechMice();  // 41: Redragon Invader Pro, Fantech Helios Go XD5
    void scanRazerHeadsets();      // 42: Razer headsets, six dialects
    void scanRazerBarracudaPro();  // 43: Razer Barracuda Pro over PaPi frames
    void scanHyperXTable();        // 44: HyperX model table
    void scanLogitechG435();       // 45: Logitech G435 headset
    void scanAstroHeadsets();      // 46: ASTRO headsets and base stations
    void scanLogitechHidpp();      // 47: Logitech receivers and devices over HID++
    void scanRazerPeripherals();   // 48: Razer mice and keyboards, every unclaimed 1532
    void scanSteelSeriesNovaElite();  // 49: SteelSeries Arctis Nova Elite base station
    void scanSteelSeriesTable();   // 50: SteelSeries model table
    void scanAudezeMaxwell();      // 51: Audeze Maxwell, cable and dongles
    void scanNzxtLiftElite();      // 52: NZXT Lift Elite
    void scanPlantronicsBt600();   // 53: Poly / Plantronics headsets through the BT600 adapter
    void scanCorsairDevices();     // 54: Corsair headsets, receivers and the Sabre V2 Pro Ultralight
    void scanCoolerMasterMice();   // 55: Cooler Master MM712, MM731
    void scanPlayStationControllers();  // 56: DualShock 4, DualSense, every matching collection
    void scanSwitchProController();     // 57: Switch Pro Controller
    void scanSteamControllers();        // 58: Steam controllers and their adapters
    void scanGameSirNova();        // 59: GameSir Nova
    void scanFlydigiVader();       // 60: Flydigi Vader 5 Pro
    void scanGameSirCyclone2();    // 61: GameSir Cyclone 2
    void scan8BitDoControllers();       // 62: 8BitDo receivers and controllers
    void scanBeitongKp20();        // 63: BEITONG KP20
    void scanAirPodsBeats();       // 64: AirPods and Beats from their Bluetooth LE advertisements
    void scanPhoneLink();          // 65: the Phone Link companion file
    void scanGalaxyBuds();         // 66: Galaxy Buds over RFCOMM
    void scanMoondropGm01();       // 67: MOONDROP GM01 Pro
    void scanAlienwareAw920h();    // 68: Alienware AW920H
    void scanMaonoPd200w();        // 69: MAONO PD200W microphone
    void scanHeadsetControl();     // 70: HeadsetControl program, every unclaimed pair
    void scanBluetoothBattery();   // 71: the battery level Windows keeps for Bluetooth devices
    void scanGenericHidBattery();  // 72: the standard HID battery usages
    void scanXboxControllers();    // 73: Windows.Gaming.Input raw controllers, then XInput
};

// The pairs named in an IgnoreDevices text: hexadecimal "vid:pid" entries
// (optional 0x, cut to 16 bits) separated by any mix of spaces, commas and
// semicolons; text that does not parse is passed over one character at a time.
// Reading stops at the first NUL.
std::vector<VidPid> parseIgnoredDevices(std::wstring_view text);

bool isIgnoredInterface(const std::vector<VidPid>& ignored, const HidInterfaceInfo& info);

#include "drivers/driver_chain.h"

namespace {

// The sub-chain of further mice runs as this step of the main chain.
constexpr int kMoreMiceStep = 40;

// step, sub-step and driver; devices and VIDs (hexadecimal) in the trailing
// comment.
constexpr ChainStep kDriverChain[] = {
    {1, 0, driver<&ScanContext::scanFeature83Table>},            // Feature83 mice: 258A 3770 33E4 36A7
    {2, 0, driver<&ScanContext::scanAulaKeyboards>},  // AULA, MCHOSE keyboard receivers: 3554 41E4 372E:106C
    {3, 0, driver<&ScanContext::scanDareuMouse>},                // DAREU EM901X: 260D
    {4, 0, driver<&ScanContext::scanDarmosharkMouse>},           // Darmoshark M3: 248A:FF30
    {5, 0, driver<&ScanContext::scanAtkSerialMice>},             // ATK N9 Pro / N9 Ultra over their serial port: 373B
    {6, 0, driver<&ScanContext::scanAtkV75xKeyboard>},           // ATK V75X: 320F
    {7, 0, driver<&ScanContext::scanPulsarMice>},                // Pulsar: 3710
    {8, 0, driver<&ScanContext::scanAtkNkMouse>},                // ATK / VXE NK: 373B:1216
    {9, 0, driver<&ScanContext::scanKysonaMice>},                // 17-byte command mice: 3554 373B 3770 33E4 3710 35BB
    {10, 0, driver<&ScanContext::scanKeychronDevices>},          // Keychron: 3434
    {11, 0, driver<&ScanContext::scanCherryKeyboard>},           // CHERRY MX 3.0S Wireless: 046A
    {12, 0, driver<&ScanContext::scanArbiterMice>},              // Arbiter Studio: 373E
    {13, 0, driver<&ScanContext::scanLamzuMice>},                // LAMZU: 373E 37B0
    {14, 0, driver<&ScanContext::scanEndgame4kReceiver>},  // Endgame Gear 4k receiver: 3367:1970
    {15, 0, driver<&ScanContext::scanEndgameXm2we>},             // Endgame Gear XM2we: 3367:1961
    {16, 0, driver<&ScanContext::scanVaxeeMice>},                // VAXEE / ZYGEN: 3057
    {17, 0, driver<&ScanContext::scanWlmouseMice>},              // WLMouse model table: 36A7
    {18, 0, driver<&ScanContext::scanFinalmouseMice>},           // Finalmouse: 361D
    {19, 0, driver<&ScanContext::scanNinjutsoMice>},             // Ninjutso: 1915 093A
    {20, 0, driver<&ScanContext::scanSprimeMouse>},              // Sprime PM1: 1915
    {21, 0, driver<&ScanContext::scanRongyuanDevices>},          // Rongyuan-chip receivers: 81 pairs, 12 VIDs
    {22, 0, driver<&ScanContext::scanSonixKeyboards>},           // Sonix keyboards: 05AC:024F 0C45:FEFE
    {23, 0, driver<&ScanContext::scanSemicoKeyboards>},          // Semico keyboards: 1A2C
    {24, 0, driver<&ScanContext::scanSonyInzone>},               // Sony INZONE: 054C
    {25, 0, driver<&ScanContext::scanFractalScape>},             // Fractal Scape: 36BC
    {26, 0, driver<&ScanContext::scanJabraDongles>},             // Jabra Link dongles: 0B0E
    {27, 0, driver<&ScanContext::scanJblQuantum>},               // JBL Quantum: 0ECB
    {28, 0, driver<&ScanContext::scanRogDevices>},               // ASUS ROG: 0B05
    {29, 0, driver<&ScanContext::scanZowieMice>},                // ZOWIE: 04A5
    {30, 0, driver<&ScanContext::scanRkMice>},                   // RK: 2E3C
    {31, 0, driver<&ScanContext::scanMchoseMice>},               // MCHOSE, first family: 5253 3837
    {32, 0, driver<&ScanContext::scanRapooMice>},  // Rapoo: 24AE
    {33, 0, driver<&ScanContext::scanAresonMice>},  // Areson-chip receivers: 25A7:FA07 25A7:FA08
    {34, 0, driver<&ScanContext::scanMchoseG3v2>},               // MCHOSE G3 V2: 3837
    {35, 0, driver<&ScanContext::scanMsiMice>},                  // MSI: 0DB0
    {36, 0, driver<&ScanContext::scanMachenikeL7>},              // Machenike L7: 248A
    {37, 0, driver<&ScanContext::scanNiceboyMouse>},             // Niceboy MW400: 248A:FA02
    {38, 0, driver<&ScanContext::scanMchose4dMice>},  // MCHOSE, second family: 3837
    {39, 0, driver<&ScanContext::scanMchoseV9Pro2>},             // MCHOSE V9 Pro 2: 3837:6011
    {40, 0, driver<&ScanContext::scanMoreMice>},                 // the sub-chain below
    {40, 1, driver<&ScanContext::scanMotospeedX6>},              // Motospeed X6: 0BDA
    {40, 2, driver<&ScanContext::scanXentaMice>},  // Xenta-chip receivers: 1D57
    {40, 3, driver<&ScanContext::scanDeluxM800>},                // Delux M800 Pro: 248A:5B2E 5B2F
    {40, 4, driver<&ScanContext::scanAjazzMice>},                // Ajazz: 249A 248A
    {40, 5, driver<&ScanContext::scanAjazzAjMice>},              // AJAZZ: 3151
    {40, 6, driver<&ScanContext::scanAjazz139Mice>},             // AJAZZ PID 2255: A8A5 A8A4
    {40, 7, driver<&ScanContext::scanWraithW1>},                 // Wraith W1: 093A
    {40, 8, driver<&ScanContext::scanIncottMice>},               // Incott: 093A
    {41, 0, driver<&ScanContext::scanRedragonFantechMice>},      // Redragon, Fantech: 25A7
    {42, 0, driver<&ScanContext::scanRazerHeadsets>},           // Razer headsets: 1532
    {43, 0, driver<&ScanContext::scanRazerBarracudaPro>},  // Razer Barracuda Pro: 1532:053A
    {44, 0, driver<&ScanContext::scanHyperXTable>},              // HyperX model table: 03F0 0951
    {45, 0, driver<&ScanContext::scanLogitechG435>},             // Logitech G435: 046D:0ADF
    {46, 0, driver<&ScanContext::scanAstroHeadsets>},            // ASTRO A50: 046D 9886
    {47, 0, driver<&ScanContext::scanLogitechHidpp>},  // Logitech HID++, every unclaimed 046D
    {48, 0, driver<&ScanContext::scanRazerPeripherals>},  // Razer, every unclaimed 1532
    {49, 0, driver<&ScanContext::scanSteelSeriesNovaElite>},     // SteelSeries Arctis Nova Elite: 1038:2244
    {50, 0, driver<&ScanContext::scanSteelSeriesTable>},         // SteelSeries model table: 1038
    {51, 0, driver<&ScanContext::scanAudezeMaxwell>},            // Audeze Maxwell: 3329
    {52, 0, driver<&ScanContext::scanNzxtLiftElite>},            // NZXT Lift Elite: 1E71
    {53, 0, driver<&ScanContext::scanPlantronicsBt600>},         // Poly / Plantronics BT600: 047F
    {54, 0, driver<&ScanContext::scanCorsairDevices>},  // Corsair: 1B1C
    {55, 0, driver<&ScanContext::scanCoolerMasterMice>},         // Cooler Master MM712 / MM731: 2516
    {56, 0, driver<&ScanContext::scanPlayStationControllers>},    // DualShock 4, DualSense: 054C
    {57, 0, driver<&ScanContext::scanSwitchProController>},      // Switch Pro Controller: 057E:2009
    {58, 0, driver<&ScanContext::scanSteamControllers>},  // Steam controllers: 28DE
    {59, 0, driver<&ScanContext::scanGameSirNova>},              // GameSir Nova: 3537
    {60, 0, driver<&ScanContext::scanFlydigiVader>},             // Flydigi Vader 5 Pro: 37D7:2401
    {61, 0, driver<&ScanContext::scanGameSirCyclone2>},          // GameSir Cyclone 2: 3537:100B
    {62, 0, driver<&ScanContext::scan8BitDoControllers>},        // 8BitDo model table: 2DC8
    {63, 0, driver<&ScanContext::scanBeitongKp20>},              // BEITONG KP20: 20BC:5128
    {64, 0, driver<&ScanContext::scanAirPodsBeats>},  // AirPods, Beats: Bluetooth LE advertisements
    {65, 0, driver<&ScanContext::scanPhoneLink>},               // the Phone Link companion file
    {66, 0, driver<&ScanContext::scanGalaxyBuds>},  // Galaxy Buds: RFCOMM
    {67, 0, driver<&ScanContext::scanMoondropGm01>},             // MOONDROP GM01 Pro: 35D8:0133
    {68, 0, driver<&ScanContext::scanAlienwareAw920h>},          // Alienware AW920H: 413C:A515
    {69, 0, driver<&ScanContext::scanMaonoPd200w>},              // MAONO PD200W: 352F:040E
    {70, 0, driver<&ScanContext::scanHeadsetControl>},           // HeadsetControl program, every unclaimed pair
    {71, 0, driver<&ScanContext::scanBluetoothBattery>},        // Bluetooth battery property
    {72, 0, driver<&ScanContext::scanGenericHidBattery>},        // standard battery usages, every unclaimed collection
    {73, 0, driver<&ScanContext::scanXboxControllers>},          // Windows.Gaming.Input, XInput: 045E 3537
};

}  // namespace

std::span<const ChainStep> driverChain() { return kDriverChain; }

void runDriverChain(ScanContext& ctx, std::span<const ChainStep> chain, int parentStep) {
    for (const ChainStep& row : chain) {
        const bool wanted = parentStep == 0 ? row.subStep == 0 : row.step == parentStep && row.subStep != 0;
        if (wanted) row.run(ctx);
    }
}

void ScanContext::scanMoreMice() { runDriverChain(*this, kDriverChain, kMoreMiceStep); }

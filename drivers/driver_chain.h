#pragma once
// The driver chain: every driver step of a scan, in its one fixed order.
//
// The order is the order of precedence. A driver skips the vendor/product
// pairs an earlier driver claimed, so a dedicated driver runs before a
// vendor-wide one, native drivers before the HeadsetControl bridge, and the
// generic HID battery driver takes what is left.
//
// The table lives in driver_chain.cpp, one row per step:
//     {47, 0, driver<&ScanContext::scanLogitechHidpp>},
// step, sub-step (0 for the main chain, 1.. for a step inside a sub-chain),
// and the ScanContext method. A driver that is not built yet stands as a
// commented row at its place; building it means declaring the method in
// ScanContext and un-commenting its row.
//
// Sources beside the HID list. Some steps read no HID collection: serial
// ports, Bluetooth device properties, RFCOMM sockets, the Bluetooth LE
// advertisement watcher, XInput, Windows.Gaming.Input, the Phone Link file and
// the HeadsetControl program. A whole-chain test must find each of them empty
// and never reach a real COM port, radio or program, so each reaches the
// platform this way:
//  - Device-like sources (serial ports and their SetupAPI class list,
//    Bluetooth properties and node status, Winsock RFCOMM, the XInput loader,
//    Windows Runtime activation) call the platform only through Win32Api, in
//    their own block of the table. SimBus's table answers every such entry
//    with "nothing present" by default (an empty class list, no XInput slot
//    connected, activation failing with REGDB_E_CLASSNOTREG), so every test
//    and the benchmark find them empty without asking; a test that wants a
//    device there replaces the one entry.
//  - The Phone Link file lives under %LOCALAPPDATA%, which ScratchFolder
//    points at an empty folder.
//  - HeadsetControl is a real child process, looked up beside the program and
//    on the search path; the bridge takes the program's location from one
//    function its tests can aim at a folder without it (or at a stand-in).
#include "devices/scan_context.h"

#include <cstdint>
#include <span>

struct ChainStep {
    using Run = void (*)(ScanContext&);
    uint8_t step;     // 1..73
    uint8_t subStep;  // 0: main chain; 1..: inside the sub-chain run by `step`
    Run run;
};

// A chain row's call of one ScanContext driver method.
template <void (ScanContext::*Method)()>
inline constexpr ChainStep::Run driver = [](ScanContext& ctx) { (ctx.*Method)(); };

// The chain in force, in order.
std::span<const ChainStep> driverChain();

// Runs, in table order, the main-chain rows (parentStep 0) or the sub-chain
// rows of parentStep.
void runDriverChain(ScanContext& ctx, std::span<const ChainStep> chain, int parentStep = 0);

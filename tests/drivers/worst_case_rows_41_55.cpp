// The worst cases of chain steps 41 to 55.
#include "tests/drivers/worst_case_rows.h"

#include <iterator>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Mode = SimQuietDevice::Mode;
using Feature = SimQuietDescriptor::SilentFeature;
using Keep = WorstCaseKeep;

const WorstCaseRow kRows[] = {
    // The battery command set as a feature, 500 ms of input reports, then feature report 8.
    {41, 0, "Redragon, Fantech", sum55FeatureMouse(0x25A7, 0xFA7E, L"2.4G Wireless Receiver"), nullptr, 500, 2},
    // A HyperSpeed headset on two collections: one write and a 650 ms read each.
    {42, 0, "Razer headsets",
     {0x1532, 0x057D, L"Razer BlackShark V3 X HyperSpeed", {{0, 0, 0x000C, 0x0001, 0, 0, 64}}, Feature::Zeros}, nullptr, 2 * 650, 2 + 1},
    // The query-mode drain, write and settle, then four level queries of one drain, one write and six 150 ms reads.
    {43, 0, "Razer Barracuda Pro",
     {0x1532, 0x053A, L"Razer Barracuda Pro", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x01, 64, 64, 0}}}, nullptr, 20 + 50 + 4 * (20 + 6 * 150), 1 + 4 + 1, "RazerHeadsets.BarracudaProAnsweringTheLastReadOfItsLastLevelQueryIsRead"},
    // The Pulsefire Haste 2: the connection request, then the battery request, 1000 ms each.
    {44, 0, "HyperX", {0x03F0, 0x05B7, L"HyperX Cloud III Wireless", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x01, 62, 62, 0}}}, nullptr, 1000 + 1000, 2 + 1},
    // The two reporting-mode packets, the start packet, three mode requests, then the 250 ms voltage request.
    {45, 0, "Logitech G435", {0x046D, 0x0ADF, L"G435 Wireless Gaming Headset", {{3, 0, 0xFF00, 0x01, 65, 65, 0}}}, nullptr, 50 + 50 + 450 + 3 * 120 + 250, 7 + 1},
    // An older base station: the status register asked twice, 500 ms each.
    {46, 0, "ASTRO",
     {0x9886, 0x002C, L"ASTRO A50",
      {{-1, 1, 0xFF00, 0x01, 65, 65, 0}, {-1, 2, 0x0000, 0x00, 0, 0, 65}, {-1, 3, 0x0C, 0x01, 3, 0, 0}}}, nullptr, 2 * 500, 2 + 1},
    // A receiver: its own 400 ms ping, then the ping of each of its six slots, all the receiver's time.
    {47, 0, "Logitech HID++",
     {0x046D, 0xC539, L"USB Receiver",
      {kKeyboard, {1, 1, 0x01, 0x02, 8, 0, 0}, {2, 1, 0xFF00, 0x0001, 7, 7, 0}, {2, 2, 0xFF00, 0x0002, 20, 20, 0}}}, nullptr, 7 * 400, 7 + 1, "LogitechDesk.ReceiverWhoseOnlyDeviceAnswersTheLastPingIsRead"},
    // An unlisted pid: five transaction ids of eight cycles, pausing 15 ms, then 40 ms, between set and get.
    {48, 0, "Razer peripherals",
     {0x1532, 0x007B, L"Razer Viper Ultimate Dongle", {{0, 0, 0x01, 0x02, 8, 0, 91}, {1, 0, 0x0C, 0x01, 3, 0, 0}},
      Feature::Zeros}, nullptr, 5 * (15 + 7 * 40), 5 * 8 * 2, "RazerPeripherals.MouseAnsweringOnlyTheLastCycleOfTheLastTransactionIdIsRead"},
    // The status request and one second of reports.
    {49, 0, "SteelSeries Nova Elite",
     {0x1038, 0x2244, L"Arctis Nova Elite",
      {{3, 1, 0x0C, 0x01, 64, 0, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}, {3, 3, 0xFFC0, 0x01, 64, 64, 0}}}, nullptr, 1000, 1 + 1},
    // The Arctis Pro Wireless: the status request in its two forms, 1000 ms each.
    {50, 0, "SteelSeries", {0x1038, 0x2202, L"Arctis Nova 7", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFFC0, 0x01, 65, 65, 0}}}, nullptr, 1000 + 1000, 2 + 1},
    // The level request, then three input report 7 fetches 60 ms apart.
    {51, 0, "Audeze Maxwell", {0x3329, 0x4B19, L"Maxwell", {{3, 0, 0xFF13, 0x01, 62, 62, 0}}}, nullptr, 3 * 60, 1 + 3},
    // The status request and its first 150 ms read.
    {52, 0, "NZXT Lift Elite", {0x1E71, 0x2129, L"NZXT Lift Elite", {{0, 0, 0xFFCA, 0x01, 65, 65, 0}}}, nullptr, 150, 1 + 1},
    // The two opening packets and their replies, 1000 ms each.
    {53, 0, "Plantronics BT600", {0x047F, 0x02EE, L"Plantronics BT600", {{3, 0, 0xFFA2, 0x03, 64, 64, 0}}}, nullptr, 1000 + 1000, 3 + 1},
    // The level of slots 9, 10, 11 and 8, each asked in both request layouts with a 300 ms wait.
    {54, 0, "Corsair",
     {0x1B1C, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver", {kMouse, {1, 0, 0xFF42, 0x01, 64, 64, 0}}}, nullptr, 4 * 2 * 300, 4 * 2 + 1, "Corsair.HeadsetAnsweringOnlyForItselfAtTheLastWaitIsRead"},
    // The status request and its 500 ms wait.
    {55, 0, "Cooler Master", {0x2516, 0x01B7, L"MM712", {kMouse, {3, 0, 0xFF0A, 0x01, 65, 65, 0}}}, nullptr, 500, 1 + 1},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows41to55() { return kRows; }

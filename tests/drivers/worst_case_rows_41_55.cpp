// The worst cases of chain steps 41 to 55.
#include "tests/drivers/worst_case_rows.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"

#include <iterator>
#include <string>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace worst_case_names;

// HID++ junk down its longest path: a receiver that names itself as the
// row's mouse (no "Receiver" in its product string) and does not answer for
// itself, so the scan pings it and then asks its six slots; in each a device that
// announces a name of 255 characters and hands it out one character per
// reply, lists four battery features of which only the last answers, and a
// unit id. Every answer comes in the short report as the time-out of its
// request ends, the last moment it is read.
std::vector<SimCollection*> oneCharacterHidppNames(SimBus& bus, Mode, Keep& keep, SimNoise&) {
    auto mouse = std::make_shared<SimHidppReceiver>(bus, 0xC08B, L"G502 HERO Gaming Mouse");
    mouse->answersForItself = false;
    mouse->repliesShort = true;
    mouse->replyDelayOf = [](const Bytes& request) { return simHidppLastReadMs(request, kUsualWriteMs); };
    std::string name;
    for (int i = 0; i < 255; ++i) name += static_cast<char>('A' + i % 26);
    for (int slot = 1; slot <= 6; ++slot)
        mouse->pair(slot)
            .withNameByCharacter(name, 3)
            .withFailingFeature(0x1004)
            .withFailingFeature(0x1000)
            .withFailingFeature(0x1001)
            .withBattery(0x1F20, hex("0F A0 01"))
            .withUnitId(hex("12 34 56 78"));
    keep.push_back(mouse);
    return {mouse->shortCollection, mouse->longCollection};
}

const WorstCaseRow kRows[] = {
    // The battery command set as a feature, then 500 ms of input reports from
    // every reader, then feature report 8.
    {41, 0, "Redragon, Fantech", sum55FeatureMouse(0x25A7, 0xFA7E, L"2.4G Wireless Receiver"), nullptr, 500, 2},
    // The BlackShark V2 Pro (2023), the longest of the six dialects: the mode
    // request (its write, then 35 ms), three attempts of a mode request, the
    // level request's write and its 150 ms read, then the mode request off.
    {42, 0, "Razer headsets",
     {0x1532, 0x0555, L"Razer BlackShark V2 Pro", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x0003, 64, 64, 0}}},
     nullptr, 2 * (500 + 35) + 3 * ((500 + 35) + 500 + 150), 8 + 3 + 1,
     "RazerHeadsets.V2Pro2023AnsweringTheLastReadOfItsLastAttemptIsRead"},
    // Query mode on (a 20 ms drain and the write), 50 ms, four level queries
    // of a drain, a write and six 150 ms reads, then query mode off.
    {43, 0, "Razer Barracuda Pro",
     {0x1532, 0x053A, L"Razer Barracuda Pro", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x01, 64, 64, 0}}}, nullptr,
     (20 + 500) + 50 + 4 * (20 + 500 + 6 * 150) + (20 + 500), 6 + 6 + 4 * 6 + 1,
     "RazerHeadsets.BarracudaProAnsweringTheLastReadOfItsLastLevelQueryIsRead"},
    // The Pulsefire Haste 2, the longest of the models: the connection
    // request, then the battery request, each its write and 1000 ms.
    {44, 0, "HyperX",
     {0x03F0, 0x0D97, L"HyperX Pulsefire Haste 2 Wireless",
      {{0, 0, 0x0C, 0x01, 3, 0, 0}, {1, 0, 0x01, 0x02, 8, 0, 0}, {3, 0, 0xFF00, 0x0001, 64, 64, 0}}},
     nullptr, 2 * (500 + 1000), 2 + 2 + 1, "HyperXDesk.Haste2AnsweringOnlyItsBatteryRequestAtItsLastReadIsRead"},
    // Eight packets, each its write: two reporting-mode packets of 50 ms, the
    // 450 ms start packet, three 120 ms mode requests, the 250 ms voltage
    // request and the 50 ms packet that ends the reporting mode.
    {45, 0, "Logitech G435", {0x046D, 0x0ADF, L"G435 Wireless Gaming Headset", {{3, 0, 0xFF00, 0x01, 65, 65, 0}}},
     nullptr, 8 * 500 + 50 + 50 + 450 + 3 * 120 + 250 + 50, 8 + 8 + 1,
     "LogitechG435.HeadsetAnsweringAtTheLastReadOfTheVoltageRequestIsRead"},
    // An older base station: the status register asked twice, each its write
    // and 500 ms; its page-0 collection has no output report to write.
    {46, 0, "ASTRO",
     {0x9886, 0x002C, L"ASTRO A50",
      {{-1, 1, 0xFF00, 0x01, 65, 65, 0}, {-1, 2, 0x0000, 0x00, 0, 0, 65}, {-1, 3, 0x0C, 0x01, 3, 0, 0}}},
     nullptr, 2 * (500 + 500), 2 + 2 + 1},
    // A mouse on its cable that is not heard: its own ping, then the ping of
    // each of the six slots a receiver has, every ping its write and 400 ms.
    // Junk that a ping takes for a HID++ 2.0 answer sends the slot on to its
    // calls, each its write and 500 ms: the name feature, its length, up to
    // 255 name reads when each brings one character, the type, four battery
    // features' lookups and calls, the unit id's lookup and call.
    {.step = 47, .subStep = 0, .name = "Logitech HID++",
     .device = {0x046D, 0xC08B, L"G502 HERO Gaming Mouse",
                {kMouse, {1, 1, 0xFF00, 0x0001, 7, 7, 0}, {1, 2, 0xFF00, 0x0002, 20, 20, 0}}},
     .worstMs = 7 * (500 + 400), .transfers = 7 * 3 + 1,
     .lastReadDesk = "LogitechDesk.ReceiverWhoseOnlyDeviceAnswersTheLastPingIsRead",
     .junkWorstMs = (500 + 400) + 6 * ((500 + 400) + (1 + 1 + 255 + 1 + 4 * 2 + 2) * (500 + 500)),
     .junkTransfers = 7 * 2 + 6 * (1 + 1 + 255 + 1 + 4 * 2 + 2) * 2,
     .junkPath = oneCharacterHidppNames,
     .junkLastReadDesk = "LogitechDesk.NameHandedOutOneCharacterPerReplyAtEachLastReadIsRead"},
    // An unlisted pid: five transaction ids of eight cycles, pausing 15 ms,
    // then 40 ms, between set and get.
    {48, 0, "Razer peripherals",
     {0x1532, 0x007B, L"Razer Viper Ultimate Dongle", {{0, 0, 0x01, 0x02, 8, 0, 91}, {1, 0, 0x0C, 0x01, 3, 0, 0}},
      Feature::Zeros},
     nullptr, 5 * (15 + 7 * 40), 5 * 8 * 2, "RazerPeripherals.MouseAnsweringOnlyTheLastCycleOfTheLastTransactionIdIsRead"},
    // The status request's write and one second of passes over every
    // collection, 30 ms a read.
    {49, 0, "SteelSeries Nova Elite",
     {0x1038, 0x2244, L"Arctis Nova Elite",
      {{3, 1, 0x0C, 0x01, 64, 0, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}, {3, 3, 0xFFC0, 0x01, 64, 64, 0}}},
     nullptr, 500 + 1000, 1 + 3 * 2},
    // The Arctis Pro Wireless, the longest of the models: the status request
    // in its two forms, each a 500 ms write and a 1000 ms read.
    {50, 0, "SteelSeries",
     {0x1038, 0x1290, L"SteelSeries Arctis Pro Wireless", {{0, 0, 0xFFC0, 0x01, 65, 65, 0}, {1, 0, 0x0C, 0x01, 3, 0, 0}}},
     nullptr, 2 * (500 + 1000), 2 + 2 + 1, "SteelSeriesDesk.ArctisProWirelessThatAnswersLateIsReadToTheEnd"},
    // The level request's write, then three input report 7 fetches 60 ms apart.
    {51, 0, "Audeze Maxwell", {0x3329, 0x4B19, L"Maxwell", {{3, 0, 0xFF13, 0x01, 62, 62, 0}}}, nullptr, 500 + 3 * 60,
     1 + 3 + 1},
    // The status request's write and its first 150 ms read.
    {52, 0, "NZXT Lift Elite", {0x1E71, 0x2129, L"NZXT Lift Elite", {{0, 0, 0xFFCA, 0x01, 65, 65, 0}}}, nullptr,
     500 + 150, 1 + 1 + 1},
    // The three opening packets, each its write; the replies of the second
    // and third, 1000 ms each.
    {53, 0, "Plantronics BT600", {0x047F, 0x02EE, L"Plantronics BT600", {{3, 0, 0xFFA2, 0x03, 64, 64, 0}}}, nullptr,
     3 * 500 + 2 * 1000, 3 + 2 + 1, "PlantronicsBt600.AnAdapterAnsweringAtTheLastReadOfEachStepIsRead"},
    // The level of slots 9, 10, 11 and 8, each asked in both request
    // layouts, every request its write and a 300 ms wait.
    {54, 0, "Corsair",
     {0x1B1C, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver", {kMouse, {1, 0, 0xFF42, 0x01, 64, 64, 0}}}, nullptr,
     4 * 2 * (500 + 300), 4 * 2 * 2 + 1, "Corsair.HeadsetAnsweringOnlyForItselfAtTheLastWaitIsRead"},
    // The status request's write and its 500 ms wait.
    {55, 0, "Cooler Master", {0x2516, 0x01B7, L"MM712", {kMouse, {3, 0, 0xFF0A, 0x01, 65, 65, 0}}}, nullptr, 500 + 500,
     1 + 1 + 1},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows41to55() { return kRows; }

// The worst cases of chain steps 21 to 40 and the further mice.
#include "tests/drivers/worst_case_rows.h"
#include "tests/sim/rapoo_mouse.h"
#include "tests/sim/wraith_mouse.h"

#include <iterator>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace worst_case_names;

// The L7's vendor collection declares 1001-byte feature reports but takes its
// battery query, report 51, in 21 bytes.
std::vector<SimCollection*> machenikeL7(SimBus& bus, Mode mode, Keep& keep, SimNoise&) {
    const SimQuietDescriptor receiver{
        0x248A, 0xFF4C, L"L7 Mix", {kMouse, {1, 0, 0x008C, 0x01, 33, 33, 1001}}, Feature::Zeros};
    auto device = std::make_shared<SimQuietDevice>(bus, receiver, mode, 3600);
    for (SimCollection* c : device->collections)
        if (c->caps.FeatureReportByteLength == 1001) c->featureLengths[0x51] = 21;
    keep.push_back(device);
    return device->collections;
}

// A Rapoo mouse that sends a report that never parses a little less often
// than a drain read's 30 ms (and the millisecond the read takes on the bus):
// each read of the drain waits out its time-out and then takes one.
std::vector<SimCollection*> chatteringRapoo(SimBus& bus, Mode, Keep& keep, SimNoise&) {
    auto mouse = std::make_shared<SimRapooMouse>(bus, 0x1412);
    constexpr uint64_t kEveryMs = 30 + 1;
    mouse->sendEvery(50, 3, kEveryMs, kEveryMs);  // state 3 is neither on battery nor charging
    keep.push_back(mouse);
    return {&mouse->collection};
}

// A receiver that names its Wraith W1 at the tenth poll, takes each wake-up
// only at the second read and whose mouse sleeps. Listed after its feature
// collection, and so asked first, another one takes report 9 and never
// answers: the model query polls it out before moving on.
std::vector<SimCollection*> asleepWraith(SimBus& bus, Mode, Keep& keep, SimNoise&) {
    auto mouse = std::make_shared<SimWraithMouse>(bus, 0x522C, 18);
    mouse->modelLatePolls = 9;
    mouse->wakeLatePolls = 1;
    keep.push_back(mouse);
    SimCollection& silent = bus.add(simHidPath(0x093A, 0x522C, 1, 4), 0x093A, 0x522C, 0xFF05, 0x0004, 0, 0, 65);
    silent.onSetFeature = [](const Bytes& request) { return !request.empty() && request[0] == 0x09; };
    silent.onGetFeature = [](uint8_t id, Bytes&) { return id == 0x09; };
    return {&mouse->status, &mouse->settings, &mouse->feature, &silent};
}

const WorstCaseRow kRows[] = {
    // Three feature polls, each read 20 ms after its send, 100 ms apart.
    {21, 0, "Rongyuan",
     {0x3151, 0x5006, L"2.4G Receiver", {kKeyboard, {2, 0, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}, nullptr, 3 * 20 + 2 * 100, 6},
    // The exchange asked twice: each its 500 ms write and 500 ms of reads.
    {22, 0, "Sonix", {0x0C45, 0xFEFE, L"Gaming KB 2.4G", {kKeyboard, {3, 0, 0xFF60, 0x61, 33, 33, 0}}}, nullptr,
     2 * (500 + 500), 2 * 2},
    // The request's 500 ms write, then 600 ms of reads.
    {23, 0, "Semico",
     {0x1A2C, 0xA034, L"Gaming Keyboard", {{0, 1, 0x01, 0x06, 9, 2, 0}, {0, 2, 0xFF02, 0x02, 65, 65, 0}}}, nullptr,
     500 + 600, 2},
    // Per vendor collection: the request's 500 ms write, then reads until 1500 ms after it; three collections.
    {24, 0, "INZONE",
     {0x054C, 0x0FA8, L"INZONE H9 II",
      {{3, 1, 0xFF04, 0x01, 64, 64, 0}, {3, 2, 0xFF04, 0x01, 64, 64, 0}, {3, 3, 0xFF04, 0x01, 64, 64, 0}}}, nullptr,
     3 * (500 + 1500), 3 * 2, "SonyInzone.ReceiverWhoseLastCollectionAnswersLastIsRead"},
    // Per collection: the link query's 500 ms write, then 1000 ms of reads; two collections.
    {25, 0, "Fractal Scape",
     {0x36BC, 0x0001, L"Fractal Scape", {{4, 1, 0xFF00, 0x01, 64, 64, 0}, {4, 2, 0xFF00, 0x01, 64, 64, 0}}}, nullptr,
     2 * (500 + 1000), 2 * 2, "FractalScape.DongleWhoseSecondCollectionAnswersLastIsRead"},
    // The battery command's 300 ms write, then 700 ms of reads.
    {26, 0, "Jabra Link",
     {0x0B0E, 0x24C7, L"Jabra Link 380", {{3, 1, 0x0B, 0x05, 3, 2, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}}}, nullptr,
     300 + 700, 2, nullptr, 300},
    // Per status collection: the request set, then reads until 800 ms after it; two collections.
    {27, 0, "JBL Quantum",
     {0x0ECB, 0x2125, L"JBL Quantum 650 Wireless",
      {{3, 1, 0x0C, 0x01, 3, 0, 0}, {3, 2, 0xFF12, 0x01, 64, 0, 64}, {3, 3, 0xFF12, 0x02, 64, 0, 64}},
      Feature::Zeros}, nullptr, 2 * 800, 2 * 2},
    // The level request's set-and-read of 1200 ms, then the plain write's 500 ms, past those 1200 ms.
    {28, 0, "ROG", {0x0B05, 0x1B84, L"ROG Pelta", {{3, 0, 0xFF00, 0x01, 64, 64, 0}}}, nullptr, 1200 + 500, 3},
    // The U2's request written in 500 ms, then read back on its reply collection until 1500 ms after it.
    {29, 0, "ZOWIE",
     {0x04A5, 0x8008, L"ZOWIE U2", {kMouse, {1, 1, 0xFF03, 0x01, 0, 16, 0}, {1, 2, 0xFF04, 0x01, 16, 0, 0}}}, nullptr,
     500 + 1500, 2},
    // Three tries, each a 500 ms write and reads until 600 ms after it, 100 ms apart.
    {30, 0, "RK", {0x2E3C, 0x00A6, L"RK Gaming Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 65, 65, 0}}}, nullptr,
     3 * (500 + 600) + 2 * 100, 3 * 2, "RkMouse.MouseThatAnswersTheLastTryLateIsRead"},
    // Five status polls, each read 120 ms after its send, 100 ms apart.
    {31, 0, "MCHOSE status",
     {0x5253, 0x1001, L"MCHOSE 2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x01, 0, 0, 65}}, Feature::Zeros}, nullptr, 5 * 120 + 4 * 100, 10},
    // A status collection whose handle the scan before kept: its drain's first 30 ms read finds nothing, then
    // 5 s of listening for a fresh report. Reports that do not parse keep the drain reading, 64 reads of up to
    // 30 ms, before those 5 s.
    {.step = 32, .subStep = 0, .name = "Rapoo",
     .device = {0x24AE, 0x1412, L"Rapoo Gaming Device",
                {kMouse, {1, 1, 0x01, 0x06, 9, 2, 0}, {1, 2, 0xFF00, 0x02, 16, 0, 0}}},
     .worstMs = 30 + 5000, .transfers = 1 + 1,
     .lastReadDesk = "RapooMouse.MouseThatSpeaksAtTheEndOfTheWaitIsRead",
     .junkWorstMs = 64 * 30 + 5000, .junkTransfers = 64 + 1,
     .junkPath = chatteringRapoo,
     .junkLastReadDesk = "RapooMouse.MouseThatSpeaksAtTheEndOfTheWaitIsRead",
     .warmUp = true},
    // Per reply collection: two sends, each read back for 1800 ms, 200 ms apart; two reply collections.
    {33, 0, "Areson",
     {0x25A7, 0xFA07, L"2.4G Wireless Receiver",
      {kMouse, kKeyboardCol1, {1, 2, 0xFF01, 0x00, 17, 0, 0}, {1, 3, 0xFF02, 0x02, 0, 0, 17},
       {1, 4, 0xFF01, 0x00, 17, 0, 0}},
      Feature::Zeros}, nullptr, 2 * (1800 + 200 + 1800), 2 * 3, "FeatureMice.AresonMouseThatAnswersOnlyTheSecondTryIsRead"},
    // The request's 500 ms write, then reads until 1000 ms after it.
    {34, 0, "MCHOSE G3 V2", {0x3837, 0x4245, L"MCHOSE G3 V2", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}, nullptr,
     500 + 1000, 2},
    // A GM41 is listened to for 2000 ms after the open.
    {35, 0, "MSI", {0x0DB0, 0x0D4C, L"MSI Wireless Mouse", {kMouse, {1, 0, 0xFF10, 0x06, 8, 0, 0}}}, nullptr, 2000, 1},
    // One send, then a feature poll every 10 ms for 200 ms.
    {36, 0, "Machenike L7", {}, machenikeL7, 20 * 10, 21},
    // The request's 500 ms write, then reads until 500 ms after it.
    {37, 0, "Niceboy", {0x248A, 0xFA02, L"MW400", {{0, 0, 0x0001, 0x0000, 33, 33, 0}}}, nullptr, 500 + 500, 2},
    // Per matching collection: three tries, each a 500 ms write and reads until 1000 ms after it, 150 ms apart;
    // the receiver's two vendor collections.
    {38, 0, "MCHOSE 4D",
     {0x3837, 0x1016, L"MCHOSE 2.4G Receiver",
      {kMouse, {2, 1, 0xFF01, 0x01, 64, 64, 0}, {2, 2, 0xFF0B, 0x01, 64, 64, 0}}}, nullptr,
     2 * (3 * (500 + 1000) + 2 * 150), 2 * 3 * 2, "Mchose4d.MouseAnsweringWithinItsTriesOnAnyCollectionIsRead"},
    // The request's 500 ms write, then reads until 1000 ms after it.
    {39, 0, "MCHOSE V9 Pro 2", {0x3837, 0x6011, L"V9 Pro 2", {kMouse, {3, 0, 0xFF07, 0x0222, 64, 64, 0}}}, nullptr,
     500 + 1000, 2},
    // Per collection on the receiver's interface 4: the request's 500 ms write, then 1500 ms of reads; two collections.
    {40, 1, "Motospeed X6",
     {0x0BDA, 0xFFE0, L"2.4G Wireless Receiver",
      {kMouse, {4, 1, 0xFF00, 0x01, 33, 33, 0}, {4, 2, 0xFF01, 0x01, 33, 33, 0}}}, nullptr,
     2 * (500 + 1500), 2 * 2, "MotospeedX6.ReceiverWhoseSecondCollectionAnswersLastIsRead"},
    // 5 s of listening for a newly opened receiver's first two frames.
    {40, 2, "Xenta", {0x1D57, 0xFA65, L"2.4G Receiver", {kMouse, {1, 1, 0x0C, 0x01, 3, 0, 0}, {1, 2, 0x0A, 0x01, 5, 0, 0}}}, nullptr, 5000, 2, "XentaMice.NewMouseWhoseSecondFrameComesLastIsRead"},
    // Per vendor collection: one send, read 20 ms after it; two collections.
    {40, 3, "Delux M800",
     {0x248A, 0x5B2F, L"M800 Pro", {kMouse, {1, 1, 0xFF00, 0x01, 0, 0, 65}, {1, 2, 0xFF00, 0x01, 0, 0, 65}},
      Feature::Zeros}, nullptr, 2 * 20, 2 * 2},
    // The request's 500 ms write, then 1500 ms of reads.
    {40, 4, "Ajazz status", {0x249A, 0x5C2E, L"2.4G Receiver", {kMouse, {2, 0, 0xFF02, 0x02, 33, 33, 0}}}, nullptr,
     500 + 1500, 2},
    // One send, read 30 ms after it.
    {40, 5, "AJAZZ feature 5",
     {0x3151, 0x4011, L"AJ199 Max", {kMouse, {2, 3, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}, nullptr, 30, 2},
    // The first form's 500 ms write and 700 ms of reads, then the second's 500 ms write and 800 ms.
    {40, 6, "AJAZZ 2255", {0xA8A5, 0x2255, L"2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}, nullptr,
     (500 + 700) + (500 + 800), 4},
    // A receiver whose first feature collection asked takes all ten polls of the model query, 50 ms apart,
    // without an answer, and whose next one names its Wraith at the last of them; its mouse sleeps: 200 ms, five
    // wake-ups each read back after 150 ms and again 20 ms later, 400 ms for the status, then four more wake-ups
    // each with 550 ms for it. Silent, each feature collection costs only its ten polls.
    {.step = 40, .subStep = 7, .name = "Wraith W1",
     .device = {0x093A, 0x522C, L"Wraith W1 Receiver",
                {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x03, 0, 0, 17}, {1, 3, 0xFF05, 0x02, 0, 0, 65}},
                Feature::Zeros},
     .worstMs = 2 * 10 * 50 + 200 + 5 * (150 + 20) + 400 + 4 * ((150 + 20) + 550),
     .transfers = 2 * (1 + 10) + 5 * 3 + 4 * 3 + 5,
     .lastReadDesk = "WraithIncott.StatusAtTheLastReadOfTheLastRetryIsRead",
     .longestPath = asleepWraith},
    // Per feature collection: the battery query polled 10 times 50 ms apart; two feature collections.
    {40, 8, "Incott",
     {0x093A, 0x622C, L"Incott G23",
      {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x03, 0, 0, 17}, {1, 3, 0xFF05, 0x02, 0, 0, 65}},
      Feature::Zeros}, nullptr, 2 * 10 * 50, 2 * 11},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows21to40() { return kRows; }

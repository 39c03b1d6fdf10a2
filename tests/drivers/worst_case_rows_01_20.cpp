// The worst cases of chain steps 1 to 20.
#include "tests/drivers/worst_case_rows.h"
#include "tests/sim/atk_serial_receiver.h"
#include "tests/sim/sim_serial.h"

#include <iterator>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace worst_case_names;

std::vector<SimCollection*> atkSerialPort(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    if (mode == Mode::Silent) {
        auto receiver = std::make_shared<SimAtkSerialReceiver>(bus, 0x11CB, L"COM3");
        receiver->silent = true;
        // Its writes take the port's whole write time-out.
        receiver->port.writeDelayMs = 300;
        keep.push_back(receiver);
        return {};
    }
    SimSerialPort& port = addSimSerialPort(bus, L"USB\\VID_373B&PID_11CB\\7&2F3A&0&1", L"COM3");
    for (int i = 0; i < 64; ++i) port.send(noise.next(64));
    port.onWrite = [&port, &noise](const Bytes& request) {
        Bytes answer = noise.next(64);
        for (size_t i = 0; i < 3 && i < request.size(); ++i) answer[i] = request[i];
        port.send(answer);
        port.send(noise.next(64));
    };
    return {};
}

const WorstCaseRow kRows[] = {
    // Hitscan's 200 ms settle before the one read; a reply without the command's echo ends the candidate.
    {1, 0, "Feature83", feature83Mouse(0x3770, 0x1000, L"Hyperlight Dongle"), nullptr, 200, 2},
    // Per matching collection: the model query (its product string asks for it), one 500 ms write and reads to
    // 1300 ms; then the battery request written at 0, 1300, 2600 and 3900 ms, the last write's 500 ms after it.
    {2, 0, "AULA receiver",
     {0x3554, 0xFA09, L"2.4G Wireless Receiver",
      {kKeyboard, {1, 0, 0xFF02, 0x02, 20, 20, 0}, {2, 0, 0xFF04, 0x02, 20, 20, 0}}},
     nullptr, 2 * (1300 + 3 * 1300 + 500), 2 * (2 + 4 * 2), "AulaDesk.SecondCollectionAnsweringTheLastSendIsRead"},
    // The battery frame set, then 1000 ms of reads.
    {3, 0, "DAREU", sum55FeatureMouse(0x260D, 0x1090, L"DAREU EM901X"), nullptr, 1000, 2},
    // The first try's 300 ms; the second try's device query, cut to 500 ms, fails it before the battery query.
    {4, 0, "Darmoshark M3",
     {0x248A, 0xFF30, L"2.4G Receiver", {kMouse, {1, 0, 0x008C, 0x01, 33, 33, 1001}}, Feature::Zeros}, nullptr, 300 + 500,
     2 * 2},
    // The link-state frame's 300 ms write, then reads of the port's 300 ms until the 800 ms after it have passed.
    {5, 0, "ATK serial", {}, atkSerialPort, 300 + 3 * 300, 1 + 3},
    // The status request's 500 ms write, then 1000 ms of 100 ms reads.
    {6, 0, "ATK V75X", {0x320F, 0x5088, L"ATK V75X 2.4G Dongle", {kKeyboard, {2, 0, 0xFF1C, 0x92, 32, 32, 0}}}, nullptr,
     500 + 1000, 1 + 10},
    // Per 65-byte feature collection: three sends of the request, each read back six times 50 ms apart.
    {7, 0, "Pulsar",
     {0x3710, 0x5402, L"Pulsar 4K Dongle",
      {kMouse, {1, 1, 0xFF02, 0x02, 0, 0, 65}, {1, 2, 0xFF01, 0x01, 0, 0, 65}, {2, 0, 0xFF00, 0x01, 0, 0, 65}},
      Feature::Zeros},
     nullptr, 3 * (3 * 6 * 50), 3 * 3 * (1 + 6), "PulsarDesk.MouseAnsweringTheLastReadOfTheLastCollectionIsRead"},
    // The battery request's 500 ms write and its 700 ms of reads.
    {8, 0, "ATK NK", {0x373B, 0x1216, L"ATK NK Receiver", {kMouse, {1, 0, 0xFF05, 0x01, 64, 64, 0}}}, nullptr, 500 + 700, 2},
    // The online and the battery command, each a 500 ms write and a 500 ms read window after it.
    {9, 0, "Kysona 17-byte",
     {0x3554, 0xF505, L"VXE Dragonfly R1 Receiver", {kMouse, kKeyboardCol1, {1, 2, 0xFF02, 0x02, 17, 17, 0}}}, nullptr,
     2 * (500 + 500), 2 * 2},
    // A command collection's device status unanswered, then its wireless status: each a 500 ms write and 600 ms of
    // reads (longer than the Nape Pro's one echo command).
    {10, 0, "Keychron", {0x3434, 0xD048, L"Keychron 4K Link", {kMouse, {1, 0, 0xFF0A, 0x01, 65, 65, 0}}}, nullptr,
     2 * (500 + 600), 2 * 2},
    // Two tries, each a 300 ms write and 400 ms of reads.
    {11, 0, "CHERRY", {0x046A, 0x00EA, L"CHERRY Wireless", {kKeyboard, {2, 0, 0xFF1C, 0x92, 64, 64, 0}}}, nullptr,
     2 * (300 + 400), 2 * 2, nullptr, 300},
    // Two sends, each read after 100 ms and twice more 60 ms apart.
    {12, 0, "Arbiter", feature83Mouse(0x373E, 0x000A, L"Akitsu Receiver"), nullptr, 2 * (100 + 2 * 60), 2 * (1 + 3)},
    // One send, read after 100 ms.
    {13, 0, "LAMZU", feature83Mouse(0x37B0, 0x0054, L"LAMZU 4K Receiver"), nullptr, 100, 2},
    // Per command collection: battery, the wake-up pair and battery again, each sent and read back once after
    // 150 ms, where an answer without a status ends the request.
    {14, 0, "Endgame 4k",
     {0x3367, 0x1970, L"Endgame Gear 4k Dongle",
      {kMouse, {1, 1, 0xFF01, 0x02, 0, 0, 64}, {1, 2, 0xFF01, 0x02, 0, 0, 64}, {2, 0, 0xFF01, 0x02, 0, 0, 64}},
      Feature::Zeros},
     nullptr, 3 * 4 * 150, 3 * 4 * 2},
    // The battery command's 400 ms, then the online command's 400 ms.
    {15, 0, "Endgame XM2we", sum55FeatureMouse(0x3367, 0x1961, L"XM2we"), nullptr, 2 * 400, 2 * 2},
    // The battery command read after 100 ms, and once more after a miss.
    {16, 0, "VAXEE",
     {0x3057, 0x2002, L"VAXEE 8K Wireless Receiver", {kMouse, {1, 0, 0xFF05, 0x01, 0, 0, 64}}, Feature::Zeros}, nullptr,
     2 * 100, 2 * 2},
    // Two sends, each read six times 60 ms apart.
    {17, 0, "WLMouse", feature83Mouse(0x36A7, 0xA885, L"Beast X Mini Receiver"), nullptr, 2 * 6 * 60, 2 * (1 + 6)},
    // The Starlight X, the longest of the models: per vendor collection of any usage, the two requests that
    // start the status stream, 500 ms writes each, then 1000 ms of listening; two vendor collections.
    {18, 0, "Finalmouse",
     {0x361D, 0x0300, L"Finalmouse", {kMouse, {1, 1, 0xFF00, 0x01, 8, 8, 0}, {1, 2, 0xFF00, 0x02, 8, 8, 0}}}, nullptr,
     2 * (2 * 500 + 1000), 2 * (2 + 1), "FinalmouseDesk.StarlightXWhoseLastCollectionAnswersAtItsLastReadIsRead"},
    // The Sora V2's four attempts, each read after 15 ms, 90 ms apart (the Ten's register reads are shorter).
    {19, 0, "Ninjutso",
     {0x1915, 0xAE1C, L"Ninjutso Sora V2 Receiver", {kMouse, {1, 0, 0xFFA0, 0x01, 0, 0, 32}}, Feature::Zeros}, nullptr,
     4 * 15 + 3 * 90, 4 * 2},
    // Four attempts, each read after 15 ms, 90 ms apart.
    {20, 0, "Sprime",
     {0x1915, 0xAC1C, L"Sprime PM1 Receiver", {kMouse, {1, 0, 0xFFA0, 0x01, 0, 0, 32}}, Feature::Zeros}, nullptr,
     4 * 15 + 3 * 90, 4 * 2},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows01to20() { return kRows; }

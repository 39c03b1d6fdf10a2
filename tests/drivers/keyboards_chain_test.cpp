// The whole chain over a desk of AULA, CHERRY, Rongyuan, Sonix and Semico
// keyboards beside the neighbours that share their vendor ids (VXE on 3554,
// MSI on 0DB0, AJAZZ on 3151): each pair is read by its own step, and each
// keyboard gives one reading.
#include "drivers/scan_dispatcher.h"
#include "tests/sim/ajazz_mice.h"
#include "tests/sim/aula_receivers.h"
#include "tests/sim/bytes.h"
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/keyboard_exchanges.h"
#include "tests/sim/rongyuan_receiver.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(KeyboardsChain, EachKeyboardOnceAndTheNeighboursLeftToTheirSteps) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    // 3554: an AULA receiver (step 2) beside a VXE mouse receiver (step 9).
    auto& aulaCollection = bus.add(simHidPath(0x3554, 0xFA09, 1), 0x3554, 0xFA09, 0xFF02, 0x02, 20, 20, 0);
    SimAulaPolledReceiver aula(aulaCollection);
    aula.level = 66;
    SimSum55Mouse vxe(bus, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
    vxe.level = 48;
    SimAulaFramedReceiver framed(bus.add(simHidPath(0x372E, 0x106C, 1), 0x372E, 0x106C, 0xFF60, 0x61, 20, 20, 0));
    framed.records = {aulaLiveRecord(77, 0)};

    // CHERRY on cable and receiver at once.
    SimExchangeDevice cherryCable(bus, simHidPath(0x046A, 0x00E3, 2), 0x046A, 0x00E3, 0xFF1C, 0x92, 64, 64,
                                  cherryRequest(), cherryReply(91, 1));
    SimExchangeDevice cherryReceiver(bus, simHidPath(0x046A, 0x00EA, 2), 0x046A, 0x00EA, 0xFF1C, 0x92, 64, 64,
                                     cherryRequest(), cherryReply(91, 0));

    // 3151: a Rongyuan receiver (step 21) and an AJAZZ mouse outside its table.
    SimRongyuanReceiver r3(bus.add(simHidPath(0x3151, 0x402D, 2), 0x3151, 0x402D, 0xFFFF, 0x02, 0, 0, 65));
    r3.keyboardLevel = 85;
    r3.mouseLevel = 64;
    SimAjazzAjMouse ajazz(bus, 0x4013, hex("00 00 3C"), L"AJ199");
    // 0DB0: a Rongyuan receiver and an MSI GM31 receiver (step 35).
    SimRongyuanReceiver msiChip(bus.add(simHidPath(0x0DB0, 0x197E, 2), 0x0DB0, 0x197E, 0xFFFF, 0x02, 0, 0, 65));
    msiChip.keyboardLevel = 33;
    msiChip.mouseAbsent = true;
    Bytes gm31Reply = hex("00 0F 20");
    gm31Reply.resize(15, 0);
    gm31Reply.push_back(0x3C);
    SimExchangeDevice gm31(bus, simHidPath(0x0DB0, 0x0D3C, 1), 0x0DB0, 0x0D3C, 0xFF00, 0x0001, 65, 65,
                           hex("00 0F 20"), gm31Reply);

    SimExchangeDevice sonix(bus, simHidPath(0x05AC, 0x024F, 3), 0x05AC, 0x024F, 0xFF60, 0x61, 33, 33, sonixRequest(),
                            sonixReply(52));
    sonix.collection.product = L"Gaming KB 2.4G";

    // Semico receiver with its keyboard off, and the keyboard's cable.
    SimExchangeDevice semicoReceiver(bus, simHidPath(0x1A2C, 0x8FFF, 0), 0x1A2C, 0x8FFF, 0xFF02, 0x02, 65, 65,
                                     semicoRequest(), semicoReply(0, 0));
    SimExchangeDevice semicoCable(bus, simHidPath(0x1A2C, 0xA036, 0), 0x1A2C, 0xA036, 0xFF02, 0x02, 65, 65,
                                  semicoRequest(), semicoReply(57, 1));

    const std::vector<DeviceReading> readings = scanAllDevices();
    struct Want {
        const wchar_t* key;
        int percent;
        DeviceKind kind;
    };
    const Want wants[] = {
        {L"aula:3554:FA09", 66, DeviceKind::Keyboard},
        {L"aula:372E:106C", 77, DeviceKind::Keyboard},
        {L"kysona:3554:F505", 48, DeviceKind::Mouse},
        {L"cherry:mx30s", 91, DeviceKind::Keyboard},
        {L"rongyuan:3151:402D:kb", 85, DeviceKind::Keyboard},
        {L"rongyuan:3151:402D:ms", 64, DeviceKind::Mouse},
        {L"rongyuan:0DB0:197E:kb", 33, DeviceKind::Keyboard},
        {L"sonix:05AC:024F", 52, DeviceKind::Keyboard},
        {L"semico:1A2C", 57, DeviceKind::Keyboard},
        {L"msi:0D3C", 60, DeviceKind::Mouse},
        {L"ajazzaj:3151:4013", 60, DeviceKind::Mouse},
    };
    ASSERT_EQ(readings.size(), std::size(wants));
    for (size_t i = 0; i < readings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readings[i].key, wants[i].key);
        EXPECT_EQ(readings[i].percent, wants[i].percent);
        EXPECT_EQ(readings[i].kind, wants[i].kind);
    }
    EXPECT_EQ(readings[3].connection, L"USB cable");
    EXPECT_EQ(readings[7].name, L"Gaming KB");
    EXPECT_EQ(readings[8].name, L"AJAZZ AK820 Max Plus");
    EXPECT_EQ(readings[8].connection, L"USB cable");

    // The Sum55 driver never wrote to the AULA receiver, and the CHERRY
    // receiver was never asked; the AJAZZ mouse, outside the Rongyuan table,
    // was asked once, by its own step.
    for (const Bytes& w : aulaCollection.sent(SimRequest::Write)) EXPECT_EQ(w[0], 0x13);
    EXPECT_EQ(cherryReceiver.collection.count(SimRequest::Write), 0);
    EXPECT_EQ(ajazz.collection.count(SimRequest::SetFeature), 1);
}

}  // namespace

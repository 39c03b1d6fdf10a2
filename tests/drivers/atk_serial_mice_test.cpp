// ATK N9 receivers and cables on their simulated serial ports: discovery
// through the Ports class, the port's set-up, the frame stream and readings.
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/atk_serial_receiver.h"
#include "tests/sim/bytes.h"

namespace {

// Fixture for the serial-port scan; scan() runs it through scanWith, and request(command) builds
// the exact 64-length report the scan is expected to write for a command.
class AtkSerialDesk : public MouseDesk {
protected:
    void scan() { scanWith(&ScanContext::scanAtkSerialMice); }

    // Only 0x04 gets its own bytes; every other command value, 0x03 included, yields the second
    // pattern, so a test cannot tell 0x03 from any other non-0x04 command by this helper.
    static Bytes request(uint8_t command) { return report(64, command == 0x04 ? "02 00 04" : "02 00 03"); }
};

TEST_F(AtkSerialDesk, ReceiverReadsLinkThenBatteryOnAConfiguredPort) {
    SimAtkSerialReceiver rx(bus, 0x11CB, L"COM4");
    // Bit 7 is the charging flag and the low seven bits the level, so 0x80 | 64 must read as 64
    // percent and charging.
    rx.battery = 0x80 | 64;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"atk-serial:11CB");
    EXPECT_EQ(r.name, L"ATK N9 Pro");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.vid, 0x373B);
    // A reading leaves the vendor and product pair claimed in ctx, and ClaimedPairIsNotOpened
    // shows a claimed pair is then skipped.
    EXPECT_TRUE(ctx.isClaimed(0x373B, 0x11CB));
    // Vector equality checks both count and order: the link query goes first, then the battery
    // query.
    EXPECT_EQ(rx.port.written, (std::vector<Bytes>{request(0x04), request(0x03)}));

    // 9600 8N1, binary, no flow control, DTR and RTS on; the rest as the port had it.
    const DCB& dcb = rx.port.dcb;
    // The port state is set once per exchange, with the fields below checked against that single
    // call.
    EXPECT_EQ(rx.port.setStateCalls, 1);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_EQ(dcb.fDtrControl, unsigned{DTR_CONTROL_ENABLE});
    EXPECT_EQ(dcb.fRtsControl, unsigned{RTS_CONTROL_ENABLE});
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    EXPECT_TRUE(dcb.fErrorChar);
    EXPECT_EQ(dcb.ErrorChar, '?');
    const COMMTIMEOUTS& t = rx.port.timeouts;
    // With Win32 time-outs, a 50 ms gap between bytes ends a read, and each read or write is
    // capped at a flat 300 ms; these caps bound the deadline test further down.
    EXPECT_EQ(t.ReadIntervalTimeout, 50u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 300u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 300u);
    // One purge clears both directions before the first write, which is why bytes queued before
    // the scan never reach the frame parser.
    EXPECT_EQ(rx.port.purges, (std::vector<DWORD>{PURGE_TXCLEAR | PURGE_RXCLEAR}));
    // Zero open handles means the port was closed after the exchange.
    EXPECT_EQ(rx.port.openHandles(), 0);
}

TEST_F(AtkSerialDesk, BatteryByteIsLevelInBitsZeroToSixAndChargingInBitSeven) {
    struct Case {
        uint8_t battery;
        int percent;
        bool charging;
    } cases[] = {{0xE4, 100, true}, {0x7F, 100, false}, {0x32, 50, false}, {0x80, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "battery byte " << int{c.battery});
        // A fresh bus and context per case keep claims and port state from leaking between cases;
        // the serial scan finds the port without local.interfaces being filled.
        SimBus desk;
        SimAtkSerialReceiver rx(desk, 0x1204, L"COM5");
        rx.battery = c.battery;
        ScanContext local;
        local.scanAtkSerialMice();
        ASSERT_EQ(local.readings.size(), 1u);
        EXPECT_EQ(local.readings[0].percent, c.percent);
        EXPECT_EQ(local.readings[0].charging, c.charging);
    }
}

// When the link query says the mouse is off, the receiver is still listed and claimed, with
// percent -1, and the battery query is never written.
TEST_F(AtkSerialDesk, ReceiverWhoseMouseIsOffIsListedNotConnectedWithoutAskingTheBattery) {
    SimAtkSerialReceiver rx(bus, 0x11CB, L"COM4");
    rx.linked = false;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"atk-serial:11CB");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_EQ(rx.port.written, (std::vector<Bytes>{request(0x04)}));
    EXPECT_TRUE(ctx.isClaimed(0x373B, 0x11CB));
}

// A stray frame comes before the answer, and the answer is split after 40 bytes; if the 10 junk
// bytes survived the purge, every later frame would sit 10 bytes off its 64-byte boundary.
TEST_F(AtkSerialDesk, StrayAndSplitFramesAreCutFromTheStreamInSixtyFourByteSteps) {
    SimAtkSerialReceiver rx(bus, 0x11CB, L"COM4");
    rx.strayFrameFirst = true;
    rx.splitAt = 40;
    rx.battery = 0x32;
    // Bytes from before the purge are not part of the stream.
    rx.port.send(Bytes(10, 0xAA));
    scan();
    const DeviceReading& r = only();
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.percent, 50);
    // Exactly two writes, so neither the stray frame nor the split makes the scan ask again.
    EXPECT_EQ(rx.port.written.size(), 2u);
}

// In the first case nothing is answered, so there is no reading and the pair stays free. In the
// second, the link query is answered but the battery query is not, giving a connected reading with
// percent -1.
TEST_F(AtkSerialDesk, AnExchangeThatGetsNoAnswerEndsAtItsDeadline) {
    struct Case {
        const char* what;
        bool silent, linkAnswered;
        size_t readings;
        int percent;
    } cases[] = {
        {"nothing answers: no reading, pair left", true, false, 0, -1},
        {"the battery is not answered: connected without a level", false, true, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        SimAtkSerialReceiver rx(desk, 0x11CA, L"COM9");
        rx.silent = c.silent;
        // answersBattery is the inverse of linkAnswered; in the silent case its value has no
        // effect.
        rx.answersBattery = !c.linkAnswered;
        ScanContext local;
        const uint64_t t0 = desk.now();
        local.scanAtkSerialMice();
        EXPECT_EQ(local.readings.size(), c.readings);
        EXPECT_EQ(local.isClaimed(0x373B, 0x11CA), c.readings == 1);
        if (c.readings == 1) {
            // PID 0x11CA is reported as a cable, unlike 0x11CB's receiver.
            EXPECT_EQ(local.readings[0].connection, L"USB cable");
            EXPECT_TRUE(local.readings[0].connected);
            EXPECT_EQ(local.readings[0].percent, c.percent);
        }
        // 800 ms, and the last read's time-out begun before the deadline.
        EXPECT_GE(desk.now() - t0, 800u);
        // Upper bound: an 800 ms deadline plus one last read begun just before it, of up to 300 ms
        // and a little slack; answering the link adds up to 20 ms more.
        EXPECT_LE(desk.now() - t0, 800u + 310u + (c.linkAnswered ? 20u : 0u));
        EXPECT_EQ(rx.port.openHandles(), 0);
    }
}

// The first block shows a case-insensitive match on the instance id and one open of the named
// port. Each case in the second rejects the port before it is opened.
TEST_F(AtkSerialDesk, DiscoveryByInstanceIdAndPortName) {
    // Lower case in the instance id matches; the name is opened as \\.\COM7.
    {
        SimBus desk;
        SimAtkSerialReceiver rx(desk, 0x1203, L"COM7", L"7&abc");
        rx.port.node->instanceId = L"usb\\vid_373b&pid_1203\\7&abc";
        ScanContext local;
        local.scanAtkSerialMice();
        ASSERT_EQ(local.readings.size(), 1u);
        EXPECT_EQ(local.readings[0].name, L"ATK N9 Ultra");
        EXPECT_EQ(local.readings[0].connection, L"USB cable");
        EXPECT_EQ(local.readings[0].key, L"atk-serial:1203");
        EXPECT_EQ(rx.port.opens, 1);
    }
    struct Case {
        const char* what;
        std::wstring instanceId;
        std::wstring portName;
        DWORD type;
    } unusable[] = {
        {"PortName not REG_SZ", L"USB\\VID_373B&PID_1203\\7&ABC", L"COM7", REG_EXPAND_SZ},
        {"PortName of 70 bytes", L"USB\\VID_373B&PID_1203\\7&ABC", std::wstring(34, L'C'), REG_SZ},
        {"PortName with a path", L"USB\\VID_373B&PID_1203\\7&ABC", L"..\\COM7", REG_SZ},
        {"another vendor", L"USB\\VID_373C&PID_1203\\7&ABC", L"COM7", REG_SZ},
        {"a PID not in the table", L"USB\\VID_373B&PID_1216\\7&ABC", L"COM7", REG_SZ},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        SimAtkSerialReceiver rx(desk, 0x1203, L"COM7");
        rx.port.node->instanceId = c.instanceId;
        rx.port.setPortNameValue(c.portName, c.type);
        ScanContext local;
        local.scanAtkSerialMice();
        EXPECT_TRUE(local.readings.empty());
        // Zero opens shows every rejection happens on the registry values and ids, before any port
        // is touched.
        EXPECT_EQ(rx.port.opens, 0);
    }
}

// The id names two vendor and product pairs; the later one, 1203, gives the key, not the
// receiver's own 11CB.
TEST_F(AtkSerialDesk, InstanceIdNamingSeveralRowsTakesTheLastMatch) {
    // Both the N9 Pro receiver's and the N9 Ultra cable's ids in one instance id.
    SimAtkSerialReceiver rx(bus, 0x11CB, L"COM3");
    rx.port.node->instanceId = L"USB\\VID_373B&PID_11CB&VID_373B&PID_1203\\1";
    scan();
    EXPECT_EQ(only().key, L"atk-serial:1203");
}

// The second port of the same PID is never opened, so the reading has the first port's 40, not 90.
TEST_F(AtkSerialDesk, TwoPortsOfOnePidGiveOneReading) {
    SimAtkSerialReceiver first(bus, 0x11CB, L"COM3", L"7&1");
    SimAtkSerialReceiver second(bus, 0x11CB, L"COM8", L"7&2");
    first.battery = 40;
    second.battery = 90;
    scan();
    EXPECT_EQ(only().percent, 40);
    EXPECT_EQ(second.port.opens, 0);
}

// Each fault leaves no reading and no claim, and the handle count returns to zero; only a failed
// open counts zero opens. A write limit of 63 makes the 64-length request short, which counts as a
// failure.
TEST_F(AtkSerialDesk, PortsThatCannotBeUsedAreClosedAndLeaveThePairUnclaimed) {
    struct Case {
        const char* what;
        void (*breakIt)(SimSerialPort&);
        int opens;
    } cases[] = {
        {"open fails", [](SimSerialPort& p) { p.openFails = true; }, 0},
        {"SetCommState fails", [](SimSerialPort& p) { p.setStateFails = true; }, 1},
        {"SetCommTimeouts fails", [](SimSerialPort& p) { p.setTimeoutsFails = true; }, 1},
        {"short write", [](SimSerialPort& p) { p.writeLimit = 63; }, 1},
        {"read error", [](SimSerialPort& p) { p.readFails = true; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        SimAtkSerialReceiver rx(desk, 0x1204, L"COM5");
        c.breakIt(rx.port);
        ScanContext local;
        local.scanAtkSerialMice();
        EXPECT_TRUE(local.readings.empty());
        EXPECT_FALSE(local.isClaimed(0x373B, 0x1204));
        EXPECT_EQ(rx.port.opens, c.opens);
        EXPECT_EQ(rx.port.openHandles(), 0);
    }
}

// Claiming the pair before the scan means the port is not even opened.
TEST_F(AtkSerialDesk, ClaimedPairIsNotOpened) {
    SimAtkSerialReceiver rx(bus, 0x11CB, L"COM4");
    ctx.claim(0x373B, 0x11CB);
    ctx.interfaces = enumerateHidInterfaces();
    ctx.scanAtkSerialMice();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(rx.port.opens, 0);
}

// The virtual devices include no serial port, so the bus's open count stays unchanged across the
// scan.
TEST_F(AtkSerialDesk, BusWithoutSerialPortsFindsNothing) {
    bus.addWineVirtualDevices();
    ctx.interfaces = enumerateHidInterfaces();
    const int opens = bus.stats.opens;
    ctx.scanAtkSerialMice();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(bus.stats.opens, opens);
}

}  // namespace

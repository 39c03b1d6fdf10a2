/*
 * Four simulated receivers, each adding one collection to the bus. Each reads the shared
 * SimMchoseMouse fields at the moment a request arrives, so a test may change the mouse between
 * requests. The status receiver answers a get of feature 0x12 only after a set that asked for it.
 * The other three answer a matching write by queueing one input report.
 */
#include "tests/sim/mchose_responder.h"

#include "tests/sim/bytes.h"

#include <memory>

SimMchoseStatusReceiver::SimMchoseStatusReceiver(SimBus& bus, uint16_t vid, uint16_t pid, int instance)
    : vendorWord(vid), collection(bus.add(simHidPath(vid, pid, 1, 0, instance), vid, pid, 0xFF01, 0x0001, 0, 0, 65)) {
    collection.product = L"2.4G Wireless Receiver";
    // The flag is shared by both callbacks. Every set feature overwrites it, so any other set
    // between the ask and the get makes the get fail. Repeated gets after one ask are all
    // answered.
    auto asked = std::make_shared<bool>(false);
    collection.onSetFeature = [asked](const Bytes& r) {
        *asked = r.size() > 1 && r[0] == 0x12 && r[1] == 0xF9;
        return true;
    };
    collection.onGetFeature = [this, asked](uint8_t id, Bytes& r) {
        if (id != 0x12 || !*asked) return false;
        Bytes d(11, 0);
        if (mouse.online) {
            d[0] = static_cast<uint8_t>(vendorWord), d[1] = static_cast<uint8_t>(vendorWord >> 8);
            d[8] = mouse.wireless ? 1 : 0;
            d[9] = mouse.level;
            d[10] = mouse.charging ? 1 : 0;
        }
        r[0] = 0x12, r[1] = 0xF9;
        // The payload goes out bit-inverted from byte 2 on, so a level of 80 (0x50) in d[9] reads
        // 0xAF in byte 11.
        for (size_t i = 0; i < 11; ++i) r[i + 2] = static_cast<uint8_t>(~d[i]);
        return true;
    };
}

SimMchoseG3v2::SimMchoseG3v2(SimBus& bus, uint16_t pid, int instance)
    : collection(bus.add(simHidPath(0x3837, pid, 1, 0, instance), 0x3837, pid, 0xFF01, 0x0010, 65, 65, 0)) {
    collection.product = L"MCHOSE G3 V2";
    collection.onWrite = [this](const Bytes& w) {
        if (w.size() < 6 || w[1] != 0x55 || w[2] != 0x30 || w[3] != 0xA5) return;
        if (!mouse.online) return;
        Bytes r(65, 0);  // no report id: the 0 id byte first
        r[1] = 0xAA, r[2] = 0x30;
        r[9] = mouse.level;
        r[10] = mouse.charging ? 1 : 0;
        collection.queueInput(r, kSimMchoseReplyMs);
    };
}

SimMchose4d::SimMchose4d(SimBus& bus, uint16_t pid, uint16_t usagePage, int instance, int collectionNumber)
    : collection(bus.add(simHidPath(0x3837, pid, 2, collectionNumber, instance), 0x3837, pid, usagePage, 0x0001, 64,
                         64, 0)) {
    collection.onWrite = [this](const Bytes& w) {
        if (w.size() < 9 || w[0] != 0x4D || w[5] != 0x09) return;
        // The first silentRequests matching writes are swallowed one by one. After that every
        // matching write is answered.
        if (silentRequests > 0) {
            --silentRequests;
            return;
        }
        Bytes r(64, 0);
        r[0] = 0x4D, r[1] = 0x01, r[2] = 0x01, r[3] = payloadLength, r[5] = 0x09;
        r[8] = 0x37, r[9] = 0x38;
        r[18] = mouse.online ? 1 : 0;
        r[19] = mouse.charging ? 1 : 0;
        r[20] = mouse.level;
        const size_t n = payloadLength;
        // The check byte follows the payload at byte n + 8, which is 22 for the default 14.
        // corruptCheck XORs it with 0x5A, so the reader sees a check that does not match.
        r[n + 8] = static_cast<uint8_t>(xorOf(r, 2, n + 8) ^ (corruptCheck ? 0x5A : 0));
        collection.queueInput(r, replyDelayMs);
    };
}

SimMchoseV9Pro2::SimMchoseV9Pro2(SimBus& bus, int instance)
    : collection(bus.add(simHidPath(0x3837, 0x6011, 3, 0, instance), 0x3837, 0x6011, 0xFF07, 0x0222, 64, 64, 0)) {
    collection.product = L"";
    collection.onWrite = [this](const Bytes& w) {
        if (w.size() < 8 || w[0] != 0x55 || w[1] != 0xAA || w[6] != 0x01 || w[7] != 0x0B) return;
        Bytes r(64, 0);
        r[0] = 0x55, r[1] = 0xAA, r[2] = 0x01, r[3] = 0x01, r[4] = 0x03, r[6] = 0x01, r[7] = 0x0B;
        r[8] = mouse.online ? 1 : 0;
        // Level and charging share byte 9, with charging in bit 7, so level 80 while charging
        // reads 0xD0.
        r[9] = static_cast<uint8_t>(mouse.level | (mouse.charging ? 0x80 : 0));
        r[10] = xorOf(r, 3, 10);
        collection.queueInput(r, kSimMchoseReplyMs);
    };
}

// Ajazz mice, three chips with three protocols:
// - receivers of 249A and cables of 248A answer output report 00 10 with a
//   32-byte status that carries a model text and a byte sum;
// - mice on 3151 answer feature request F7 in feature report 5;
// - the 2255 mouse on A8A5 (receiver) and A8A4 (cable) answers 55 30 A5 output
//   reports with AA 30 input reports, some firmware only the longer form.
// The first two take any product id their vendor ids leave unclaimed.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/ajazz_reply.h"
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"

namespace {

// Builds the fields every Ajazz reading shares: the key is the prefix followed by the vendor and
// product ids in formatHex4 form, joined by a colon, and the connection text follows the cable
// flag.
DeviceReading ajazzReading(const wchar_t* prefix, uint16_t vid, uint16_t pid, std::wstring name, bool cable) {
    DeviceReading r;
    r.key = prefix + formatHex4(vid) + L":" + formatHex4(pid);
    r.name = std::move(name);
    r.kind = DeviceKind::Mouse;
    r.connection = cable ? L"USB cable" : L"2.4 GHz receiver";
    r.graceSeconds = 0;
    r.vid = vid;
    return r;
}

// --- 00 10 status, 249A receivers and 248A cables -----------------------------------

constexpr uint16_t kStatusReceivers = 0x249A;
constexpr uint16_t kStatusCables = 0x248A;
constexpr CollectionSelector kStatusSelector{.interfaceNumber = 2, .inputLength = exactly(33), .outputLength = exactly(33)};
constexpr uint32_t kStatusReplyMs = 1500;
constexpr size_t kStatusLength = 32;

// Accepts a status reply of at least 32 bytes that starts 10 00 and whose byte 31 equals the low
// byte of sumBytes over 4..31. The size check is what makes the later reads of bytes 12 to 14
// valid.
bool isAjazzStatus(const Bytes& r) {
    return r.size() >= kStatusLength && r[0] == 0x10 && r[1] == 0x00 && (sumBytes(r, 4, 31) & 0xFF) == r[31];
}

// "Ajazz AJ139" from model text "M139"; any other text names no model.
std::wstring ajazzStatusName(const Bytes& r) {
    std::wstring text;
    // Copies at most the four bytes 4..7 and stops at the first one outside printable ASCII. For
    // example, "M13" followed by a zero byte gives three characters and falls back to "Ajazz
    // mouse".
    for (size_t i = 4; i < 8 && r[i] >= 0x20 && r[i] <= 0x7E; ++i) text += static_cast<wchar_t>(r[i]);
    return text.size() == 4 && text[0] == L'M' ? L"Ajazz AJ" + text.substr(1) : L"Ajazz mouse";
}

// --- F7 / feature report 5, 3151 ---------------------------------------------------

constexpr uint16_t kAjVendor = 0x3151;
constexpr CollectionSelector kAjSelector{0xFFFF, 0x0002, kAnyField, 0, 0, 65};
constexpr uint32_t kAjAnswerMs = 30;

// Byte 3 is the level and must be 100 or less; the size check guarantees that byte exists.
bool isAjReply(const Bytes& r) { return r.size() > 3 && r[0] == 0x05 && r[1] == 0 && r[2] == 0 && r[3] <= 100; }

// --- 55 30 A5, 2255 ----------------------------------------------------------------

constexpr uint16_t k139Pid = 0x2255;
constexpr uint16_t k139Receiver = 0xA8A5;
constexpr uint16_t k139Cable = 0xA8A4;
constexpr CollectionSelector k139Selector{0xFF01, 0x0010, kAnyField, 65, 65, 0};
const Bytes k139FirstForm{0x00, 0x55, 0x30, 0xA5, 0x2E, 0x2E};
const Bytes k139SecondForm{0x00, 0x55, 0x30, 0xA5, 0x0B, 0x2E, 0x01, 0x01};
constexpr uint32_t k139FirstReplyMs = 700;
constexpr uint32_t k139SecondReplyMs = 800;

// The wait starts only if the write succeeds. ajazzWaitReply accepts reports of at least 10 bytes,
// so bytes 8 and 9 can be read afterwards.
bool ask139(HidDevice& device, const Bytes& form, uint32_t timeoutMs, Bytes& reply) {
    return device.writeOutput(form, kRequestWriteTimeoutMs) && ajazzWaitReply(device, reply, timeoutMs);
}

}  // namespace

void ScanContext::scanAjazzMice() {
    for (const uint16_t vid : {kStatusReceivers, kStatusCables}) {
        const bool cable = vid == kStatusCables;
        // The product id is the high 16 bits of each packed value.
        for (const uint32_t packed : unclaimedProducts(vid)) {
            const auto pid = static_cast<uint16_t>(packed >> 16);
            for (const HidInterfaceInfo* info : findCollections(interfaces, vid, pid, kStatusSelector)) {
                HidDevice device;
                Bytes reply;
                // A level above 100 in byte 13 rejects this collection, and the next collection is
                // tried.
                if (!device.openReadWrite(*info) ||
                    !requestReply(device, {0x00, 0x10}, isAjazzStatus, reply, kStatusReplyMs) || reply[13] > 100)
                    continue;
                DeviceReading r = ajazzReading(L"ajazz:", vid, pid, ajazzStatusName(reply), cable);
                // A cable always counts as connected. A receiver counts as connected only when
                // byte 14 is non-zero, and otherwise reports level -1.
                r.connected = cable || reply[14] != 0;
                r.percent = r.connected ? reply[13] : -1;
                r.charging = reply[12] != 0;
                addReading(r, vid, pid);
                // The first collection that answers ends the search for this product.
                break;
            }
        }
    }
}

void ScanContext::scanAjazzAjMice() {
    for (const uint32_t packed : unclaimedProducts(kAjVendor)) {
        const auto pid = static_cast<uint16_t>(packed >> 16);
        for (const HidInterfaceInfo* info : findCollections(interfaces, kAjVendor, pid, kAjSelector)) {
            HidDevice device;
            // Opens without access and sends F7 as a feature report, then waits 30 ms before
            // fetching feature report 5.
            if (!device.openNoAccess(*info) || !device.setFeature({0x00, 0xF7})) continue;
            win32().Sleep(kAjAnswerMs);
            Bytes reply;
            if (!device.getFeature(0x05, reply) || !isAjReply(reply)) continue;
            DeviceReading r = ajazzReading(L"ajazzaj:", kAjVendor, pid,
                                           cleanDisplayName(readHidProductString(*info), L"AJAZZ mouse"), false);
            // A level of 0 is read as not connected.
            r.connected = reply[3] != 0;
            r.percent = r.connected ? reply[3] : -1;
            addReading(r, kAjVendor, pid);
            break;
        }
    }
}

void ScanContext::scanAjazz139Mice() {
    for (const uint16_t vid : {k139Receiver, k139Cable}) {
        // A claimed vendor and product pair is skipped before any collection is opened.
        if (isClaimed(vid, k139Pid)) continue;
        const bool cable = vid == k139Cable;
        for (const HidInterfaceInfo* info : findCollections(interfaces, vid, k139Pid, k139Selector)) {
            HidDevice device;
            if (!device.openReadWrite(*info)) continue;
            // Discards queued input so an earlier report is not taken as the answer.
            device.flush();
            Bytes reply;
            // The longer form is sent only when the short form's write fails or no AA 30 reply
            // arrives within 700 ms.
            if (!ask139(device, k139FirstForm, k139FirstReplyMs, reply) &&
                !ask139(device, k139SecondForm, k139SecondReplyMs, reply))
                continue;
            // Rejects a level above 100 in byte 8 before any reading is built.
            if (reply[8] > 100) continue;
            DeviceReading r = ajazzReading(L"ajazz139:", vid, k139Pid, L"AJAZZ wireless mouse", cable);
            r.connected = cable || reply[8] != 0;
            r.percent = r.connected ? reply[8] : -1;
            r.charging = reply[9] != 0;
            addReading(r, vid, k139Pid);
            break;
        }
    }
}

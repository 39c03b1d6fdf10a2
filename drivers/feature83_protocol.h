#pragma once
// The 65-byte feature exchange with command byte 0x83 through which mice of
// several makers (Glorious, Hitscan, G-Wolves, WLMouse, Arbiter Studio, LAMZU)
// report their battery. The request is the same for all; their firmwares
// differ in how soon the reply is ready, how often it must be asked for and
// where its fields sit (some drop the report id, so everything moves one byte
// earlier). Each driver's differences are one Feature83Variant; the exchange
// itself is written once, here.
#include "devices/hid_device.h"

#include <cstdint>
#include <optional>

inline constexpr size_t kFeature83ReportLength = 65;
inline constexpr uint8_t kFeature83Command = 0x83;

// Status byte values.
inline constexpr uint8_t kFeature83Asleep = 0xA0;  // asleep, or out of the receiver's reach
inline constexpr uint8_t kFeature83Level = 0xA1;   // the level is valid
inline constexpr uint8_t kFeature83LevelAlt = 0xA2;  // also valid, on some firmwares

// The request: report id 0, bytes 3 and 4 = 0x02, byte 6 = 0x83, zeros else.
Bytes feature83Request();

// The fields of a reply, wherever its layout put them.
struct Feature83Reply {
    uint8_t status = 0;
    uint8_t charging = 0;  // 1 while charging
    uint8_t level = 0;     // 0..100 when valid
};

// Normal layout (report id kept in byte 0): status 1, echo 0x02 in 3 and 4,
// 0x83 in 6, charging 7, level 8. Shifted layout: one byte earlier, and only
// the first 0x02 is checked (the second lands where firmwares differ).
// Fields only; neither checks the echo. A reply too short for the layout
// gives all zeros.
Feature83Reply readFeature83Normal(const Bytes& reply);
Feature83Reply readFeature83Shifted(const Bytes& reply);

// What one read's reply means to a driver.
enum class Feature83Verdict {
    Accept,    // out holds the reply
    Unusable,  // read again, or send again once this send's reads are spent
    End,       // give up this collection at once
};

struct Feature83Variant {
    uint32_t firstWaitMs;    // sleep after a send, before its first read
    uint32_t furtherWaitMs;  // sleep before each further read of the same send
    uint32_t resendWaitMs;   // sleep before a further send
    int readsPerSend;
    int sends;
    // Judges one reply; lastSend tells whether another send may follow.
    Feature83Verdict (*judge)(const Bytes& reply, bool lastSend, Feature83Reply& out);
};

// The vendor-table driver: one read settleMs after the send; a reply with
// status 0xA0 on the first send is asked once more, 400 ms later.
Feature83Variant feature83TableVariant(uint32_t settleMs);
extern const Feature83Variant kFeature83Arbiter;  // 2 sends of up to 3 reads, both layouts
extern const Feature83Variant kFeature83Wlmouse;  // 2 sends of up to 6 reads, normal layout
extern const Feature83Variant kFeature83Lamzu;    // 1 send, 1 read, status 0xA1 only, both layouts

// The judges, apart so that each can be tried on bytes alone.
Feature83Verdict judgeFeature83Table(const Bytes& reply, bool lastSend, Feature83Reply& out);
Feature83Verdict judgeFeature83Arbiter(const Bytes& reply, bool lastSend, Feature83Reply& out);
Feature83Verdict judgeFeature83Wlmouse(const Bytes& reply, bool lastSend, Feature83Reply& out);
Feature83Verdict judgeFeature83Lamzu(const Bytes& reply, bool lastSend, Feature83Reply& out);

// Sends the request on a collection opened with openNoAccess and reads the
// reply as the variant says. Nothing when a send or read fails, a judge ends
// the attempt, or every read was unusable.
std::optional<Feature83Reply> feature83Exchange(HidDevice& device, const Feature83Variant& variant);

/*
 * Builds the one 0x83 request and runs the send-and-read loop that every driver shares. A
 * Feature83Variant sets each driver's timing and counts and chooses its judge. feature83Exchange
 * sends the request, sleeps, reads, and passes each reply to that judge. The verdict accepts the
 * reply, asks for another read or send, or ends the attempt. Most judges check the echo bytes
 * before reading fields with readFeature83Normal or readFeature83Shifted.
 */
#include "drivers/feature83_protocol.h"

namespace {

// Used only as the table variant's wait before its second send, which follows only a first reply
// of 0xA0.
constexpr uint32_t kTableAsleepRetryMs = 400;

bool hasLevelStatus(uint8_t status) { return status == kFeature83Level || status == kFeature83LevelAlt; }

// Bytes 4 and 6 of the normal layout echo the request.
bool normalEcho(const Bytes& r) { return r.size() >= 9 && r[4] == 0x02 && r[6] == kFeature83Command; }
// Bytes 3 and 5 of the shifted layout.
bool shiftedEcho(const Bytes& r) { return r.size() >= 8 && r[3] == 0x02 && r[5] == kFeature83Command; }

}  // namespace

Bytes feature83Request() {
    Bytes request(kFeature83ReportLength, 0);
    request[3] = 0x02;
    request[4] = 0x02;
    request[6] = kFeature83Command;
    return request;
}

Feature83Reply readFeature83Normal(const Bytes& r) {
    if (r.size() < 9) return {};
    return {r[1], r[7], r[8]};
}

Feature83Reply readFeature83Shifted(const Bytes& r) {
    if (r.size() < 8) return {};
    return {r[0], r[6], r[7]};
}

Feature83Verdict judgeFeature83Table(const Bytes& r, bool lastSend, Feature83Reply& out) {
    // Any reply that is not normal layout, or that lacks the 0x83 echo or a status of 0xA0..0xAF,
    // ends the attempt at once instead of asking again.
    if (r.size() < 9 || r[6] != kFeature83Command || (r[1] & 0xF0) != 0xA0) return Feature83Verdict::End;
    // A receiver answers 0xA0 while its mouse wakes up; a second asking tells
    // a sleeping mouse from one that was only slow.
    if (r[1] == kFeature83Asleep && !lastSend) return Feature83Verdict::Unusable;
    // On the last send 0xA0 passes too, and so does any status from 0xA1 to 0xAF; the level is not
    // range-checked here.
    out = readFeature83Normal(r);
    return Feature83Verdict::Accept;
}

Feature83Verdict judgeFeature83Arbiter(const Bytes& r, bool, Feature83Reply& out) {
    Feature83Reply fields;
    if (normalEcho(r)) fields = readFeature83Normal(r);
    else if (shiftedEcho(r)) fields = readFeature83Shifted(r);
    else return Feature83Verdict::Unusable;
    if (fields.status != kFeature83Asleep && !(hasLevelStatus(fields.status) && fields.level <= 100))
        return Feature83Verdict::Unusable;
    out = fields;
    return Feature83Verdict::Accept;
}

Feature83Verdict judgeFeature83Wlmouse(const Bytes& r, bool, Feature83Reply& out) {
    // A short reply ends the attempt here, whereas the Arbiter judge treats it as unusable and
    // reads again.
    if (r.size() <= 8) return Feature83Verdict::End;
    if (r[3] != 0x02 || !normalEcho(r)) return Feature83Verdict::Unusable;
    const Feature83Reply fields = readFeature83Normal(r);
    // A level above 100 under a level status ends the attempt rather than asking again.
    if (hasLevelStatus(fields.status) && fields.level > 100) return Feature83Verdict::End;
    if (fields.status != kFeature83Asleep && !hasLevelStatus(fields.status)) return Feature83Verdict::Unusable;
    out = fields;
    return Feature83Verdict::Accept;
}

Feature83Verdict judgeFeature83Lamzu(const Bytes& r, bool, Feature83Reply& out) {
    if (r.size() < 10) return Feature83Verdict::Unusable;
    // The normal layout is tried first, so a reply that passes in both layouts takes its fields
    // from the normal positions.
    for (const bool shifted : {false, true}) {
        const bool echo = shifted ? shiftedEcho(r) : normalEcho(r);
        const Feature83Reply fields = shifted ? readFeature83Shifted(r) : readFeature83Normal(r);
        if (echo && fields.status == kFeature83Level && fields.level <= 100) {
            out = fields;
            return Feature83Verdict::Accept;
        }
    }
    return Feature83Verdict::Unusable;
}

Feature83Variant feature83TableVariant(uint32_t settleMs) {
    return {settleMs, settleMs, kTableAsleepRetryMs, 1, 2, judgeFeature83Table};
}

const Feature83Variant kFeature83Arbiter = {100, 60, 0, 3, 2, judgeFeature83Arbiter};
const Feature83Variant kFeature83Wlmouse = {60, 60, 0, 6, 2, judgeFeature83Wlmouse};
const Feature83Variant kFeature83Lamzu = {100, 100, 0, 1, 1, judgeFeature83Lamzu};

std::optional<Feature83Reply> feature83Exchange(HidDevice& device, const Feature83Variant& variant) {
    const Bytes request = feature83Request();
    // Example with kFeature83Wlmouse: 2 sends of 6 reads, each read 60 ms after the previous step,
    // so at most 12 reads and 720 ms of sleep before nothing is returned.
    for (int send = 0; send < variant.sends; ++send) {
        if (send > 0 && variant.resendWaitMs > 0) win32().Sleep(variant.resendWaitMs);
        // A failed send or read returns nothing at once; no further send is tried.
        if (!device.setFeature(request)) return std::nullopt;
        for (int read = 0; read < variant.readsPerSend; ++read) {
            win32().Sleep(read == 0 ? variant.firstWaitMs : variant.furtherWaitMs);
            Bytes reply;
            if (!device.getFeature(0, reply)) return std::nullopt;
            Feature83Reply fields;
            // lastSend is true only on the final send; for the table variant (2 sends) that is the
            // second, where 0xA0 is finally accepted.
            switch (variant.judge(reply, send + 1 == variant.sends, fields)) {
            case Feature83Verdict::Accept: return fields;
            case Feature83Verdict::End: return std::nullopt;
            case Feature83Verdict::Unusable: break;
            }
        }
    }
    return std::nullopt;
}

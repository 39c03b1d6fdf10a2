/*
 * Builds the Feature51 request and recognises and decodes its answers; once a reply echoes the
 * report id and command, each field is read from a fixed offset.
 */
#include "drivers/feature51_protocol.h"

#include "drivers/toolkit.h"

Bytes feature51Request(uint8_t command, size_t length) {
    Bytes request(length < 2 ? 2 : length, 0);
    request[0] = kFeature51ReportId;
    request[1] = command;
    return request;
}

bool isFeature51Answer(const Bytes& reply, uint8_t command) {
    return reply.size() > 11 && reply[0] == kFeature51ReportId && reply[1] == command;
}

std::optional<Feature51Battery> decodeFeature51Battery(const Bytes& reply) {
    // isFeature51Answer already admits a 12-byte reply, so the second size check is what keeps
    // reply[12] in range.
    if (!isFeature51Answer(reply, kFeature51BatteryQuery) || reply.size() <= 12) return std::nullopt;
    Feature51Battery b;
    b.link = reply[2];
    b.vid = le16At(reply, 4);
    b.pid = le16At(reply, 6);
    b.status = reply[10];
    b.level = reply[11];
    b.charging = reply[12];
    return b;
}

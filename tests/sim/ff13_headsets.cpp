/*
 * Builds two 0xFF13 headsets on the simulated bus, each on one 62-byte vendor collection. The
 * Maxwell counts level requests written to it and serves answers when report 7 is fetched,
 * stepping through `fetches`. The AW920H composes an answer, or takes the scripted one, on each
 * set-output-report, queues it as input after answerMs and keeps it for later fetches of report 7.
 */
#include "tests/sim/ff13_headsets.h"

#include <algorithm>

namespace {

constexpr uint16_t kAudeze = 0x3329;
constexpr uint16_t kAlienware = 0x413C;
constexpr uint16_t kAw920h = 0xA515;
constexpr uint16_t kLength = 62;

bool startsWith(const Bytes& report, const Bytes& prefix) {
    return report.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), report.begin());
}

}  // namespace

SimAudezeMaxwell::SimAudezeMaxwell(SimBus& bus, uint16_t pid, const wchar_t* product)
    : collection(bus.add(simHidPath(kAudeze, pid, 3), kAudeze, pid, 0xFF13, 0x0001, kLength, kLength, 0)) {
    collection.product = product;
    collection.onWrite = [this](const Bytes& report) {
        // Only the full nine-byte level request counts; each one restarts the fetch sequence at
        // its first entry.
        if (startsWith(report, {0x06, 0x07, 0x80, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C})) {
            ++requests;
            fetched_ = 0;
        }
    };
    collection.onGetInputReport = [this](uint8_t id, Bytes& report) {
        if (id != 0x07) return false;
        // Before any request, or while asleep, the fetch succeeds and fills nothing.
        if (!awake || requests == 0) return true;  // an empty report 7
        const Bytes answer =
            fetches.empty() ? levelReport(static_cast<uint8_t>(level)) : fetches[std::min(fetched_, fetches.size() - 1)];
        ++fetched_;
        std::copy_n(answer.begin(), std::min(answer.size(), report.size()), report.begin());
        return true;
    };
}

Bytes SimAudezeMaxwell::levelReport(uint8_t level) { return Bytes{0x07, 0x00, 0x00, 0x00, 0xD6, 0x0C, 0x00, 0x00, level}; }

SimAlienwareAw920h::SimAlienwareAw920h(SimBus& bus)
    : collection(bus.add(simHidPath(kAlienware, kAw920h, 5), kAlienware, kAw920h, 0xFF13, 0x0001, kLength, kLength,
                         0)) {
    collection.product = L"Alienware AW920H Dongle";
    collection.onSetOutputReport = [this](const Bytes& report) {
        // Other output reports are accepted but ignored, and current_ keeps the previous answer.
        if (!startsWith(report, {0x06, 0xC0, 0x0A})) return true;
        ++requests;
        if (!answers) return true;
        if (scripted) {
            current_ = *scripted;
        } else {
            const auto lvl = static_cast<uint8_t>(level);
            // Normal answers carry the level in byte 6 and 0 in byte 8; with levelInByte11, byte 6
            // is 0x50, byte 8 is 1 and the level sits in byte 11.
            current_ = levelInByte11 ? answer(0x50, charging ? 1 : 0, 1, lvl) : answer(lvl, charging ? 1 : 0, 0, 0);
            // Applies only to composed answers, not to scripted ones.
            if (wrongCheck) ++current_[13];
        }
        collection.queueInput(current_, answerMs);
        return true;
    };
    collection.onGetInputReport = [this](uint8_t id, Bytes& report) {
        if (id != 0x07) return false;
        // Before the first answer current_ is empty, so nothing is copied and the read still
        // succeeds.
        std::copy_n(current_.begin(), std::min(current_.size(), report.size()), report.begin());
        return true;
    };
}

Bytes SimAlienwareAw920h::answer(uint8_t byte6, uint8_t byte7, uint8_t byte8, uint8_t byte11) {
    Bytes r = {0x07, 0xC0, 0x0A, 0x09, 0x00, 0x00, byte6, byte7, byte8, 0x00, 0x00, byte11, 0x00, 0x00};
    // r[13] starts at 0, so it ends as the XOR of bytes 3-12; level 80, not charging, gives 09 ^
    // 50 = 0x59.
    for (size_t i = 3; i <= 12; ++i) r[13] ^= r[i];
    return r;
}

/*
 * Shared helpers for vendor drivers: percent arithmetic, a name-based kind guess, byte checksums,
 * and collection matching against a CollectionSelector. The two exchange helpers differ in how
 * they wait. requestReply flushes, writes an output report, then listens for a matching input
 * report. pollFeatureReply sets a feature report, then reads one back after each listed wait until
 * the judge decides.
 */
#include "drivers/toolkit.h"

#include "devices/deadline.h"

#include <cassert>
#include <cstdio>
#include <cwctype>

// Eight characters hold the four digits and the terminator; for example, 0x3A gives "003A".
std::wstring formatHex4(uint16_t value) {
    wchar_t text[8];
    swprintf(text, 8, L"%04X", value);
    return text;
}

int32_t clampPercent(int32_t value) { return value < 0 ? 0 : value > 100 ? 100 : value; }

int32_t scaleToPercent(int32_t value, int32_t lo, int32_t hi) {
    // An empty or inverted range would divide by zero or flip the scale.
    if (lo >= hi) return clampPercent(value);
    // Clamped while still 64 bits wide: the scaled value may not fit 32.
    const int64_t scaled = (int64_t{value} - lo) * 100 / (int64_t{hi} - lo);
    // For example, value 3700, lo 3300 and hi 4200 give 400 * 100 / 900 = 44.
    return scaled < 0 ? 0 : scaled > 100 ? 100 : static_cast<int32_t>(scaled);
}

// For example, xs {4200, 3700, 3300}, ys {100, 50, 0} and x 3500: k 1 is skipped, k 2 interpolates
// 0 + 50 * 200 / 400 = 25.
int32_t interpolateCurve(int32_t x, const int32_t* xs, const int32_t* ys, int32_t count) {
    assert(count >= 1);
    // Any x at or above the highest breakpoint gets the first output.
    if (x >= xs[0]) return ys[0];
    for (int32_t k = 1; k < count; ++k) {
        if (xs[k] > x) continue;
        const int32_t hiX = xs[k - 1], loX = xs[k];
        const int32_t d = hiX == loX ? 1 : hiX - loX;
        return ys[k] + (ys[k - 1] - ys[k]) * (x - loX) / d;
    }
    // Below the lowest breakpoint, the last output is returned.
    return ys[count - 1];
}

bool lowerNameContains(const std::wstring& lowerName, const wchar_t* word) {
    return lowerName.find(word) != std::wstring::npos;
}

DeviceKind kindFromName(const std::wstring& name) {
    struct Group {
        DeviceKind kind;
        const wchar_t* words[12];
    };
    // Tested in this order by plain substring search; the first hit decides.
    // Words also match inside longer words ("gear" holds "ear").
    static constexpr Group groups[] = {
        {DeviceKind::Mouse, {L"mouse", L"mice", L"trackball"}},
        {DeviceKind::Keyboard, {L"keyboard", L"keys"}},
        {DeviceKind::Controller, {L"controller", L"gamepad", L"xbox", L"dualsense", L"dualshock", L"joy-con"}},
        {DeviceKind::Headset,
         {L"head", L"buds", L"pods", L"ear", L"wh-", L"wf-", L"audio", L"speaker", L"arctis", L"cloud", L"void",
          L"virtuoso"}},
    };
    std::wstring lower(name);
    // Lower-cased first, because every word in the groups is lower-case.
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    for (const auto& group : groups)
        for (const wchar_t* word : group.words)
            if (word && lowerNameContains(lower, word)) return group.kind;
    return DeviceKind::Other;
}

bool requestReply(HidDevice& device, const Bytes& request, const std::function<bool(const Bytes&)>& matches,
                  Bytes& reply, uint32_t timeoutMs) {
    // Input already queued would otherwise be taken as the answer.
    device.flush();
    if (!device.writeOutput(request, kRequestWriteTimeoutMs)) return false;
    return listenForInput(device, Deadline::after(timeoutMs), [&](const Bytes& report) {
        if (!matches(report)) return false;
        reply = report;
        return true;
    });
}

uint32_t sumBytes(const Bytes& bytes, size_t first, size_t last) {
    uint32_t sum = 0;
    for (size_t i = first; i < last && i < bytes.size(); ++i) sum += bytes[i];
    return sum;
}

uint8_t xorBytes(const Bytes& bytes, size_t first, size_t last) {
    uint8_t x = 0;
    for (size_t i = first; i < last && i < bytes.size(); ++i) x ^= bytes[i];
    return x;
}

PollResult pollFeatureReply(HidDevice& device, const Bytes& request, uint8_t replyId, std::span<const uint32_t> waitsMs,
                            const std::function<PollVerdict(const Bytes&)>& judge, Bytes& reply) {
    reply.clear();
    // On a failed send, reply stays empty and no read is made.
    if (!device.setFeature(request)) return PollResult::Failed;
    for (uint32_t wait : waitsMs) {
        win32().Sleep(wait);
        // A failed read is cleared, so judge sees an empty reply instead of stale bytes.
        if (!device.getFeature(replyId, reply)) reply.clear();
        switch (judge(reply)) {
        case PollVerdict::Take: return PollResult::Taken;
        case PollVerdict::Fail: return PollResult::Failed;
        case PollVerdict::Skip: break;
        }
    }
    return PollResult::Exhausted;
}

bool matchesCollection(const HidInterfaceInfo& info, const CollectionSelector& selector) {
    // kAnyField (-0x10000) lies outside every 16-bit usage page and usage, and differs from the
    // interface number -1.
    const auto field = [](int32_t wanted, int32_t actual) { return wanted == kAnyField || wanted == actual; };
    return field(selector.usagePage, info.caps.UsagePage) && field(selector.usage, info.caps.Usage) &&
           field(selector.interfaceNumber, info.interfaceNumber) &&
           selector.inputLength.accepts(info.caps.InputReportByteLength) &&
           selector.outputLength.accepts(info.caps.OutputReportByteLength) &&
           selector.featureLength.accepts(info.caps.FeatureReportByteLength);
}

std::vector<const HidInterfaceInfo*> findCollections(const std::vector<HidInterfaceInfo>& interfaces, uint16_t vid,
                                                     uint16_t pid, const CollectionSelector& selector) {
    std::vector<const HidInterfaceInfo*> found;
    for (const auto& info : interfaces)
        if (info.vid == vid && info.pid == pid && matchesCollection(info, selector)) found.push_back(&info);
    return found;
}

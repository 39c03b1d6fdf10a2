// hid.dll's parsed view of a simulated collection: its value capabilities,
// and usage values read from the bytes of a report.
#include "tests/sim/sim_internal.h"

namespace sim_internal {
namespace {

// Null means an unknown preparsed handle. Output and every other type get the shared empty list,
// which callers turn into usage-not-found.
const std::vector<SimValueCap>* valueCapsOf(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type) {
    auto it = bus().preparsed_.find(data);
    if (it == bus().preparsed_.end()) return nullptr;
    static const std::vector<SimValueCap> none;
    if (type == HidP_Feature) return &it->second->featureValueCaps;
    if (type == HidP_Input) return &it->second->inputValueCaps;
    return &none;
}

}  // namespace

// --- Value capabilities and usage values ----------------------------------------

NTSTATUS WINAPI simGetValueCaps(HIDP_REPORT_TYPE type, PHIDP_VALUE_CAPS caps, PUSHORT length,
                                PHIDP_PREPARSED_DATA data) {
    const auto* list = valueCapsOf(data, type);
    if (!list) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (list->empty()) {
        *length = 0;
        return HIDP_STATUS_USAGE_NOT_FOUND;
    }
    // Entries past the caller's room are skipped, yet length is set to the full count. With room 2
    // and 3 caps, 2 are filled, length becomes 3 and the result is BUFFER_TOO_SMALL.
    const size_t room = *length;
    for (size_t i = 0; i < list->size() && i < room; ++i) {
        const SimValueCap& v = (*list)[i];
        HIDP_VALUE_CAPS out{};
        out.UsagePage = v.usagePage;
        out.ReportID = v.reportId;
        out.LinkCollection = v.linkCollection;
        out.IsAbsolute = TRUE;
        out.BitSize = v.bitSize;
        out.ReportCount = 1;
        out.LogicalMin = v.logicalMin;
        out.LogicalMax = v.logicalMax;
        out.NotRange.Usage = v.usage;
        // DataIndex is the cap's position in its own list.
        out.NotRange.DataIndex = static_cast<USHORT>(i);
        caps[i] = out;
    }
    *length = static_cast<USHORT>(list->size());
    return list->size() > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

NTSTATUS WINAPI simGetUsageValue(HIDP_REPORT_TYPE type, USAGE page, USHORT link, USAGE usage, PULONG value,
                                 PHIDP_PREPARSED_DATA data, PCHAR report, ULONG length) {
    const auto* list = valueCapsOf(data, type);
    if (!list) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const SimCollection* c = bus().preparsed_.at(data);
    const size_t expected = type == HidP_Feature ? c->caps.FeatureReportByteLength : c->caps.InputReportByteLength;
    // The length must equal the collection's byte length for that report type exactly.
    if (length != expected) return HIDP_STATUS_INVALID_REPORT_LENGTH;
    for (const SimValueCap& v : *list) {
        // Link collection 0 searches the whole top-level collection.
        if (v.usagePage != page || v.usage != usage || (link != 0 && v.linkCollection != link)) continue;
        // The first matching cap decides. A report-id mismatch fails at once instead of trying
        // later caps.
        if (static_cast<UCHAR>(report[0]) != v.reportId) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
        uint64_t raw = 0;
        // Bits are gathered least significant first from byteOffset. A 12-bit value at offset 1
        // takes byte 1 as bits 0 to 7 and the low 4 bits of byte 2 as bits 8 to 11. Bytes past the
        // report read as zero.
        for (USHORT bit = 0; bit < v.bitSize; ++bit) {
            const size_t at = v.byteOffset + bit / 8;
            if (at < length && (static_cast<uint8_t>(report[at]) >> (bit % 8) & 1)) raw |= uint64_t{1} << bit;
        }
        *value = static_cast<ULONG>(raw);
        return HIDP_STATUS_SUCCESS;
    }
    return HIDP_STATUS_USAGE_NOT_FOUND;
}

}  // namespace sim_internal

void SimCollection::addValueCap(HIDP_REPORT_TYPE type, const SimValueCap& cap) {
    // Any type other than feature, output included, goes to the input list. Each count in caps
    // tracks its list's size, so simGetValueCaps and the summary agree.
    if (type == HidP_Feature) {
        featureValueCaps.push_back(cap);
        caps.NumberFeatureValueCaps = static_cast<USHORT>(featureValueCaps.size());
    } else {
        inputValueCaps.push_back(cap);
        caps.NumberInputValueCaps = static_cast<USHORT>(inputValueCaps.size());
    }
}

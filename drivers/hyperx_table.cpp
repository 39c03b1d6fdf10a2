// The HyperX model table and its runner. Each row's matcher picks the
// collection its query talks to; the queries (hyperx_queries.cpp) open it
// themselves. A pid ends with the first collection whose query reads it.
#include "devices/scan_context.h"
#include "drivers/hyperx.h"
#include "drivers/toolkit.h"

namespace {

// The two vendor ids the rows use.
constexpr uint16_t kHp = 0x03F0;
constexpr uint16_t kKingston = 0x0951;

}  // namespace

// --- Matchers --------------------------------------------------------------------

bool hyperXMatchIo62(const HidInterfaceInfo& info) {
    // Both report lengths must be exactly 62 bytes. hyperXMatchVendorIo62 instead accepts 62 or
    // more, but only on vendor usage pages.
    return info.caps.InputReportByteLength == 62 && info.caps.OutputReportByteLength == 62;
}

bool hyperXMatchVendorIo62(const HidInterfaceInfo& info) {
    return info.caps.UsagePage >= 0xFF00 && info.caps.InputReportByteLength > 61 &&
           info.caps.OutputReportByteLength > 61;
}

bool hyperXMatchIo64(const HidInterfaceInfo& info) {
    return info.caps.InputReportByteLength == 64 && info.caps.OutputReportByteLength == 64;
}

bool hyperXMatchPageFF90(const HidInterfaceInfo& info) {
    // This collection is picked only by its usage page and usage; report sizes are not checked.
    return info.caps.UsagePage == 0xFF90 && info.caps.Usage == 0x0303;
}

bool hyperXMatchOut62(const HidInterfaceInfo& info) {
    return info.caps.OutputReportByteLength == 62;
}

bool hyperXMatchVendorOut3(const HidInterfaceInfo& info) {
    // More than 2 bytes of output are needed to hold the three-byte Alpha and Cloud Flight
    // requests.
    return info.caps.UsagePage >= 0xFF00 && info.caps.OutputReportByteLength > 2;
}

bool hyperXMatchPageFF13(const HidInterfaceInfo& info) {
    return info.caps.UsagePage == 0xFF13 && info.caps.Usage == 0xFF00;
}

bool hyperXMatchVendorOut2In8(const HidInterfaceInfo& info) {
    // At least 2 output bytes fit the short request, and 8 input bytes cover the r[6] and r[7] the
    // Haste 2 query reads.
    return info.caps.UsagePage >= 0xFF00 && info.caps.OutputReportByteLength > 1 && info.caps.InputReportByteLength > 7;
}

bool hyperXMatchFeature32(const HidInterfaceInfo& info) {
    // The Stinger Core talks through feature reports, so only the feature length matters.
    return info.caps.UsagePage == 0xFF00 && info.caps.Usage == 0x0001 && info.caps.FeatureReportByteLength >= 32;
}

// --- Table -----------------------------------------------------------------------

std::vector<HyperXModelRow> initHyperXModelTable() {
    // Rows are scanned in this order, and each pid is tried in the order listed. No pid appears in
    // two rows. Rows that share a query differ in their matcher or their model name.
    return {
        {kHp, {0x05B7, 0x0C9D}, hyperXMatchIo62, queryHyperXCloudIII},             // Cloud III Wireless
        {kHp, {0x069F, 0x0995}, hyperXMatchVendorIo62, queryHyperXCloudIII},       // Cloud II Core Wireless
        {kHp, {0x06BE, 0x02CC}, hyperXMatchIo64, queryHyperXCloudIIIS},            // Cloud III S Wireless
        {kHp, {0x0696, 0x018B, 0x0D93}, hyperXMatchPageFF90, queryHyperXCloudII},  // Cloud II Wireless
        {kKingston, {0x1718}, hyperXMatchOut62, queryHyperXCloudII1718},           // Cloud II Wireless
        {kHp, {0x098D}, hyperXMatchVendorOut3, queryHyperXCloudAlpha},             // Cloud Alpha Wireless
        {kHp, {0x08BE}, hyperXMatchPageFF13, queryHyperXCloudAlpha2},              // Cloud Alpha 2 Wireless
        {kHp, {0x0AB5, 0x0D97, 0x0F98}, hyperXMatchVendorOut2In8, queryHyperXPulsefireHaste2},     // Pulsefire Haste 2
        {kKingston, {0x16C4, 0x1723, 0x1749}, hyperXMatchVendorOut3, queryHyperXCloudFlight},      // Cloud Flight
        {kHp, {0x0E90}, hyperXMatchVendorOut3, queryHyperXCloudFlight},                            // Cloud Flight
        {kHp, {0x0A93}, hyperXMatchFeature32, queryHyperXCloudStingerCore},                        // Cloud Stinger Core
        {kKingston, {0x170B, 0x1713, 0x173F}, hyperXMatchFeature32, queryHyperXCloudStingerCore},  // Stinger Core
    };
}

// A namespace-scope constant built during dynamic initialisation, before any scan runs.
const std::vector<HyperXModelRow> HyperXModelTable = initHyperXModelTable();

DeviceReading makeHyperXReading(uint16_t pid, const std::wstring& name) {
    DeviceReading reading;
    // The key holds only the pid, not the vendor id; HP and Kingston pids in the table do not
    // overlap.
    reading.key = L"hyperx:" + formatHex4(pid);
    reading.name = name;
    reading.kind = DeviceKind::Headset;
    reading.connection = L"2.4 GHz receiver";
    reading.graceSeconds = 0;
    return reading;
}

// --- Runner ----------------------------------------------------------------------

void ScanContext::scanHyperXTable() {
    // For each row and pid not already claimed, every collection with that vendor id, pid and a
    // matching matcher is queried in turn. A failed query moves on to the next collection.
    for (const HyperXModelRow& row : HyperXModelTable) {
        for (const uint16_t pid : row.pids) {
            if (isClaimed(row.vid, pid)) continue;
            for (const HidInterfaceInfo& info : interfaces) {
                // The matcher is checked first because the query opens the device.
                if (info.vid != row.vid || info.pid != pid || !row.matcher(info)) continue;
                DeviceReading reading;
                if (!row.query(info, reading)) continue;
                addReading(reading, row.vid, pid);
                // At most one reading per pid per scan: the remaining collections are skipped.
                break;
            }
        }
    }
}

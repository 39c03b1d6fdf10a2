// HeadsetControl's JSON output into entries, in the shapes its versions print:
// warnings before the JSON, battery objects of every status, devices without a
// battery, and output that is no JSON at all.
#include "drivers/headsetcontrol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the given device objects, already joined with commas, in a top-level object whose header
// fields come before the "devices" array, and ends it with a newline, so the parser has to find
// the array inside a full document.
std::string document(const std::string& devices) {
    return "{\"name\":\"HeadsetControl\",\"version\":\"3.0.0\",\"api_version\":\"1.1\",\"hidapi_version\":\"0.14.0\","
           "\"device_count\":1,\"devices\":[" +
           devices + "]}\n";
}

// Builds one device object with the ids as hex strings. The battery text is pasted in raw only
// when it is non-empty, so "" yields a device with no battery key and "5" yields one whose battery
// is a number instead of an object.
std::string device(const std::string& name, const std::string& vid, const std::string& pid, const std::string& battery) {
    return "{\"status\":\"success\",\"device\":\"" + name + "\",\"vendor\":\"Vendor\",\"product\":\"Product\","
           "\"id_vendor\":\"" + vid + "\",\"id_product\":\"" + pid + "\","
           "\"capabilities\":[\"CAP_BATTERY_STATUS\"],\"capabilities_str\":[\"battery\"]" +
           (battery.empty() ? "" : ",\"battery\":" + battery) + "}";
}

// The warning line comes before the JSON, so the parser has to start at the document rather than
// at the first byte. The key holds each id as four upper-case hex digits, so "0x1b1c" gives 1B1C,
// and the level 120 comes out as 100.
TEST(HeadsetControlOutput, AHeadsetAfterAWarningLine) {
    const auto entries = parseHeadsetControlOutput(
        "warning: hid open failed\n" +
        document(device("Corsair VOID Pro", "0x1b1c", "0x0a6b", "{\"status\":\"BATTERY_AVAILABLE\",\"level\":120}")));
    ASSERT_EQ(entries.size(), 1u);
    const HeadsetControlEntry& e = entries[0];
    EXPECT_EQ(e.vid, 0x1B1C);
    EXPECT_EQ(e.pid, 0x0A6B);
    EXPECT_EQ(e.reading.key, L"hsc:1B1C:0A6B");
    EXPECT_EQ(e.reading.name, L"Corsair VOID Pro");
    EXPECT_EQ(e.reading.kind, DeviceKind::Headset);
    EXPECT_EQ(e.reading.connection, L"HeadsetControl");
    EXPECT_EQ(e.reading.percent, 100);
    EXPECT_TRUE(e.reading.connected);
    EXPECT_FALSE(e.reading.charging);
    EXPECT_EQ(e.reading.vid, 0);  // filled in when the scan adds it
    EXPECT_EQ(e.reading.graceSeconds, 0);
}

// Each row pins one battery object to a reading. Only BATTERY_AVAILABLE and BATTERY_CHARGING count
// as connected; any other status, or none, gives not connected and -1 whatever the level. A
// missing, string or -1 level gives -1, and 37.9 is cut to 37. The out-of-range 1e999 and -1e999
// end up at 100 and -1, and extra battery fields change nothing.
TEST(HeadsetControlOutput, BatteryStatusAndLevelGiveTheReading) {
    struct Case {
        const char* battery;
        bool connected;
        bool charging;
        int32_t percent;
    } cases[] = {
        {R"({"status":"BATTERY_AVAILABLE","level":85})", true, false, 85},
        {R"({"status":"BATTERY_AVAILABLE","level":0})", true, false, 0},
        {R"({"status":"BATTERY_AVAILABLE","level":-1})", true, false, -1},
        {R"({"status":"BATTERY_AVAILABLE"})", true, false, -1},
        {R"({"status":"BATTERY_AVAILABLE","level":37.9})", true, false, 37},
        {R"({"status":"BATTERY_AVAILABLE","level":1e999})", true, false, 100},  // not 0 % through an overflow
        {R"({"status":"BATTERY_AVAILABLE","level":-1e999})", true, false, -1},
        {R"({"status":"BATTERY_AVAILABLE","level":"50"})", true, false, -1},
        {R"({"status":"BATTERY_AVAILABLE","level":50,"voltage_mv":3900,"time_to_empty_min":300})", true, false, 50},
        {R"({"status":"BATTERY_CHARGING"})", true, true, -1},
        {R"({"status":"BATTERY_CHARGING","level":-1})", true, true, -1},
        {R"({"status":"BATTERY_CHARGING","level":40})", true, true, 40},
        {R"({"status":"BATTERY_UNAVAILABLE","level":50})", false, false, -1},
        {R"({"status":"BATTERY_UNAVAILABLE","level":-1})", false, false, -1},
        {R"({"status":"BATTERY_SOMETHING_NEW","level":50})", false, false, -1},
        {R"({"level":50})", false, false, -1},
        {R"({})", false, false, -1},
    };
    for (const Case& c : cases) {
        // Tags any failure in this row with its battery JSON.
        SCOPED_TRACE(c.battery);
        const auto entries = parseHeadsetControlOutput(document(device("H", "0x1b1c", "0x0a6b", c.battery)));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].reading.connected, c.connected);
        EXPECT_EQ(entries[0].reading.charging, c.charging);
        EXPECT_EQ(entries[0].reading.percent, c.percent);
    }
}

// Of six devices, three come out, in input order. Three give nothing: the one without a battery,
// the one whose battery is the number 5, and the one without id_product. The device with top-level
// status "partial" and an unavailable battery still yields an entry, only not connected, so the
// top-level status alone does not drop a device.
TEST(HeadsetControlOutput, DevicesWithoutABatteryObjectOrIdsAreSkippedAndTheRestKeepTheirOrder) {
    const std::string available = R"({"status":"BATTERY_AVAILABLE","level":60})";
    const auto entries = parseHeadsetControlOutput(document(
        device("First", "0x1b1c", "0x0a6b", available) + "," +
        // Versions up to 3.1 leave the battery out when reading it failed.
        R"({"status":"failure","device":"Old","id_vendor":"0x1038","id_product":"0x12ad",)"
        R"("errors":{"battery":"Failed to read battery"}},)" +
        device("Number", "0x1038", "0x12ae", "5") + "," +
        R"({"device":"No product","id_vendor":"0x1038","battery":{"status":"BATTERY_AVAILABLE","level":1}},)" +
        // Newer versions print an unavailable battery and the error beside it.
        R"({"status":"partial","device":"New","id_vendor":"0x046d","id_product":"0x0aaa",)"
        R"("battery":{"status":"BATTERY_UNAVAILABLE","level":-1},"errors":{"battery":"timeout"}},)" +
        device("HeadsetControl Test device", "0xf00b", "0xa00c", R"({"status":"BATTERY_CHARGING","level":-1})")));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].reading.key, L"hsc:1B1C:0A6B");
    EXPECT_EQ(entries[1].reading.key, L"hsc:046D:0AAA");
    EXPECT_FALSE(entries[1].reading.connected);
    EXPECT_EQ(entries[2].reading.key, L"hsc:F00B:A00C");
    EXPECT_TRUE(entries[2].reading.charging);
    EXPECT_EQ(entries[2].reading.name, L"HeadsetControl Test device");
}

TEST(HeadsetControlOutput, IdsAndNames) {
    const std::string battery = R"({"status":"BATTERY_AVAILABLE","level":1})";
    const auto entries = parseHeadsetControlOutput(
        document(device("", "1b1c", "0A6B", battery) + "," + device("Caf\xC3\xA9 \\u00e9", "0x1B1C", "0x1", battery) +
                 "," + R"({"id_vendor":"0x12345","id_product":"0x0001","battery":{}})"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].reading.key, L"hsc:1B1C:0A6B");
    EXPECT_EQ(entries[0].reading.name, L"Headset");
    EXPECT_EQ(entries[1].reading.key, L"hsc:1B1C:0001");
    EXPECT_EQ(entries[1].reading.name, L"Caf\u00e9 ?");
    EXPECT_EQ(entries[2].vid, 0x2345);  // cut to 16 bits
    EXPECT_EQ(entries[2].reading.name, L"Headset");
}

// Each of these gives no entries: no text, plain text, an empty or missing devices array, devices
// as an object, a top-level array, a document cut after 120 characters, and one whose array is
// closed by a brace.
TEST(HeadsetControlOutput, OutputWithoutAUsableDocumentGivesNothing) {
    const std::string good = device("H", "0x1b1c", "0x0a6b", R"({"status":"BATTERY_AVAILABLE","level":1})");
    const std::string cases[] = {
        "",
        "No supported device found\n",
        R"({"name":"HeadsetControl","version":"3.0.0","device_count":0,"devices":[]})",
        R"({"name":"HeadsetControl","version":"3.0.0"})",
        R"({"devices":{"a":1}})",
        "[" + good + "]",
        document(good).substr(0, 120),  // cut short
        R"({"devices":[)" + good + "}",
    };
    for (const std::string& output : cases) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(parseHeadsetControlOutput(output).empty());
    }
}

// The error string holds "\h", which is no valid JSON escape; the parser must carry on past it and
// still read the battery level, 70.
TEST(HeadsetControlOutput, UnescapedBackslashesOfOlderVersionsStillParse) {
    const auto entries = parseHeadsetControlOutput(
        R"({"devices":[{"device":"H","id_vendor":"0x1b1c","id_product":"0x0a6b",)"
        R"("errors":{"hid":"could not open \\?\hid#vid_1b1c&pid_0a6b#7&1&0&0000#{4d1e55b2}"},)"
        R"("battery":{"status":"BATTERY_AVAILABLE","level":70}}]})");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].reading.percent, 70);
}

}  // namespace

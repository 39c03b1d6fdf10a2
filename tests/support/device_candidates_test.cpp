// The devices the request window offers: grouping by VID:PID, names, flags,
// order, and the type a pick suggests.
#include "support/device_candidates.h"

#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds one collection as buildCandidates sees it. The defaults give an 8-byte input report, no
// output or feature report and interface number -1, which the HID lines below print as "if-1". The
// three lengths print in input/output/feature order, as "64/64/0".
HidInterfaceInfo hid(uint16_t vid, uint16_t pid, USAGE page, USAGE usage, USHORT in = 8, USHORT out = 0,
                     USHORT feature = 0, int32_t interfaceNumber = -1) {
    HidInterfaceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.interfaceNumber = interfaceNumber;
    info.caps.UsagePage = page;
    info.caps.Usage = usage;
    info.caps.InputReportByteLength = in;
    info.caps.OutputReportByteLength = out;
    info.caps.FeatureReportByteLength = feature;
    return info;
}

std::vector<std::wstring> rows(const std::vector<DeviceCandidate>& candidates) {
    std::vector<std::wstring> names;
    for (const auto& c : candidates) names.push_back(c.name);
    return names;
}

TEST(DeviceCandidates, GroupedByVidPidVendorAndAudioFirstThenByName) {
    // Usage page 1 with usages 2, 6 and 5 is what the checks below read as mouse, keyboard and
    // controller, and page 0xFF00 is what sets hasVendorInterface; the two 1234:0001 collections
    // end up as one candidate.
    const std::vector<HidInterfaceInfo> collections = {
        hid(0x1234, 0x0001, 0xFF00, 1, 64, 64, 0), hid(0x1234, 0x0001, 1, 2, 8, 0, 0),
        hid(0x1111, 0x0002, 1, 6),                 hid(0x2222, 0x0003, 1, 5),
        hid(0x0000, 0x0000, 0xFF00, 1),  // no vendor: left out
    };
    // The explicit length of 13 keeps the embedded NUL inside the string, and the expected row
    // "Zeta Mouse" shows the name is cleaned of the NUL, the 0x01 character and the trailing
    // space.
    std::map<uint32_t, std::wstring> products = {{0x12340001, std::wstring(L"Zeta\0 Mouse\x01 ", 13)},
                                                 {0x11110002, L"alpha keyboard"},
                                                 {0x22220003, L"Beta pad"}};
    // Counting reads also shows that the vendorless 0000:0000 collection is never passed to the
    // reader.
    int productReads = 0;
    const ProductNameReader productOf = [&](const HidInterfaceInfo& info) {
        ++productReads;
        // The key puts the VID in the high 16 bits and the PID in the low 16, so 0x1234 and 0x0001
        // give 0x12340001; operator[] answers an unknown key with an empty name.
        return products[static_cast<uint32_t>(info.vid) << 16 | info.pid];
    };
    // A USB device with no HID collection. Its interface kind is written "class (service)", and
    // "MEDIA (usbaudio)" is what makes it the audio candidate expected first.
    UsbDeviceInfo audio{0x0D8C, 0x0012, L"USB Audio Device", {{L"MEDIA (usbaudio)", 1}}, false};
    const auto candidates = buildCandidates(collections, productOf, {}, {audio});

    // Vendor-interface and audio devices form the first group and are sorted by name within it, so
    // "USB Audio Device" precedes "Zeta Mouse". The rest follow by name ignoring case, which puts
    // "alpha keyboard" before "Beta pad".
    EXPECT_EQ(rows(candidates),
              (std::vector<std::wstring>{L"USB Audio Device", L"Zeta Mouse", L"alpha keyboard", L"Beta pad"}));
    EXPECT_EQ(productReads, 3);  // a named VID:PID asks no further collection
    const DeviceCandidate& zeta = candidates[1];
    // Collections keep the order they came in, each line giving the interface, page:usage in four
    // hex digits and the three report lengths.
    EXPECT_EQ(zeta.hidLines, (std::vector<std::wstring>{L"if-1 FF00:0001 64/64/0", L"if-1 0001:0002 8/0/0"}));
    EXPECT_TRUE(zeta.hasVendorInterface && zeta.isMouse);
    EXPECT_FALSE(zeta.isKeyboard || zeta.isController || zeta.isAudio);
    EXPECT_TRUE(candidates[0].isAudio);
    EXPECT_EQ(candidates[0].usbKinds.size(), 1u);
    EXPECT_TRUE(candidates[2].isKeyboard);
    EXPECT_TRUE(candidates[3].isController);
}

TEST(DeviceCandidates, UnopenableCollectionsUsbOnlyDevicesAndMissingNames) {
    const std::vector<HidInterfaceInfo> collections = {hid(0x046D, 0xC547, 0x0B, 1, 8, 0, 0, 2)};
    // With no product name from any collection, the name has to come from the unopened summary or
    // the fallback.
    const ProductNameReader noName = [](const HidInterfaceInfo&) { return std::wstring(); };
    // Summary fields are VID, PID, interface number and name. The 046D:C547 one joins the opened
    // collection's candidate, while 3333:0004 has no opened collection and still becomes a
    // candidate of its own.
    const std::vector<HidInterfaceSummary> unopened = {{0x046D, 0xC547, 0, L"Receiver from the node"},
                                                       {0x3333, 0x0004, 1, L" \x7F "}};  // nothing left when cleaned
    UsbDeviceInfo usb{0x046D, 0xC547, L"USB name", {{L"HIDClass (HidUsb)", 2}}, false};
    const auto candidates = buildCandidates(collections, noName, unopened, {usb});
    ASSERT_EQ(candidates.size(), 2u);
    // The summary's name is chosen over the USB device's "USB name" for the same VID:PID.
    EXPECT_EQ(candidates[0].name, L"Receiver from the node");
    EXPECT_TRUE(candidates[0].isAudio);  // telephony page
    // Opened collections are listed before unopened ones, and the interface number prints as
    // given, so 2 reads "if2" where -1 read "if-1".
    EXPECT_EQ(candidates[0].hidLines,
              (std::vector<std::wstring>{L"if2 000B:0001 8/0/0", L"if0 (could not open)"}));
    EXPECT_EQ(candidates[0].usbKinds, usb.interfaceKinds);
    // A name that cleans down to nothing falls back to "Unknown device".
    EXPECT_EQ(candidates[1].name, L"Unknown device");
    EXPECT_EQ(candidates[1].hidLines, (std::vector<std::wstring>{L"if1 (could not open)"}));
}

TEST(DeviceCandidates, OrderIsStableAndIgnoresLetterCase) {
    auto make = [](uint16_t pid, const wchar_t* name, bool vendor) {
        DeviceCandidate c;
        c.pid = pid;
        c.name = name;
        c.hasVendorInterface = vendor;
        return c;
    };
    // The vendor flag decides before the name: "zulu" with a vendor interface comes first.
    EXPECT_TRUE(isCandidateBefore(make(1, L"zulu", true), make(2, L"Alpha", false)));
    EXPECT_FALSE(isCandidateBefore(make(2, L"Alpha", false), make(1, L"zulu", true)));
    // Ignoring case is what puts "apple" first; by code unit the capital "B" would sort before a
    // lowercase "a".
    EXPECT_TRUE(isCandidateBefore(make(1, L"apple", false), make(2, L"Banana", false)));
    // Names that are equal but for case make neither candidate first, even though the PIDs differ,
    // so the comparator leaves ties to the order the sort keeps.
    EXPECT_FALSE(isCandidateBefore(make(1, L"SAME", false), make(2, L"same", false)));
    // Equal names keep their VID:PID order.
    const auto sorted = buildCandidates({hid(2, 1, 1, 2), hid(1, 1, 1, 2)},
                                        [](const HidInterfaceInfo&) { return std::wstring(L"Mouse"); }, {}, {});
    ASSERT_EQ(sorted.size(), 2u);
    // The collections arrive with VID 2 first, so VID 1 leading shows the tie follows VID:PID and
    // not input order.
    EXPECT_EQ(sorted[0].vid, 1);
}

// Controller outranks mouse, audio outranks the vendor flag, and mouse outranks keyboard. With no
// flag set, or with no pick at all, the suggestion is Other.
TEST(DeviceCandidates, TypeSuggestedByAPick) {
    DeviceCandidate controllerMouse, vendorAudio, mouseKeyboard, keyboard, plain;
    controllerMouse.isController = controllerMouse.isMouse = true;
    vendorAudio.hasVendorInterface = vendorAudio.isAudio = true;
    mouseKeyboard.isMouse = mouseKeyboard.isKeyboard = true;
    keyboard.isKeyboard = true;
    EXPECT_EQ(suggestedTypeFor(controllerMouse), RequestDeviceType::Controller);
    EXPECT_EQ(suggestedTypeFor(vendorAudio), RequestDeviceType::Headset);
    EXPECT_EQ(suggestedTypeFor(mouseKeyboard), RequestDeviceType::Mouse);
    EXPECT_EQ(suggestedTypeFor(keyboard), RequestDeviceType::Keyboard);
    EXPECT_EQ(suggestedTypeFor(plain), RequestDeviceType::Other);
    EXPECT_EQ(suggestedTypeFor(std::nullopt), RequestDeviceType::Other);
}

TEST(DeviceCandidates, ScanReadsTheDevicesPresent) {
    SimBus bus;
    bus.addWineVirtualDevices();
    // simHidPath's third argument is the interface number. The lengths after page and usage are
    // input, output and feature, which the line "if2 FF00:0001 91/0/91" reads back.
    bus.add(simHidPath(0x1532, 0x00B7, 2), 0x1532, 0x00B7, 0xFF00, 0x0001, 91, 0, 91).product = L"Razer Viper";
    auto& held = bus.add(simHidPath(0x1532, 0x00B7, 0), 0x1532, 0x00B7, 0x0001, 0x0002, 8, 0, 0);
    // Opening this collection fails for lack of access, so it shows as "if0 (could not open)". Its
    // node's friendly name does not replace the product name read from interface 2.
    held.openFailsNoAccess = true;
    held.node = &bus.addNode(L"HID\\VID_1532&PID_00B7&MI_00\\7&1");
    held.node->setRegistryString(SPDRP_FRIENDLYNAME, L"Held by another program");
    // A USB node alone: VID:PID comes from its instance ID and the kind from its class and
    // service, giving "MEDIA (usbaudio)" and, with no name, "Unknown device".
    auto& usb = bus.addNode(L"USB\\VID_0D8C&PID_0012\\5&1");
    usb.setRegistryString(SPDRP_CLASS, L"MEDIA");
    usb.setRegistryString(SPDRP_SERVICE, L"usbaudio");

    const auto candidates = scanDeviceCandidates();
    // Beside the two rows addWineVirtualDevices supplies, the 1532:00B7 row leads because it has a
    // vendor interface and sorts by name before the audio device.
    EXPECT_EQ(rows(candidates), (std::vector<std::wstring>{L"Razer Viper", L"Unknown device", L"Wine HID keyboard",
                                                            L"Wine HID mouse"}));
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].hidLines,
              (std::vector<std::wstring>{L"if2 FF00:0001 91/0/91", L"if0 (could not open)"}));
    EXPECT_EQ(candidates[1].vid, 0x0D8C);
    EXPECT_TRUE(candidates[1].isAudio);
    EXPECT_EQ(candidates[1].usbKinds, (std::map<std::wstring, int32_t>{{L"MEDIA (usbaudio)", 1}}));
}

}  // namespace

// Device node properties on the simulated bus (Wine's SetupDiOpenDeviceInterfaceW
// is a stub, so only the simulation has nodes to ask), and the pure path helpers.
#include "devices/device_properties.h"
#include "devices/win32_api.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each case starts from the sentinels 0xAAAA and 0xBBBB, so a row expecting them shows that
// nothing was written. Rows that return false can still write both ids. "HID\\VID_0000&PID_1234"
// writes vid 0 and pid 0x1234 but fails because the vendor id is zero. "PID_0001&VID_" writes 0
// for the empty vid digits and fails the same way.
TEST(InstanceIds, VidAndPidAreReadWithoutPassingTheEndOfTheText) {
    struct Case {
        const wchar_t* text;
        bool result;
        uint16_t vid, pid;  // 0xAAAA / 0xBBBB: left unwritten
    } cases[] = {
        {L"HID\\VID_046D&PID_C539&MI_01", true, 0x046D, 0xC539},
        {L"\\\\?\\hid#vid_046d&pid_c539&mi_02&col03#8&1a2b3c&0&0002#{4d1e55b2-f16f-11cf-88cb-001111000030}", true,
         0x046D, 0xC539},
        {L"BTHENUM\\{00001124-0000-1000-8000-00805f9b34fb}_VID&0002045E_PID&0B13\\8&2f3a&0&AABBCCDDEEFF_C00000000",
         true, 0x045E, 0x0B13},
        {L"HID\\VID_0000&PID_1234", false, 0x0000, 0x1234},
        {L"USB\\VID_04G1&PID_0001", true, 0x0004, 0x0001},  // digits end at the first non-hex character
        {L"PID_12&VID_04", true, 0x0004, 0x0012},           // the text ends inside the four digits
        {L"PID_0001&VID_", false, 0x0000, 0x0001},
        {L"X_PID&0B13_VID&0002", false, 0xAAAA, 0xBBBB},  // Bluetooth form too short after "VID&"
        {L"HID\\VID_046D", false, 0xAAAA, 0xBBBB},
        {L"", false, 0xAAAA, 0xBBBB},
    };
    for (auto& c : cases) {
        // The sentinels are reset for every case, so a value left over from the row before cannot
        // pass as "unwritten".
        uint16_t vid = 0xAAAA, pid = 0xBBBB;
        EXPECT_EQ(parseVidPidFromInstanceId(c.text, vid, pid), c.result) << c.text;
        EXPECT_EQ(vid, c.vid) << c.text;
        EXPECT_EQ(pid, c.pid) << c.text;
    }
    // Only the letters change; backslash, digits, underscore and ampersand stay as they are.
    EXPECT_EQ(toUpperCopy(L"hid\\vid_046d&Col01"), L"HID\\VID_046D&COL01");
}

TEST(HidGroupKeys, CollectionsOfOneInterfaceShareAKey) {
    const std::wstring col3 =
        L"\\\\?\\hid#VID_046D&PID_C539&MI_02&Col03#8&1a2b3c&0&0002#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    // Here the key is the lowercased text between the "\\?\hid#" prefix and the last '#'. The
    // "&Col03" segment and the instance's final "&0002" are removed, so the interface GUID never
    // takes part.
    EXPECT_EQ(makeHidGroupKey(col3), L"vid_046d&pid_c539&mi_02#8&1a2b3c&0");
    // Collections 1, 2 and 3 of interface 2 share one key, while interfaces 0 and 1 of the same
    // product get different keys.
    EXPECT_EQ(makeHidGroupKey(simHidPath(0x046D, 0xC539, 2, 1)), makeHidGroupKey(simHidPath(0x046D, 0xC539, 2, 2)));
    EXPECT_EQ(makeHidGroupKey(simHidPath(0x046D, 0xC539, 2, 1)), makeHidGroupKey(simHidPath(0x046D, 0xC539, 2, 3)));
    EXPECT_NE(makeHidGroupKey(simHidPath(0x046D, 0xC539, 0)), makeHidGroupKey(simHidPath(0x046D, 0xC539, 1)));
    EXPECT_EQ(makeHidGroupKey(L"\\\\?\\hid#vid_1&col1#inst#"), L"vid_1#inst");  // "&col" cut short by the end
    // A path like this one, without a collection marker, yields an empty key rather than a partial
    // one.
    EXPECT_EQ(makeHidGroupKey(L"\\\\?\\hid#vid_046d&pid_c539#8&1a2b3c&0&0000"), L"");
    EXPECT_EQ(makeHidGroupKey(L""), L"");
}

// {6E0B2B61-1234-4ABC-8DEF-0123456789AB}
constexpr GUID kContainer = {0x6e0b2b61, 0x1234, 0x4abc, {0x8d, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab}};

// The fixture builds HidInterfaceInfo straight from the simulated collection instead of
// enumerating. Tests can therefore describe collections that the enumeration would skip or that
// are already unplugged. interfaceNumber is left at its default here.
class DeviceNodes : public ::testing::Test {
protected:
    SimBus bus;

    HidInterfaceInfo infoOf(const SimCollection& c) {
        HidInterfaceInfo info;
        info.path = c.path;
        info.vid = c.vid;
        info.pid = c.pid;
        info.caps = c.caps;
        return info;
    }
};

// A GUID-typed ContainerId comes back as braced upper-case text. The same text stored as a string
// property is rejected, so the property's type must be GUID. A collection with no node and a zero
// container gives an empty string.
TEST_F(DeviceNodes, ContainerIdIsBracedUpperCaseGuidTextOrNothing) {
    auto& withId = bus.add(simHidPath(0x046D, 0xB023, 0, 1), 0x046D, 0xB023, 0xFF43, 0x0202, 20, 20, 0);
    withId.node = &bus.addNode(L"HID\\VID_046D&PID_B023&MI_00&COL01\\8&1A2B&0&0000");
    withId.node->setGuid(DEVPKEY_Device_ContainerId, kContainer);
    auto& wrongType = bus.add(simHidPath(0x046D, 0xB024), 0x046D, 0xB024, 0xFF43, 0x0202, 20, 20, 0);
    wrongType.node = &bus.addNode(L"HID\\VID_046D&PID_B024\\8&1A2B&0&0000");
    wrongType.node->setString(DEVPKEY_Device_ContainerId, L"{6E0B2B61-1234-4ABC-8DEF-0123456789AB}");
    auto& noNode = bus.add(simHidPath(0x046D, 0xB025), 0x046D, 0xB025, 0xFF43, 0x0202, 20, 20, 0);
    noNode.container = GUID{};
    auto& gone = bus.add(simHidPath(0x046D, 0xB026), 0x046D, 0xB026, 0xFF43, 0x0202, 20, 20, 0);
    gone.node = withId.node;
    // The info is copied while the collection is still plugged in, so the empty result below comes
    // from the unplug alone. The node is shared with withId, which still answers.
    const HidInterfaceInfo goneInfo = infoOf(gone);
    gone.unplug();

    EXPECT_EQ(readContainerId(infoOf(withId)), L"{6E0B2B61-1234-4ABC-8DEF-0123456789AB}");
    HidInterfaceInfo otherCase = infoOf(withId);
    // An upper-cased path still finds the node, so the lookup does not depend on letter case.
    otherCase.path = toUpperCopy(otherCase.path);
    EXPECT_EQ(readContainerId(otherCase), L"{6E0B2B61-1234-4ABC-8DEF-0123456789AB}");
    EXPECT_EQ(readContainerId(infoOf(wrongType)), L"");
    EXPECT_EQ(readContainerId(infoOf(noNode)), L"");  // no container id
    EXPECT_EQ(readContainerId(goneInfo), L"");
}

// Of the six collections added, the known one is excluded and noVid, whose vendor id is zero, is
// not listed. The four left come back in bus order. Names come from the bus-reported description
// when it is a string, else the friendly name, else the first string of the device description.
// With none of these the name is empty.
TEST_F(DeviceNodes, UnopenableCollectionsAreListedWithTheirBestName) {
    // Known to the enumeration: skipped whatever the letter case of the path.
    auto& known = bus.add(simHidPath(0x1532, 0x00B4, 0, 1), 0x1532, 0x00B4, 0x01, 0x02, 8, 0, 0);
    known.node = &bus.addNode(L"HID\\VID_1532&PID_00B4&MI_00&COL01\\1");
    auto& described = bus.add(simHidPath(0x1532, 0x00B4, 2), 0x1532, 0x00B4, 0x0C, 0x01, 4, 0, 0);
    described.node = &bus.addNode(L"HID\\VID_1532&PID_00B4&MI_02\\1");
    described.node->setString(DEVPKEY_Device_BusReportedDeviceDesc, L"Razer Viper V2 Pro");
    described.node->setRegistryString(SPDRP_FRIENDLYNAME, L"HID-compliant consumer control device");
    auto& friendly = bus.add(simHidPath(0x1532, 0x00B5, 3), 0x1532, 0x00B5, 0xFF00, 0x01, 4, 0, 0);
    friendly.node = &bus.addNode(L"HID\\VID_1532&PID_00B5&MI_03\\1");
    friendly.node->setProperty(DEVPKEY_Device_BusReportedDeviceDesc, DEVPROP_TYPE_UINT32, {1, 0, 0, 0});
    friendly.node->setRegistryString(SPDRP_FRIENDLYNAME, L"Vendor Device");
    auto& described2 = bus.add(simHidPath(0x1532, 0x00B6), 0x1532, 0x00B6, 0xFF00, 0x01, 4, 0, 0);
    described2.node = &bus.addNode(L"HID\\VID_1532&PID_00B6\\1");
    // The explicit length 42 keeps the embedded null: 35 characters of the first string, one null,
    // then six of "second". Only the first string becomes the name.
    described2.node->setRegistryString(SPDRP_DEVICEDESC,
                                       std::wstring(L"HID-compliant vendor-defined device\0second", 42), REG_MULTI_SZ);
    auto& nameless = bus.add(simHidPath(0x1532, 0x00B7), 0x1532, 0x00B7, 0xFF00, 0x01, 4, 0, 0);
    auto& noVid = bus.add(simHidPath(0x0000, 0x00B8), 0x0000, 0x00B8, 0xFF00, 0x01, 4, 0, 0);
    noVid.node = &bus.addNode(L"HID\\VID_0000&PID_00B8\\1");
    (void)nameless;

    HidInterfaceInfo knownInfo = infoOf(known);
    // Upper-casing the excluded path shows that the exclusion compares paths without regard to
    // case.
    knownInfo.path = toUpperCopy(knownInfo.path);
    const auto list = listHidInterfacesExcept({knownInfo});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].pid, 0x00B4);
    EXPECT_EQ(list[0].interfaceNumber, 2);
    EXPECT_EQ(list[0].displayName, L"Razer Viper V2 Pro");
    EXPECT_EQ(list[1].vid, 0x1532);
    EXPECT_EQ(list[1].pid, 0x00B5);
    EXPECT_EQ(list[1].interfaceNumber, 3);
    EXPECT_EQ(list[1].displayName, L"Vendor Device");  // the description is not a string
    EXPECT_EQ(list[2].interfaceNumber, -1);
    EXPECT_EQ(list[2].displayName, L"HID-compliant vendor-defined device");
    EXPECT_EQ(list[3].pid, 0x00B7);
    EXPECT_EQ(list[3].displayName, L"");
}

// Later drivers walk device nodes by class and ask their status; the bus
// answers per node.
TEST_F(DeviceNodes, NodesAreEnumeratedByClassWithTheirStatusAndProperties) {
    // This is the class the two BTHENUM nodes are added under. The USB node is added without it,
    // so it never appears in this set.
    const GUID bluetooth = {0xe0cbf06c, 0xcd8b, 0x4647, {0xbb, 0x8a, 0x26, 0x3b, 0x43, 0xf0, 0xf9, 0x74}};
    auto& headset = bus.addNode(L"BTHENUM\\DEV_AABBCCDDEEFF\\1", bluetooth);
    headset.setString(DEVPKEY_NAME, L"WH-1000XM5");
    headset.status = DN_DRIVER_LOADED;
    auto& off = bus.addNode(L"BTHENUM\\DEV_112233445566\\1", bluetooth);
    off.present = false;
    bus.addNode(L"USB\\VID_046D&PID_C539\\1");

    // DIGCF_PRESENT leaves out the node marked not present, so the set holds only the headset.
    // That is why index 1 fails below with ERROR_NO_MORE_ITEMS.
    HDEVINFO set = win32().SetupDiGetClassDevsW(&bluetooth, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    ASSERT_TRUE(win32().SetupDiEnumDeviceInfo(set, 0, &data));
    EXPECT_EQ(readDeviceStringProperty(set, &data, DEVPKEY_NAME), L"WH-1000XM5");
    // A property that was never set on the node reads as an empty string, not as an error.
    EXPECT_EQ(readDeviceStringProperty(set, &data, DEVPKEY_Device_FriendlyName), L"");
    ULONG status = 0, problem = 0;
    EXPECT_EQ(win32().CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0), CR_SUCCESS);
    EXPECT_EQ(status, static_cast<ULONG>(DN_DRIVER_LOADED));
    EXPECT_FALSE(win32().SetupDiEnumDeviceInfo(set, 1, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // The absent node's devInst is still asked directly and answers CR_NO_SUCH_DEVINST instead of
    // a status.
    EXPECT_EQ(win32().CM_Get_DevNode_Status(&status, &problem, off.devInst, 0), CR_NO_SUCH_DEVINST);
    win32().SetupDiDestroyDeviceInfoList(set);
}

// Wine's own two devices through the real platform and as the bus simulates
// them: what the simulation says about device nodes is what Wine does.
class WineDeviceNodes : public ::testing::TestWithParam<bool> {
protected:
    // With the parameter false no SimBus is created, and the test runs against what the platform
    // itself provides. With true a bus is built and given Wine's two virtual devices, so both runs
    // must agree.
    void SetUp() override {
        if (GetParam()) {
            bus = std::make_unique<SimBus>();
            bus->addWineVirtualDevices();
        }
    }
    std::unique_ptr<SimBus> bus;
};

// Wine's devices are picked out by vendor 0x845E. Both lack an MI_ marker, so each has interface
// number -1, and each is named by its description.
TEST_P(WineDeviceNodes, AreNamedByTheirDescriptionAndOpenToTheEnumeration) {
    std::vector<HidInterfaceSummary> wine;
    for (const auto& s : listHidInterfacesExcept({}))
        if (s.vid == 0x845E) wine.push_back(s);
    ASSERT_EQ(wine.size(), 2u);
    for (const auto& s : wine) {
        EXPECT_EQ(s.interfaceNumber, -1);
        EXPECT_EQ(s.displayName, L"Wine HID device");
    }
    // Excluding every collection the enumeration opened must leave none of Wine's, which shows
    // both of them open to the enumeration.
    const auto opened = enumerateHidInterfaces();
    for (const auto& s : listHidInterfacesExcept(opened))
        EXPECT_NE(s.vid, 0x845E);
    // Wine's SetupDiOpenDeviceInterfaceW is a stub: no container id there.
    for (const auto& info : opened)
        if (info.vid == 0x845E) {
            EXPECT_EQ(readContainerId(info), L"");
        }
}

// The parameter value false names the run "Wine" and true names it "Simulated".
INSTANTIATE_TEST_SUITE_P(RealAndSimulated, WineDeviceNodes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Simulated" : "Wine"; });

}  // namespace

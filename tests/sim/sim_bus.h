#pragma once
// The simulated device bus behind the platform seam.
//
// A SimBus installs a Win32Api table whose device calls reach simulated HID
// collections and whose clock is virtual: time moves only when the code under
// test waits, sleeps or talks to a device. The real HidDevice, enumeration and
// product-string code run on top of it unchanged.
//
// Faithful to Windows where drivers can trip: output writes must be exactly
// the collection's output length, reads and feature buffers at least the
// report's length, mouse and keyboard collections refuse read/write opens,
// input reports arrive per open handle (a handle opened later does not see
// earlier reports), cancelled transfers end in ERROR_OPERATION_ABORTED, and an
// unplugged device fails with ERROR_DEVICE_NOT_CONNECTED.
//
// Misuse that would hang or corrupt memory on a real machine (waiting forever,
// a transfer's event closed while it is pending, leaked handles) is recorded as
// a problem; the bus's destructor fails the running test for each problem.
//
// Device nodes (addNode, linked from SimCollection::node) answer SetupAPI's
// property calls, device-info enumeration and CM_Get_DevNode_Status; value
// capabilities (SimCollection::addValueCap) answer HidP_GetValueCaps, and
// HidP_GetUsageValue takes the value from the bytes of the report it is given.
//
// Single-threaded: install it only while no other thread uses the seam.
#include "devices/hid_device.h"
#include "devices/win32_api.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SimBus;

// What a collection was asked, in order.
struct SimRequest {
    enum Kind { Open, Close, GetFeature, SetFeature, GetFeatureIoctl, GetInputReport, SetOutputReport, Write, Read, Flush };
    Kind kind;
    Bytes bytes;         // the request's bytes as the device received them (id first)
    uint64_t time = 0;   // virtual time of the request
    DWORD access = 0;    // Open: the access asked for
};

// A device-interface path as Windows builds them, e.g.
// simHidPath(0x046D, 0xC539, 1, 2) -> \\?\HID#VID_046D&PID_C539&MI_01&Col02#7&1a2b3c&0&0001#{4d1e...}.
// interfaceNumber -1 leaves out "&MI_NN", collection 0 leaves out "&ColNN".
std::wstring simHidPath(uint16_t vid, uint16_t pid, int interfaceNumber = -1, int collection = 0,
                        int instance = 0);

// A device node as the configuration manager knows it: what SetupAPI's
// property calls, device-info enumeration and CM_Get_DevNode_Status answer.
struct SimDeviceNode {
    std::wstring instanceId;
    GUID classGuid{};
    bool present = true;
    ULONG status = DN_DRIVER_LOADED | DN_STARTED;
    ULONG problem = 0;
    bool statusFails = false;  // CM_Get_DevNode_Status fails for it
    DEVINST devInst = 0;  // given by the bus, never 0

    struct Property {
        DEVPROPKEY key;
        DEVPROPTYPE type;
        Bytes data;
    };
    std::vector<Property> properties;
    std::map<DWORD, std::pair<DWORD, Bytes>> registry;  // SPDRP code -> (REG_ type, data)

    void setProperty(const DEVPROPKEY& key, DEVPROPTYPE type, Bytes data);
    void setString(const DEVPROPKEY& key, const std::wstring& text);  // DEVPROP_TYPE_STRING
    void setGuid(const DEVPROPKEY& key, const GUID& guid);            // DEVPROP_TYPE_GUID
    void setRegistryString(DWORD code, const std::wstring& text, DWORD type = REG_SZ);
    const Property* find(const DEVPROPKEY& key) const;
};

// The container Windows gives every device it cannot tell apart from the
// computer: the computer's own, and devices on ports the firmware reports as
// non-removable (internal headers, some front panels).
inline constexpr GUID kSimComputerContainer = {0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// One value capability of a collection and where its value sits in the
// report (byte 0 is the report id), as HidP_GetValueCaps and
// HidP_GetUsageValue answer them.
struct SimValueCap {
    USAGE usagePage = 0;
    USAGE usage = 0;
    USHORT linkCollection = 0;
    UCHAR reportId = 0;
    LONG logicalMin = 0;
    LONG logicalMax = 0;
    USHORT bitSize = 8;  // little-endian, at most 32
    size_t byteOffset = 1;
};

struct SimCollection {
    // Identity and capabilities, as enumeration reports them.
    std::wstring path;
    uint16_t vid = 0, pid = 0, version = 0x0100;
    HIDP_CAPS caps{};
    std::wstring product;

    // Failure modes.
    bool present = true;            // false: gone; opens fail, open handles fail their I/O
    bool openFailsNoAccess = false; // even access 0 fails: left out of enumeration
    bool openFailsRead = false;     // GENERIC_READ opens fail with ERROR_ACCESS_DENIED
    bool openFailsWrite = false;    // GENERIC_WRITE opens fail with ERROR_ACCESS_DENIED
    bool attributesFail = false;
    bool preparsedFails = false;
    bool productFails = false;

    // Per-report-id feature lengths (including the id byte) where they differ
    // from caps.FeatureReportByteLength; a buffer shorter than this fails.
    std::map<uint8_t, size_t> featureLengths;

    // Device behaviour. A get handler fills `report` (sized to the report's
    // length, id in byte 0) and returns false when the device stalls; a set or
    // write handler sees the bytes exactly as sent and may queue input reports.
    std::function<bool(uint8_t id, Bytes& report)> onGetFeature;
    std::function<bool(const Bytes& report)> onSetFeature;  // unset: accepted
    std::function<bool(uint8_t id, Bytes& report)> onGetInputReport;
    std::function<bool(const Bytes& report)> onSetOutputReport;  // unset: accepted
    std::function<void(const Bytes& report)> onWrite;

    // How long a control request (get/set feature, get input, set output) or
    // an output write takes on the device; kNever: it never completes.
    static constexpr uint64_t kNever = ~uint64_t{0};
    uint64_t featureDelayMs = 0;  // IOCTL_HID_GET_FEATURE answer time (overlapped)
    uint64_t writeDelayMs = 0;

    // The device goes away: opens fail, pending and later I/O on open
    // handles fails with ERROR_DEVICE_NOT_CONNECTED, enumeration skips it.
    void unplug();

    // Device side: an input report arriving delayMs from now, padded or cut to
    // the collection's input length. Handles open at that moment receive it.
    void queueInput(const Bytes& report, uint64_t delayMs = 0);
    // count reports, the first at firstMs from now, then every periodMs.
    void streamInput(const Bytes& report, uint64_t firstMs, uint64_t periodMs, int count);
    // A report from next() every periodMs, the first at firstMs from now, for
    // as long as the collection is present: a controller's endless stream.
    // Reports that no open handle would see are skipped, not delivered, so an
    // endless stream costs nothing while nobody listens. next must not queue.
    void streamInputForever(std::function<Bytes()> next, uint64_t firstMs, uint64_t periodMs);

    // Everything the collection was asked, and convenience views.
    std::vector<SimRequest> requests;
    std::vector<Bytes> sent(SimRequest::Kind kind) const;
    int count(SimRequest::Kind kind) const;
    int openHandles() const;

    SimBus* bus = nullptr;

    size_t featureLength(uint8_t id) const;

    // The device node the collection belongs to. Without one, the collection
    // has a node of its own whose only property is the container id below.
    SimDeviceNode* node = nullptr;
    // The container id of the physical device, as Windows gives it to every
    // collection and interface of one USB device: taken from the path without
    // its interface and collection parts, so identical devices (paths of other
    // instances) differ. GUID_NULL: the property cannot be read;
    // kSimComputerContainer: the device sits on a non-removable port.
    GUID container{};
    // Value capabilities per report type; adding one also counts it in caps.
    std::vector<SimValueCap> featureValueCaps, inputValueCaps;
    void addValueCap(HIDP_REPORT_TYPE type, const SimValueCap& cap);
};

struct SimStats {
    int opens = 0;
    int closes = 0;
    int reports = 0;  // feature gets/sets, input gets, output sets and writes, completed reads
    int enumerations = 0;  // device information sets asked for
};

class SimBus {
public:
    SimBus();
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // A collection with the usual fields; tweak the returned one further.
    // Mouse (page 1, usage 2) and keyboard (page 1, usage 6) collections refuse
    // read/write opens, as Windows holds them exclusively.
    SimCollection& add(const std::wstring& path, uint16_t vid, uint16_t pid, uint16_t usagePage, uint16_t usage,
                       uint16_t inputLength, uint16_t outputLength, uint16_t featureLength);
    // The two collections Wine shows on every machine, as Wine shows them.
    void addWineVirtualDevices();
    const std::deque<SimCollection>& collections() const { return collections_; }
    SimCollection* find(const std::wstring& path);
    // A device node; link collections to it through SimCollection::node.
    SimDeviceNode& addNode(const std::wstring& instanceId, const GUID& classGuid = GUID{});
    const std::deque<SimDeviceNode>& nodes() const { return nodes_; }

    // Virtual time, in milliseconds of the tick count.
    uint64_t now() const { return now_; }
    // What GetTickCount64 shows of it: on Windows the count moves once per
    // timer interrupt (about 15.6 ms), so a wait measured with it may look
    // a whole step shorter than it was. 1: every millisecond shows. Waits
    // still last exactly their time-out, as on Windows while any program has
    // raised the timer resolution, which never makes the tick count finer.
    uint64_t tickStepMs = 1;
    void advance(uint64_t ms) { advanceTo(now_ + ms); }
    void advanceTo(uint64_t t);

    SimStats stats;
    std::vector<std::string> problems;
    // When true (the default) the destructor fails the running test for every
    // problem and every leaked handle; the benchmark turns it off.
    bool failOnProblems = true;
    // Whether ReadFile returns TRUE when a report is already queued (as
    // Windows does) or always goes pending first.
    bool readsCompleteAtOnce = true;

    // Seam entry points need the installed bus.
    static SimBus* current();

    // Internal state, shared with the seam functions in sim_bus.cpp, sim_setupapi.cpp and sim_value_caps.cpp.
    struct Scheduled {
        uint64_t time;
        uint64_t seq;
        SimCollection* target;
        Bytes report;
        uint64_t period = 0;          // endless streams: the next report periodMs later
        std::function<Bytes()> next;  // endless streams: the report's bytes
    };
    struct OpenHandle {
        SimCollection* target;
        DWORD access;
        bool overlapped;
        std::deque<Bytes> queue;  // reports that arrived and are not read yet
    };
    struct Transfer {
        enum Kind { Read, Write, Ioctl } kind;
        HANDLE handle;
        OVERLAPPED* ov;
        HANDLE event;  // kept apart: the OVERLAPPED may be gone when the event closes
        uint8_t* buffer;
        DWORD length;
        bool done = false;
        DWORD error = 0;
        DWORD bytes = 0;
        uint64_t completeAt = SimCollection::kNever;  // Write, Ioctl
        Bytes result;                                 // Ioctl answer
    };

    std::deque<SimCollection> collections_;
    std::map<HANDLE, OpenHandle> handles_;
    std::list<Transfer> transfers_;
    std::vector<Scheduled> scheduled_;
    std::map<void*, SimCollection*> preparsed_;
    int deviceInfoSets_ = 0;
    // What each device information set holds: the present collections' nodes
    // (interface sets), the nodes of a class, or the nodes opened into it.
    struct DeviceInfoSetState {
        bool interfaces = false;
        bool openedOnly = false;  // SetupDiCreateDeviceInfoList
        bool allClasses = false;
        bool presentOnly = false;
        GUID classGuid{};
        std::wstring enumerator;  // "USB", ...: only nodes whose instance id starts with it
        std::vector<SimDeviceNode*> opened;
    };
    std::map<HDEVINFO, DeviceInfoSetState> sets_;
    std::deque<SimDeviceNode> nodes_;
    // The nodes of collections added without one, never listed by class.
    std::map<const SimCollection*, SimDeviceNode> ownNodes_;
    SimDeviceNode* ownNode(const SimCollection& c);
    SimDeviceNode* nodeOf(const SP_DEVINFO_DATA* data);
    std::vector<SimDeviceNode*> members(HDEVINFO set);
    uint64_t now_ = 10'000'000;
    uint64_t seq_ = 0;
    Win32Api api_{};

    void schedule(SimCollection* target, Bytes report, uint64_t at);
    bool hasReader(const SimCollection* target) const;
    void deliver(SimCollection* target, const Bytes& report);
    void complete(Transfer& t, DWORD error, DWORD bytes);
    void answerIoctl(Transfer& t);
    uint64_t completionTime(const Transfer& t) const;
    Transfer* findTransfer(OVERLAPPED* ov);
    Transfer* findTransferByEvent(HANDLE event);
    void problem(std::string text);
};

// AirPods and Beats paired with the PC, read from the battery state they
// broadcast (see apple_advertisements.cpp). Candidates come from the BTHENUM
// nodes of one container: the Apple vendor and product ids sit in a profile
// node's instance id, the name and connected flag on the device node. The
// advertisement watcher is created at the first scan with a candidate and
// kept running; only right after (re)starting it does the scan wait.
#include "drivers/airpods_beats.h"

#include "devices/bluetooth_properties.h"
#include "devices/device_nodes.h"
#include "devices/device_properties.h"
#include "devices/display_name.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "drivers/toolkit.h"

#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace winrt_bluetooth_advertisement;

namespace {

constexpr std::wstring_view kAppleVidMarker = L"_VID&0001004C";
constexpr std::wstring_view kPidMarker = L"_PID&";
constexpr std::wstring_view kDeviceNodePrefix = L"BTHENUM\\DEV_";
constexpr uint16_t kAppleModelMask = 0xFF00;
constexpr uint16_t kAppleModelFamily = 0x2000;
constexpr const wchar_t* kNameWords[] = {L"AIRPODS", L"BEATS"};
constexpr DWORD kWaitPassMs = 200;
constexpr int kWaitPasses = 15;
constexpr int32_t kConnectedGraceSeconds = 300;

// Process-wide, touched by the scanning thread only; never released in the
// program, since receivedHandler stays registered with it.
IBluetoothLEAdvertisementWatcher* advertisementWatcher = nullptr;

void readNode(HDEVINFO set, SP_DEVINFO_DATA* data, const std::wstring& instanceId,
              std::map<std::wstring, AirPodsCandidate>& byContainer) {
    const auto container = readFixedDeviceProperty<GUID>(set, data, DEVPKEY_Device_ContainerId, DEVPROP_TYPE_GUID);
    if (!container) return;
    AirPodsCandidate& entry = byContainer[containerIdText(*container)];
    const std::wstring upper = toUpperCopy(instanceId);
    if (size_t vid = upper.find(kAppleVidMarker); vid != std::wstring::npos) {
        entry.appleVid = true;
        if (size_t pid = upper.find(kPidMarker, vid); pid != std::wstring::npos)
            entry.pid = static_cast<uint16_t>(wcstoul(upper.c_str() + pid + kPidMarker.size(), nullptr, 16));
    }
    if (std::wstring_view(instanceId).substr(0, kDeviceNodePrefix.size()) == kDeviceNodePrefix) {
        if (std::wstring name = readDeviceStringProperty(set, data, DEVPKEY_Device_FriendlyName); !name.empty())
            entry.name = name;
        if (auto connected = readFixedDeviceProperty<uint8_t>(set, data, kBluetoothConnectedKey, DEVPROP_TYPE_BOOLEAN))
            entry.connected = *connected != 0;
    }
}

bool namedLikeAirPods(const std::wstring& name) {
    const std::wstring upper = toUpperCopy(name);
    return std::any_of(std::begin(kNameWords), std::end(kNameWords),
                       [&upper](const wchar_t* word) { return upper.find(word) != std::wstring::npos; });
}

std::vector<AirPodsCandidate> collectCandidates() {
    std::map<std::wstring, AirPodsCandidate> byContainer;
    forEachBthenumNode([&byContainer](HDEVINFO set, SP_DEVINFO_DATA* data, const std::wstring& instanceId) {
        readNode(set, data, instanceId, byContainer);
    });
    std::vector<AirPodsCandidate> candidates;
    for (auto& [container, entry] : byContainer) {
        const bool appleModel = entry.appleVid && (entry.pid & kAppleModelMask) == kAppleModelFamily;
        const bool byName = entry.connected && entry.pid == 0 && namedLikeAirPods(entry.name);
        if (appleModel || byName) candidates.push_back(std::move(entry));
    }
    std::stable_partition(candidates.begin(), candidates.end(), [](const AirPodsCandidate& c) { return c.connected; });
    return candidates;
}

// Creates the watcher, or starts it again when it is not running; true when
// it was just started, so the first broadcasts are worth waiting for.
bool keepWatcherRunning() {
    if (!advertisementWatcher) {
        win32().RoInitialize(RO_INIT_MULTITHREADED);
        OwnedHString name;
        Microsoft::WRL::ComPtr<IInspectable> instance;
        if (!name.assign(kAdvertisementWatcherClass) ||
            FAILED(win32().RoActivateInstance(name.get(), instance.GetAddressOf())) || !instance ||
            FAILED(instance->QueryInterface(IID_IBluetoothLEAdvertisementWatcher,
                                            reinterpret_cast<void**>(&advertisementWatcher))) ||
            !advertisementWatcher) {
            advertisementWatcher = nullptr;
            return false;
        }
        EventRegistrationToken token{};
        if (FAILED(advertisementWatcher->add_Received(&receivedHandler, &token))) {
            resetAirPodsWatcher();  // the next scan tries again
            return false;
        }
        return SUCCEEDED(advertisementWatcher->Start());
    }
    // Created too: a watcher whose first start failed would otherwise never run.
    WatcherStatus status = WatcherStatus::Started;
    if (FAILED(advertisementWatcher->get_Status(&status)) ||
        (status != WatcherStatus::Created && status != WatcherStatus::Stopped && status != WatcherStatus::Aborted))
        return false;
    return SUCCEEDED(advertisementWatcher->Start());
}

void waitForFirstAdvertisement(const std::vector<AirPodsCandidate>& candidates) {
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        AppleAdvertisement scratch;
        if (std::any_of(candidates.begin(), candidates.end(),
                        [&scratch](const AirPodsCandidate& c) { return c.findAdvertisement(scratch); }))
            return;
        win32().Sleep(kWaitPassMs);
    }
}

std::wstring chargingMark(bool charging) { return charging ? L"\u26A1" : L""; }

}  // namespace

std::wstring airPodsPercentText(int32_t level) { return level < 0 ? L"?" : std::to_wstring(level) + L"%"; }

DeviceReading airPodsReading(const AirPodsCandidate& candidate, const AppleAdvertisement& adv) {
    DeviceReading reading;
    reading.name = cleanDisplayName(candidate.name, L"AirPods");
    reading.key = L"airpods:" + formatHex4(candidate.pid) + L":" + reading.name;
    reading.kind = DeviceKind::Headset;
    reading.graceSeconds = candidate.connected ? kConnectedGraceSeconds : 0;
    if (adv.singleBattery) {
        reading.percent = adv.left;
        reading.charging = adv.leftCharging;
        reading.connection = L"Bluetooth";
        return reading;
    }
    // The lowest bud that is not charging, else the lowest charging one, else the case.
    int32_t idle = -1, charging = -1;
    for (auto [level, isCharging] : {std::pair{adv.left, adv.leftCharging}, std::pair{adv.right, adv.rightCharging}}) {
        int32_t& slot = isCharging ? charging : idle;
        if (level >= 0 && (slot < 0 || level < slot)) slot = level;
    }
    if (idle >= 0) {
        reading.percent = idle;
    } else if (charging >= 0) {
        reading.percent = charging;
        reading.charging = true;
    } else {
        reading.percent = adv.caseLevel;
        reading.charging = adv.caseCharging;
    }
    reading.connection = L"Bluetooth \u00B7 L " + airPodsPercentText(adv.left) + chargingMark(adv.leftCharging) +
                         L"  R " + airPodsPercentText(adv.right) + chargingMark(adv.rightCharging) + L"  case " +
                         airPodsPercentText(adv.caseLevel) + chargingMark(adv.caseCharging);
    return reading;
}

void resetAirPodsWatcher() {
    if (advertisementWatcher) advertisementWatcher->Release();
    advertisementWatcher = nullptr;
}

void ScanContext::scanAirPodsBeats() {
    const std::vector<AirPodsCandidate> candidates = collectCandidates();
    if (candidates.empty()) return;
    if (keepWatcherRunning()) waitForFirstAdvertisement(candidates);

    std::set<uint16_t> reportedPids;
    for (const AirPodsCandidate& candidate : candidates) {
        // A paired but disconnected device of a model already reported.
        if (candidate.pid != 0 && !candidate.connected && reportedPids.count(candidate.pid)) continue;
        AppleAdvertisement advertisement;
        if (!candidate.findAdvertisement(advertisement)) continue;
        if (candidate.pid != 0) reportedPids.insert(candidate.pid);
        readings.push_back(airPodsReading(candidate, advertisement));
    }
}

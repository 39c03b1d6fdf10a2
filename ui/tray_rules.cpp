/*
 * Turns a device's percent, charging flag, liveness, theme and brand into the strings and colours
 * the tray code draws and shows, plus the balloon decision. The functions are pure apart from the
 * balloon flag, which the caller owns per device and passes back in on every update.
 */
#include "ui/tray_rules.h"

#include "i18n/translate.h"

namespace {

// The re-arm level sits above the balloon level, so a battery hovering around 15 cannot re-arm and
// fire again until it has climbed past 25.
constexpr int kLowPercent = 15;     // at or below: red, and the balloon
constexpr int kMediumPercent = 30;  // at or below: orange
constexpr int kRearmPercent = 25;   // above: the balloon may come again

constexpr Rgb kChargingBar{0, 170, 255};
constexpr Rgb kLowBar{232, 32, 48};
constexpr Rgb kMediumBar{255, 150, 0};
constexpr Rgb kGoodBar{30, 190, 90};
constexpr Rgb kLowText{240, 50, 60};

}  // namespace

// Each field ends or starts with its own letter, so numbers cannot run together; 42 percent,
// charging, live, dark taskbar, a brand that casts to 3, size 16 gives "42cka3s16".
std::wstring makeIconKey(int value, bool charging, bool live, bool light, BrandId brand, int size) {
    std::wstring key = std::to_wstring(value);
    if (charging) key += L'c';
    if (!live) key += L'd';
    key += light ? L'l' : L'k';
    key += L'a' + std::to_wstring(static_cast<int>(brand));
    key += L's' + std::to_wstring(size);
    return key;
}

// Charging wins over every level, and the low and medium colours win over a brand, so a brand
// colour shows only above 30 percent.
Rgb pickBarColour(int value, bool charging, BrandId brand, bool light) {
    if (charging) return kChargingBar;
    if (value <= kLowPercent) return kLowBar;
    if (value <= kMediumPercent) return kMediumBar;
    if (brand != BrandId::None) return brandColour(brand, light);
    return kGoodBar;
}

Rgb pickTextColour(int value, bool charging, bool light) {
    // The value >= 0 test keeps an unknown reading (-1) in the theme's plain colour.
    if (value >= 0 && value <= kLowPercent && !charging) return kLowText;
    return light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

std::wstring iconText(int value) {
    return value < 0 ? L"?" : std::to_wstring(value);
}

// Firing needs a live percent, while re-arming uses value, which may be the last known one.
// Discharging from 20: 14 fires and sets the flag, a later 14 does not, and 26 clears it again.
bool lowBatteryBalloonDue(bool& lowBatteryNotified, int livePercent, int value, bool charging) {
    if (charging) {
        lowBatteryNotified = false;
        return false;
    }
    if (value > kRearmPercent) lowBatteryNotified = false;
    if (livePercent < 0 || livePercent > kLowPercent || lowBatteryNotified) return false;
    lowBatteryNotified = true;
    return true;
}

// A non-empty status replaces the number instead of following it; 80 percent with no status or
// detail, charging, reads "80%, charging" in the active language.
std::wstring formatStatusText(const DeviceReading& reading, int lastKnownPercent) {
    if (!reading.connected) return translate(L"off / not connected");
    std::wstring text;
    if (reading.percent >= 0) {
        text = reading.status.empty() ? std::to_wstring(reading.percent) + L"%" : translateString(reading.status);
        if (!reading.detail.empty()) text += L" (" + reading.detail + L")";
    } else if (lastKnownPercent >= 0) {
        text = translateFormat(L"{percent}% (last known)", {{L"percent", std::to_wstring(lastKnownPercent)}});
    } else {
        text = translate(L"unknown");
    }
    if (reading.charging) text += L", " + translate(L"charging");
    if (reading.asleep) text += L", " + translate(L"asleep");
    return text;
}

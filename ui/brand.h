#pragma once
// Device brands: which maker a reading belongs to, its display name and the
// colour a device of that maker is drawn in on dark and on light taskbars.
#include "devices/device_reading.h"

#include <cstdint>
#include <span>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class BrandId : int32_t {
    None = 0,
    Razer = 1,
    Logitech = 2,
    SteelSeries = 3,
    Corsair = 4,
    HyperX = 5,
    Rog = 6,
    Zowie = 7,
    PlayStation = 8,
    Xbox = 9,
    Samsung = 10,
    Apple = 11,
    Jabra = 12,
    Jbl = 13,
    CoolerMaster = 14,
    Steam = 15,
};

struct BrandInfo {
    uint32_t id;
    const wchar_t* name;  // "" for None
    Rgb colourOnDark;
    Rgb colourOnLight;
};

// All brands in BrandId order, None first.
std::span<const BrandInfo> brandTable();

// The row of the brand; the None row for any value outside the table.
const BrandInfo& brandInfo(BrandId id);

Rgb brandColour(BrandId id, bool light);

// The name is already lower-cased.
bool isSonyAudioName(const std::wstring& lowerName);

// The maker of a reading, from the key prefix, the vendor id or the name.
BrandId identifyBrand(const DeviceReading& reading);

// Whether word occurs in text with no letter or digit directly on either side.
bool containsWord(const std::wstring& text, const std::wstring& word);

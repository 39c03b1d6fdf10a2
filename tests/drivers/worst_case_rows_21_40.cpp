// The worst cases of chain steps 21 to 40 and the further mice.
#include "tests/drivers/worst_case_rows.h"

#include <iterator>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Mode = SimQuietDevice::Mode;
using Feature = SimQuietDescriptor::SilentFeature;
using Keep = WorstCaseKeep;

const WorstCaseRow kRows[] = {
    // Three feature polls, each read 20 ms after its send, 100 ms apart.
    {21, 0, "Rongyuan",
     {0x3151, 0x5006, L"2.4G Receiver", {kKeyboard, {2, 0, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}, nullptr, 3 * 20 + 2 * 100, 6},
    // The request sent twice, each read back for 500 ms.
    {22, 0, "Sonix", {0x0C45, 0xFEFE, L"Gaming KB 2.4G", {kKeyboard, {3, 0, 0xFF60, 0x61, 33, 33, 0}}}, nullptr, 2 * 500, 3},
    // One request, read back for 600 ms.
    {23, 0, "Semico",
     {0x1A2C, 0xA034, L"Gaming Keyboard", {{0, 1, 0x01, 0x06, 9, 2, 0}, {0, 2, 0xFF02, 0x02, 65, 65, 0}}}, nullptr, 600, 2},
    // One request, read back until 1500 ms after it.
    {24, 0, "INZONE",
     {0x054C, 0x0FA8, L"INZONE H9 II",
      {{3, 1, 0xFF04, 0x01, 64, 64, 0}, {3, 2, 0xFF04, 0x01, 64, 64, 0}, {3, 3, 0xFF04, 0x01, 64, 64, 0}}}, nullptr, 1500, 2},
    // The dongle's link query, read back for 1000 ms.
    {25, 0, "Fractal Scape",
     {0x36BC, 0x0001, L"Fractal Scape", {{4, 1, 0xFF00, 0x01, 64, 64, 0}, {4, 2, 0xFF00, 0x01, 64, 64, 0}}}, nullptr, 1000, 2},
    // The battery command, read back for 700 ms.
    {26, 0, "Jabra Link",
     {0x0B0E, 0x24C7, L"Jabra Link 380", {{3, 1, 0x0B, 0x05, 3, 2, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}}}, nullptr, 700, 2},
    // The status request, read back until 800 ms after it.
    {27, 0, "JBL Quantum",
     {0x0ECB, 0x2125, L"JBL Quantum 650 Wireless",
      {{3, 1, 0x0C, 0x01, 3, 0, 0}, {3, 2, 0xFF12, 0x01, 64, 0, 64}, {3, 3, 0xFF12, 0x02, 64, 0, 64}},
      Feature::Zeros}, nullptr, 800, 2},
    // A headset's level request: set output report, then a plain write, within 1200 ms.
    {28, 0, "ROG", {0x0B05, 0x1B84, L"ROG Pelta", {{3, 0, 0xFF00, 0x01, 64, 64, 0}}}, nullptr, 1200, 3},
    // The U2's request, read back on its reply collection until 1500 ms after it.
    {29, 0, "ZOWIE", {0x04A5, 0x8006, L"ZOWIE EC-CW", {kMouse, {2, 0, 0xFF00, 0x01, 65, 65, 0}}}, nullptr, 1500, 2},
    // Three requests, each read until 600 ms after it, 100 ms apart.
    {30, 0, "RK", {0x2E3C, 0x00A6, L"RK Gaming Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 65, 65, 0}}}, nullptr, 3 * 600 + 2 * 100, 4},
    // Five status polls, each read 120 ms after its send, 100 ms apart.
    {31, 0, "MCHOSE status",
     {0x5253, 0x1001, L"MCHOSE 2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x01, 0, 0, 65}}, Feature::Zeros}, nullptr, 5 * 120 + 4 * 100, 10},
    // A kept handle's empty 30 ms drain read, then 5 s of listening.
    {32, 0, "Rapoo",
     {0x24AE, 0x1412, L"Rapoo Gaming Device", {kMouse, {1, 1, 0x01, 0x06, 9, 2, 0}, {1, 2, 0xFF00, 0x02, 16, 0, 0}}}, nullptr, 30 + 5000, 1, "RapooMouse.MouseThatSpeaksAtTheEndOfTheWaitIsRead"},
    // Two sends, each read back for 1800 ms, 200 ms apart.
    {33, 0, "Areson",
     {0x25A7, 0xFA07, L"2.4G Wireless Receiver",
      {kMouse, kKeyboardCol1, {1, 2, 0xFF01, 0x00, 17, 0, 0}, {1, 3, 0xFF02, 0x02, 0, 0, 17},
       {1, 4, 0xFF01, 0x00, 17, 0, 0}},
      Feature::Zeros}, nullptr, 1800 + 200 + 1800, 3, "FeatureMice.AresonMouseThatAnswersOnlyTheSecondTryIsRead"},
    // One request, read back until 1000 ms after it.
    {34, 0, "MCHOSE G3 V2", {0x3837, 0x4245, L"MCHOSE G3 V2", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}, nullptr, 1000, 2},
    // A GM41 is listened to for 2000 ms.
    {35, 0, "MSI", {0x0DB0, 0x0D3C, L"MSI Wireless Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 65, 65, 0}}}, nullptr, 2000, 1},
    // One send, then a feature poll every 10 ms for 200 ms.
    {36, 0, "Machenike L7",
     {0x248A, 0xFF4C, L"L7 Mix", {kMouse, {1, 0, 0x008C, 0x01, 33, 33, 1001}}, Feature::Zeros}, nullptr, 20 * 10, 21},
    // One request, read back until 500 ms after it.
    {37, 0, "Niceboy", {0x248A, 0xFA02, L"MW400", {{0, 0, 0x0001, 0x0000, 33, 33, 0}}}, nullptr, 500, 2},
    // Three requests, each read until 1000 ms after it, 150 ms apart.
    {38, 0, "MCHOSE 4D",
     {0x3837, 0x1016, L"MCHOSE 2.4G Receiver",
      {kMouse, {2, 1, 0xFF01, 0x01, 64, 64, 0}, {2, 2, 0xFF0B, 0x01, 64, 64, 0}}}, nullptr, 3 * 1000 + 2 * 150, 4, "Mchose4d.MouseThatAnswersTheThirdTryLateIsRead"},
    // One request, read back until 1000 ms after it.
    {39, 0, "MCHOSE V9 Pro 2", {0x3837, 0x6011, L"V9 Pro 2", {kMouse, {3, 0, 0xFF07, 0x0222, 64, 64, 0}}}, nullptr, 1000, 2},
    // A receiver's request, read back for 1500 ms.
    {40, 1, "Motospeed X6", {0x0BDA, 0xFFE0, L"2.4G Wireless Receiver", {kMouse, {4, 0, 0xFF00, 0x01, 33, 33, 0}}}, nullptr, 1500, 2},
    // 5 s of listening for a newly opened receiver's first two frames.
    {40, 2, "Xenta", {0x1D57, 0xFA65, L"2.4G Receiver", {kMouse, {1, 1, 0x0C, 0x01, 3, 0, 0}, {1, 2, 0x0A, 0x01, 5, 0, 0}}}, nullptr, 5000, 2, "XentaMice.NewMouseWhoseSecondFrameComesLastIsRead"},
    // One send, read 20 ms after it.
    {40, 3, "Delux M800", {0x248A, 0x5B2E, L"M800 Pro", {kMouse, {1, 0, 0xFF00, 0x01, 0, 0, 65}}, Feature::Zeros}, nullptr, 20, 2},
    // One request, read back for 1500 ms.
    {40, 4, "Ajazz status", {0x249A, 0x5C2E, L"2.4G Receiver", {kMouse, {2, 0, 0xFF02, 0x02, 33, 33, 0}}}, nullptr, 1500, 2},
    // One send, read 30 ms after it.
    {40, 5, "AJAZZ feature 5",
     {0x3151, 0x4011, L"AJ199 Max", {kMouse, {2, 3, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}, nullptr, 30, 2},
    // The first form read back for 700 ms, then the second for 800 ms.
    {40, 6, "AJAZZ 2255", {0xA8A5, 0x2255, L"2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}, nullptr, 700 + 800, 3},
    // The model query, polled 10 times 50 ms apart.
    {40, 7, "Wraith W1",
     {0x093A, 0x522C, L"Wraith W1 Receiver",
      {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x02, 0, 0, 65}}, Feature::Zeros}, nullptr, 10 * 50, 11},
    // The battery query, polled 10 times 50 ms apart.
    {40, 8, "Incott",
     {0x093A, 0x622C, L"Incott G23", {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x02, 0, 0, 65}},
      Feature::Zeros}, nullptr, 10 * 50, 11},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows21to40() { return kRows; }

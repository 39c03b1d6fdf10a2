#pragma once
// The device sides of the three Ajazz mouse chips.
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/sim_bus.h"

#include <memory>
#include <string_view>

// The 00 10 chip (249A receivers, 248A cables): interface 2, 33-byte input,
// output and feature reports without a report id. Its status answer carries the model
// text in bytes 4-7 and the sum of bytes 4-30 in byte 31 (counted from the
// first data byte).
Bytes ajazzStatusReport(std::string_view model, uint8_t charging, uint8_t level, uint8_t linked);
std::unique_ptr<SimExchangeDevice> addAjazzStatusMouse(SimBus& bus, uint16_t vid, uint16_t pid, const Bytes& answer);

// The 3151 chip: SetFeature 00 F7 makes feature report 5 read 05 00 00 level
// (`answer`, the bytes after the id); before it, report 5 stalls.
struct SimAjazzAjMouse {
    SimAjazzAjMouse(SimBus& bus, uint16_t pid, const Bytes& answer, std::wstring product = L"");
    SimAjazzAjMouse(const SimAjazzAjMouse&) = delete;
    SimAjazzAjMouse& operator=(const SimAjazzAjMouse&) = delete;
    SimCollection& collection;
    Bytes answer;
    bool asked = false;
};

// The 2255 chip (A8A5 receiver, A8A4 cable): answers 55 30 A5 output reports
// with AA 30 .. level charging; older firmware only the second, longer form.
struct SimAjazz139Mouse {
    SimAjazz139Mouse(SimBus& bus, uint16_t vid, uint8_t level, uint8_t charging, bool answersFirstForm = true,
                     int instance = 0);
    SimAjazz139Mouse(const SimAjazz139Mouse&) = delete;
    SimAjazz139Mouse& operator=(const SimAjazz139Mouse&) = delete;
    SimCollection& collection;
    uint8_t level, charging;
    bool answersFirstForm;
};

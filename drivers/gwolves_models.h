#pragma once
// G-Wolves model names and the PIDs of mice on their USB cable. Two drivers
// read G-Wolves mice (the 0x83 feature exchange first, the 17-byte command
// protocol for those that do not answer it) and name them alike.
#include <cstdint>

inline constexpr uint16_t kGwolvesVid = 0x33E4;

// Never null: unknown PIDs get "G-Wolves wireless mouse".
const wchar_t* gwolvesModelName(uint16_t pid);
// True when the PID is the mouse itself on its cable, not a receiver.
bool gwolvesIsCable(uint16_t pid);

#pragma once
// Keychron's two report protocols. The Nape Pro's raw-HID collection echoes a
// command in a 33-byte output report back at the head of its answer; the
// other Keychron mice and receivers take a 64-byte command frame whose bytes
// sum to 0xA1 and answer with the command and its argument in bytes 0 and 3.
#include "devices/hid_device.h"

#include <cstdint>
#include <span>

// How long a command's answer is waited for.
inline constexpr uint32_t kKeychronReplyMs = 600;

// The 65-byte output report of a command frame: report id 0, then cmd, 0,
// 0x81, arg, zeros and the checksum byte that makes the 64 bytes sum to 0xA1.
Bytes keychronTransactFrame(uint8_t cmd, uint8_t arg);

// Sends the command bytes as a 33-byte output report and waits for an input
// report that begins with them and is at least two bytes longer.
bool keychronEchoCommand(HidDevice& device, std::span<const uint8_t> command, Bytes& reply);

// Sends one command frame and waits for its answer: more than 12 bytes, cmd in
// byte 0 and arg in byte 3.
bool keychronTransact(HidDevice& device, uint8_t cmd, Bytes& reply, uint8_t arg);

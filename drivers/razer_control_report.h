#pragma once
// The Razer control report: a 90-byte feature report (91 with its report id
// 0) that Razer mice, keyboards and their receivers answer in place. A
// request carries a transaction id, a data size, a command class and id, and
// an XOR check byte; the reply echoes them with a status in byte 1 and 80
// bytes of data. Which transaction id a device answers depends on its model.
#include "devices/hid_device.h"

#include <cstdint>
#include <span>

constexpr size_t kRazerReportLength = 91;
constexpr size_t kRazerDataLength = 80;
constexpr uint8_t kRazerCommandLevel = 0x80;     // data byte 1: level 0..255
constexpr uint8_t kRazerCommandCharging = 0x84;  // data byte 1: 1 while charging

// What razerFeatureTransact returns.
enum RazerTransactResult : int32_t {
    kRazerDone = 0,      // data holds the reply
    kRazerTimedOut = 1,  // the device lost its wireless peer
    kRazerFailed = 2,    // failed or not supported
    kRazerNoAnswer = 3,  // no valid reply, or the request could not be sent
};

// The request, report id first, with the XOR of bytes 3..88 in byte 89.
Bytes buildRazerControlRequest(uint8_t transactionId, uint8_t commandId);

// The one transaction id a model answers; 0 when the model is not listed
// and the default ids are to be tried.
uint8_t razerTransactionIdFor(uint16_t pid);
// The ids tried, in order, for a model that is not listed.
std::span<const uint8_t> razerDefaultTransactionIds();

// One command: sends the request, then reads the reply in place up to eight
// times, sending again unless the device said it is busy. On kRazerDone,
// data receives the 80 reply data bytes. The device's product id chooses the
// wait before each read: listed models answer within 5 ms.
int32_t razerFeatureTransact(HidDevice& device, uint8_t transactionId, uint8_t commandId, Bytes& data);

/*
 * Waits for the AA 30 input report that answers the 55 30 A5 requests.
 */
#include "drivers/ajazz_reply.h"

bool ajazzWaitReply(HidDevice& device, Bytes& reply, uint32_t timeoutMs) {
    return listenForInput(device, Deadline::after(timeoutMs), [&](const Bytes& report) {
        if (report.size() < 10 || report[0] != 0xAA || report[1] != 0x30) return false;
        reply = report;
        return true;
    });
}

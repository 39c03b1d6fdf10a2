/*
 * Drives the device side through the feature hooks of three collections. A set of report 09
 * records the command and resets the read count. Each get of report 09 answers from that command
 * and the number of reads since it.
 */
#include "tests/sim/wraith_mouse.h"

#include <algorithm>

SimWraithMouse::SimWraithMouse(SimBus& bus, uint16_t pid, uint8_t modelId_, int instance)
    : status(bus.add(simHidPath(0x093A, pid, 1, 1, instance), 0x093A, pid, 0xFF05, 0x0001, 8, 0, 0)),
      settings(bus.add(simHidPath(0x093A, pid, 1, 2, instance), 0x093A, pid, 0xFF05, 0x0003, 0, 0, 17)),
      feature(bus.add(simHidPath(0x093A, pid, 1, 3, instance), 0x093A, pid, 0xFF05, 0x0002, 0, 0, 65)),
      modelId(modelId_) {
    settings.onSetFeature = [](const Bytes& request) { return !request.empty() && request[0] == 0x05; };
    settings.onGetFeature = [](uint8_t id, Bytes&) { return id == 0x05; };
    feature.onSetFeature = [this](const Bytes& request) {
        if (request.size() < 3 || request[0] != 0x09) return false;
        asked_ = request[1];
        polls_ = 0;
        // Only a model query resets the wake count, so the status report is queued just on the
        // wakesBeforeStatus-th wake after it.
        if (asked_ == 0x8F) wakesSinceQuery_ = 0;
        if (asked_ == 0x86) {
            wakes.push_back(request[2]);
            if (++wakesSinceQuery_ == wakesBeforeStatus && !statusReport.empty())
                status.queueInput(statusReport, statusDelayMs);
        }
        return true;
    };
    feature.onGetFeature = [this](uint8_t id, Bytes& report) {
        if (id != 0x09) return false;
        const int poll = polls_++;
        report[1] = 0x00;
        if (asked_ == 0x8F && modelId != 0 && poll >= modelLatePolls) {
            report[1] = 0x8F;
            report[3] = modelId;
        } else if (asked_ == 0x86) {
            if (poll >= wakeLatePolls) report[1] = 0x86;
        } else if (asked_ == 0x89 && !battery.empty()) {
            report[1] = 0x89;
            // Copies the battery bytes over the front of the report, id included, cut to the
            // report's size.
            if (poll >= batteryLatePolls) std::copy_n(battery.begin(), std::min(battery.size(), report.size()), report.begin());
        }
        return true;
    };
}

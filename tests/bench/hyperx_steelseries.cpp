// HyperX and SteelSeries gear of the benchmark: a Cloud III dongle, a Cloud
// Stinger Core, a Pulsefire Haste 2, an Arctis Nova 7, an Arctis Nova Elite
// base station, and a Rival 650 on its cable and through its receiver.
#include "tests/sim/hyperx_responder.h"
#include "tests/sim/steelseries_responder.h"

#include <memory>
#include <vector>

void addHyperXDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimHyperXDevice>> devices;
    auto cloudIII = std::make_unique<SimHyperXCloudIII>(bus, 0x05B7);
    cloudIII->battery = {true, 72, false, 3950};
    auto stinger = std::make_unique<SimHyperXStinger>(bus, 0x0951, 0x1713);
    stinger->battery.millivolts = 3900;
    stinger->busyReplies = 2;
    auto haste = std::make_unique<SimHyperXShort>(bus, 0x0F98, SimHyperXShort::Model::Haste2);
    haste->battery = {true, 58, false, 3850};
    devices.push_back(std::move(cloudIII));
    devices.push_back(std::move(stinger));
    devices.push_back(std::move(haste));
}

void addSteelSeriesDevices(SimBus& bus) {
    static std::vector<std::unique_ptr<SimSteelSeriesDevice>> devices;
    static std::unique_ptr<SimNovaEliteBase> novaElite;
    using Model = SimSteelSeriesDevice::Model;
    auto nova7 = std::make_unique<SimSteelSeriesDevice>(bus, 0x2202, Model::Nova7);
    nova7->fourSteps = true;
    nova7->battery = {true, 50, false};
    auto rivalCable = std::make_unique<SimSteelSeriesDevice>(bus, 0x172B, Model::Rival);
    rivalCable->battery = {true, 90, true};
    auto rivalReceiver = std::make_unique<SimSteelSeriesDevice>(bus, 0x1726, Model::Rival);
    rivalReceiver->battery = {true, 90, false};
    novaElite = std::make_unique<SimNovaEliteBase>(bus);
    novaElite->battery = {true, 66, false};
    devices.push_back(std::move(nova7));
    devices.push_back(std::move(rivalCable));
    devices.push_back(std::move(rivalReceiver));
}

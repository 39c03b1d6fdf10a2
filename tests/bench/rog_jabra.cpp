// ASUS ROG and Jabra devices of the benchmark: an Omni receiver with a mouse
// whose own dongle is plugged in too, a Pelta headset, and a Jabra Link
// dongle whose headset is on.
#include "tests/sim/jabra_link.h"
#include "tests/sim/rog_responder.h"

#include <memory>
#include <vector>

void addRogJabraDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimRogOmniReceiver>> receivers;
    static std::vector<std::unique_ptr<SimRogEndpoint>> dongles;
    static std::vector<std::unique_ptr<SimRogHeadset>> headsets;
    static std::vector<std::unique_ptr<SimJabraLink>> jabra;
    receivers.push_back(std::make_unique<SimRogOmniReceiver>(bus));
    receivers.back()->paired = {0x1A94};
    dongles.push_back(std::make_unique<SimRogEndpoint>(bus, 0x0B05, 0x1A92, 0, 0, 0, true, 5));
    headsets.push_back(std::make_unique<SimRogHeadset>(bus, 0x1B84));
    jabra.push_back(std::make_unique<SimJabraLink>(bus, 0x24C7));
}

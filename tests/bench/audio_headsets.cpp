// Audio gear of the benchmark: an Audeze Maxwell on its dongle, an Alienware
// AW920H, an INZONE H9 II, a headset behind a BT600 adapter, a Fractal Scape
// on its dongle, a MOONDROP GM01 Pro through its receiver and a MAONO PD200W.
#include "tests/sim/audio_dongles.h"
#include "tests/sim/bt600_adapter.h"
#include "tests/sim/ff13_headsets.h"
#include "tests/sim/inzone_receiver.h"

#include <memory>

void addAudioHeadsets(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::unique_ptr<SimAudezeMaxwell> maxwell;
    static std::unique_ptr<SimAlienwareAw920h> alienware;
    static std::unique_ptr<SimInzoneReceiver> inzone;
    static std::unique_ptr<SimBt600Adapter> bt600;
    static std::unique_ptr<SimFractalScape> scape;
    static std::unique_ptr<SimMoondropGm01> moondrop;
    static std::unique_ptr<SimMaonoPd200w> maono;

    maxwell = std::make_unique<SimAudezeMaxwell>(bus, 0x4B19);
    alienware = std::make_unique<SimAlienwareAw920h>(bus);
    inzone = std::make_unique<SimInzoneReceiver>(bus, 0x0FA8, false);
    bt600 = std::make_unique<SimBt600Adapter>(bus);
    scape = std::make_unique<SimFractalScape>(bus, 0x0001);
    moondrop = std::make_unique<SimMoondropGm01>(bus, false);
    maono = std::make_unique<SimMaonoPd200w>(bus);
}

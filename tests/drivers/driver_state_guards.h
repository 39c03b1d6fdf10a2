#pragma once
// Driver state that outlives a scan but never a test. Declared after its
// SimBus, a guard clears the state before the bus checks for leaked handles.
#include "drivers/airpods_beats.h"
#include "drivers/apple_advertisements.h"
#include "drivers/astro_headsets.h"
#include "drivers/atk_hid_devices.h"
#include "drivers/audeze_maxwell.h"
#include "drivers/eightbitdo_controllers.h"
#include "drivers/endgame_4k_receiver.h"
#include "drivers/headsetcontrol.h"
#include "drivers/hyperx.h"
#include "drivers/jabra_link.h"
#include "drivers/more_mice.h"
#include "drivers/rapoo_mice.h"
#include "drivers/razer_headsets.h"
#include "drivers/rog_devices.h"
#include "drivers/sony_inzone.h"
#include "drivers/vaxee_mice.h"
#include "drivers/xbox_controllers.h"
#include "drivers/xenta_mice.h"
#include "drivers/zowie_mice.h"

struct KeptHandlesGuard {
    KeptHandlesGuard() { resetRapooHandles(); }
    ~KeptHandlesGuard() { resetRapooHandles(); }
};

struct ZowieStateGuard {
    ZowieStateGuard() { resetZowieState(); }
    ~ZowieStateGuard() { resetZowieState(); }
};

// Every driver's state at once: kept handles, caches, remembered models,
// sequence numbers and the advertisement watcher. For tests that run any
// step of the chain on a bus of their own.
struct ChainStateGuard {
    ChainStateGuard() { reset(); }
    ~ChainStateGuard() { reset(); }
    static void reset() {
        resetRapooHandles();
        resetXentaStates();
        resetZowieState();
        resetAirPodsWatcher();
        resetAppleAdvertisements();
        resetAstroState();
        resetAtkV75xState();
        resetAudezeFirstSeen();
        resetEightBitDoState();
        resetEndgameModelCache();
        resetHeadsetControl();
        resetHyperXDriverState();
        resetJabraState();
        resetDeluxSequence();
        resetWraithModelIds();
        resetRazerHeadsetState();
        resetRogState();
        resetInzoneSequence();
        resetVaxeeLastReadings();
        resetXboxControllerState();
    }
};

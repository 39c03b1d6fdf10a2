#pragma once
// The settings store as the updater reads and writes it.
#include "support/updater.h"

UpdateSettings updateSettingsFromStore();

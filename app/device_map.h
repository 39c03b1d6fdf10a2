#pragma once
// Changes to the UI thread's list of known devices (deviceMap, in
// state/display_state.h): every poll's readings are merged in,
// devices that drop out stay for their grace period as asleep with their last
// known level, and the user's hidden set and order decide what is shown where.
#include "app/poll_results.h"
#include "state/display_state.h"

#include <memory>
#include <string>

// Folds one poll's readings into deviceMap, then refreshes the display.
void mergePollResults(std::unique_ptr<ReadingVector> readings);

// Moves a visible device one place (delta -1 or +1) and stores the new order.
void moveDeviceInOrder(const std::wstring& key, int delta);

// HiddenDevices and DeviceOrder as stored, into their globals.
void readDeviceLists();

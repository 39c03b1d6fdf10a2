#pragma once
// A simulated answer to "is the user busy?" behind the platform seam.
//
// A SimNotificationState installs a copy of the table in force (so it stacks
// on a SimBus) whose SHQueryUserNotificationState gives the object's result
// and state and counts the questions. Under a SimBus without one the user
// accepts notifications, as Wine always answers.
//
// Single-threaded: install it only while no other thread uses the seam.
#include "devices/win32_api.h"

class SimNotificationState {
public:
    explicit SimNotificationState(QUERY_USER_NOTIFICATION_STATE state, HRESULT result = S_OK);
    ~SimNotificationState();
    SimNotificationState(const SimNotificationState&) = delete;
    SimNotificationState& operator=(const SimNotificationState&) = delete;

    QUERY_USER_NOTIFICATION_STATE state;
    HRESULT result;
    int queries = 0;

    static SimNotificationState* current();

private:
    const Win32Api* previous_;
    Win32Api api_{};
};

// The seam entry point SimBus installs: the current SimNotificationState, else
// a user who accepts notifications.
HRESULT WINAPI simQueryUserNotificationState(QUERY_USER_NOTIFICATION_STATE* state);

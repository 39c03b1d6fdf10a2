/*
 * Stands in for SHQueryUserNotificationState. While a SimNotificationState is installed, each
 * query is counted and gets that object's result, and its state only on success; with none
 * installed, notifications are accepted. Construction installs a modified copy of the table in
 * force, and destruction puts the earlier table back.
 */
#include "tests/sim/sim_notification.h"

namespace {

SimNotificationState* installedState = nullptr;

}  // namespace

HRESULT WINAPI simQueryUserNotificationState(QUERY_USER_NOTIFICATION_STATE* state) {
    // A null pointer is refused before anything is counted.
    if (!state) return E_INVALIDARG;
    if (!installedState) {
        *state = QUNS_ACCEPTS_NOTIFICATIONS;
        return S_OK;
    }
    ++installedState->queries;
    if (SUCCEEDED(installedState->result)) *state = installedState->state;
    return installedState->result;
}

SimNotificationState* SimNotificationState::current() {
    return installedState;
}

SimNotificationState::SimNotificationState(QUERY_USER_NOTIFICATION_STATE s, HRESULT r)
    : state(s), result(r), previous_(&win32()) {
    api_ = *previous_;
    api_.SHQueryUserNotificationState = simQueryUserNotificationState;
    installedState = this;
    installWin32Api(&api_);
}

SimNotificationState::~SimNotificationState() {
    installWin32Api(previous_);
    installedState = nullptr;
}

#pragma once
// The Xbox controller driver's process-wide state: the raw-controller
// factory (asked for once) and the XInput entry points (looked up once).

// Forgets both, so the next scan asks again; for tests only.
void resetXboxControllerState();

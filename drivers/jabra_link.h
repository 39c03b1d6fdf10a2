#pragma once
// Jabra Link dongles: the pieces tests reach apart from a scan.

// The sequence counter back to 0 and every cached headset name forgotten.
void resetJabraState();

#pragma once
// The Endgame Gear 4k receiver remembers, per receiver path, the model name
// of the mouse it last saw awake, for the life of the process.

// Forgets every remembered model name (tests start from a fresh process).
void resetEndgameModelCache();

#pragma once
// Process-wide state of the further mice drivers, reset between tests.

// The Delux M800 request number starts again from 0.
void resetDeluxSequence();

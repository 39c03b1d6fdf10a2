#pragma once
// ASUS ROG devices: the pieces tests reach apart from a scan.

// Forgets which Omni-receiver devices have ever answered awake.
void resetRogState();

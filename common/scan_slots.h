#pragma once
// Scan slots bound how many scan tasks (liveries, airports) run at once. The
// launching loop waits for a free slot and takes it; every task releases its
// slot once when it ends, also after a failure.
#include <atomic>

namespace skt {

extern std::atomic<int> g_maxScanTasks;   // set at start-up from the hardware threads
extern std::atomic<int> g_busyScanTasks;  // scan tasks running now

// Sets the number of slots from the platform's hardware thread count; a
// count of 0 (unknown) still gives one slot, so a wait can always end.
void gf_setMaxScanTasks(unsigned hardwareThreads);

// Returns when g_busyScanTasks < g_maxScanTasks, blocking until a release
// frees a slot. It does not take the slot: the caller increments
// g_busyScanTasks right after it returns.
void gf_waitForScanSlot();
// Waits as gf_waitForScanSlot and takes the slot in the same step.
void gf_takeScanSlot();
// Frees one slot and wakes a waiting launcher.
void gf_releaseScanSlot();

}  // namespace skt

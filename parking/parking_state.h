#pragma once
// The state of static parking at the current park airport that the stand
// choice, the learning of stand use, the park airport list and the learned
// save share: the learned-update counter behind the window's "# updates",
// the user's reserved stand, the flags that gate soft learning and the
// "Re-read" request, the record of the loaded park-airport file, and the
// removal at the reserved stand that the list's tests replace.
#include "airportdata/park_airport_state.h"
#include "common/guarded_text.h"

#include <atomic>
#include <functional>

namespace skt {

// Learned stand changes since the park airport's file was loaded or its
// learned file saved. The service thread counts; the exit thread's save reads
// and clears it.
extern std::atomic<int> g_learnedUpdates;
// Counts one learned update; g_standUpdateCount (the window) follows, and the
// parking band is invalidated when it changed.
void gf_addLearnedUpdate();

// The user's reserved stand at the park airport (from the park airport
// list); empty when none. Painted by the user-interface thread.
extern GuardedText g_reservedStand;
// The loaded file is poor enough that soft learning may be used.
extern std::atomic<bool> g_softLearningAllowed;
// Static parking is being calculated or placed (the parking controls are
// locked meanwhile).
extern std::atomic<bool> g_staticParkingBusy;
// What gf_readApf read of the park airport's file, with the learned path it
// used; emptied before each load (service thread, the exit thread's save).
extern ParkAirportRecord g_parkAirportRecord;

// The removal at the reserved stand, as the park airport list calls it: the
// real one unless a test puts its own in its place.
struct ParkingHooks {
    // Removes the static (else a parked live) aircraft at g_reservedStand.
    std::function<void()> removeStaticAtReservedStand;
};
void gf_setParkingHooks(ParkingHooks hooks);
void lf_removeStaticAtReservedStand();

}  // namespace skt

// The shared state of static parking and its one outside hook.
#include "parking/parking_state.h"

#include "common/display.h"
#include "parking/static_removals.h"

#include <utility>

namespace skt {

// Keeps the shared values as globals, passes each new update count to the window's counter, and
// routes the removal at the reserved stand through a replaceable hook.
std::atomic<int> g_learnedUpdates{0};
GuardedText g_reservedStand;
std::atomic<bool> g_softLearningAllowed{false};
std::atomic<bool> g_staticParkingBusy{false};
ParkAirportRecord g_parkAirportRecord;

namespace {
ParkingHooks g_parkingHooks;
}  // namespace

void gf_addLearnedUpdate() {
    const int count = g_learnedUpdates.fetch_add(1) + 1;
    // The exchange returns the count shown before, so going from 4 to 5 invalidates the band while
    // 5 to 5 does not.
    if (g_standUpdateCount.exchange(count) != count) gf_invalidateBand(Band::parking);
}

void gf_setParkingHooks(ParkingHooks hooks) { g_parkingHooks = std::move(hooks); }

void lf_removeStaticAtReservedStand() {
    if (g_parkingHooks.removeStaticAtReservedStand) {
        g_parkingHooks.removeStaticAtReservedStand();
    } else {
        gf_removeStaticAtReservedStand();
    }
}

}  // namespace skt

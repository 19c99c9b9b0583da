#pragma once
// The static parking calculation: which stands of the park airport get a
// static aircraft and which aircraft, from the stands' schedule options that
// hold now or in the half-hours before, real options before soft ones, up to
// the wanted count. Also serves the renewal with live stayers taken out, and
// the lock of the parking controls while statics are calculated or placed.
// Service thread.
#include "common/time.h"
#include "common/utilities.h"
#include "parking/static_parking.h"

#include <cstddef>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace skt {

// Raises g_staticParkingBusy and disables the nine parking controls (the
// edits parking_percentage, CUSTOM_MAX_PARK, MAX_FIT_FL, the check boxes
// INITIAL_LOAD_ONLY, PARK_FAKE, PARK_SOFT, WEEK, "Flush static" and "Re-read").
void gf_lockParkingControls();
// Lowers g_staticParkingBusy, sets the renewal minutes to 19 and enables the
// nine controls again.
void lf_unlockParkingControls();
// The full calculation for a newly loaded park airport.
void lf_calculateStaticParking();
// The wanted number of statics (max park); sets g_maxParkCount and
// g_maxParkPercent.
int lf_wantedStaticCount();
// Adds candidates until existing (stands already taken) plus the candidates
// reach wanted: a real pass, then, when short and PARK_SOFT or PARK_FAKE is
// on, a soft pass. Each pass that kept candidates logs how many it kept.
void lf_fillCandidates(WeekSlot now, int wanted, int existing);
// The sweeps of one pass for fit 0, 1, ... MAX_FIT; true when the allocated
// stands reached wanted. The sweep that reached it stays in sweep (the caller
// trims its surplus); earlier sweeps are appended to g_staticCandidates. Sets
// g_realFitReached / g_softFitReached.
bool lf_fitStands(WeekSlot now, int kind, int wanted, std::vector<StaticCandidate>& sweep);
// One sweep of the stands for fit k: found candidates are appended to sweep
// and their stands allocated, their neighbours blocked. An option whose
// aircraft is live or already has a stand (in g_staticCandidates, in this
// sweep, among the live stayers) is refused: out of play until the renewal
// clears the refusals. Never throws; an exception ends the sweep, logged.
void lf_searchStands(WeekSlot now, int kind, int fitOffset, std::vector<StaticCandidate>& sweep);
void lf_dropLastCandidates(int n);
void lf_shuffleAndTrimCandidates(int n, std::vector<StaticCandidate>& sweep);
void lf_markReservedStands();
WeekSlot lf_logWeekTime();
// Ends the reader's collection of live callsigns and makes them g_liveNames.
void lf_takeLiveNames();
// Puts every refused option of g_stands back into play (the renewal, where
// it numbers the options anew).
void lf_clearRefusals();

// Fisher-Yates on the calling thread's engine: element i (1 .. n-1) swapped
// with one drawn uniformly from 0..i. Draws whatever RANDOM says; callers
// test the setting.
template <typename T>
void lf_fisherYates(std::vector<T>& items) {
    RandomDraws draws;
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::uniform_int_distribution<std::size_t> pick(0, i);
        const std::size_t j = pick(draws);
        if (j != i) std::swap(items[i], items[j]);
    }
}

// The nine parking controls (parking_percentage, CUSTOM_MAX_PARK, MAX_FIT_FL,
// INITIAL_LOAD_ONLY, PARK_FAKE, PARK_SOFT, WEEK, "Flush static", "Re-read")
// enabled or disabled through their handles; any thread (the changes are
// posted to the window's thread).
void gf_enableParkingControls(bool enabled);

// The lock's switch of the controls: gf_enableParkingControls unless a test
// puts its own in its place to see the lock's order.
struct ParkingControlHooks {
    std::function<void(bool enabled)> enableParkingControls;
};
void gf_setParkingControlHooks(ParkingControlHooks hooks);

}  // namespace skt

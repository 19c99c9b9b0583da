// The parking renewal, every 20 minutes at the park airport: the live aircraft
// that stay on their stands are collected (those parked too long without a
// report are taken away), the stands are fitted again for now around them,
// the statics present are kept or listed for removal, the ones whose flight
// leaves next become candidates under the departure callsign, and the total
// is cut back to max park before the removals are carried out. Placement then
// takes the new candidates.
#include "parking/parking_renewal.h"

#include "common/display.h"
#include "common/message_lines.h"
#include "parking/static_calculation.h"
#include "parking/static_placement.h"
#include "parking/stand_choice.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>

namespace skt {

namespace {

// The stand flags of the last calculation cleared. The options come
// back into play by clearing their refusals; their ids stay as they are,
// because the learning of live aircraft at the stands holds option ids, and
// numbering them anew would point an entry at another aircraft's option.
void lf_resetStandsForRenewal() {
    for (auto& stand : g_stands) {
        stand.allocated = false;
        stand.reserved = false;
        stand.blocked = false;
    }
}

// The last resort of the cut-back: the stayer parked longest leaves with its
// aircraft. A stand that holds no such aircraft any more drops the stayer
// alone.
void lf_removeLastStayer() {
    const LiveStayer stayer = g_liveStayers.back();
    g_liveStayers.pop_back();
    for (auto& a : g_liveAircraft) {
        if (a.standNumber == stayer.standNumber && lf_parkedAndPresent(a)) {
            gf_removeAircraft(a);
            return;
        }
    }
}

// A static the simulator has not confirmed yet is not decided (it has no
// object to remove), but its stand is taken like a live stayer's: the fit
// leaves it out, and it counts towards wanted. Returns their number.
int lf_holdStandsOfStaticsBeingCreated() {
    int held = 0;
    for (const auto& s : g_staticAircraft) {
        if (s.simState == kPresent || !lf_staticHoldsStand(s)) continue;
        if (ParkPosition* stand = lf_standByNumber(s.standNumber)) stand->allocated = true;
        ++held;
    }
    return held;
}

// The cut-back: candidates, kept statics and live stayers cut back to wanted, in
// that order. Live aircraft are taken only when removals for the count are
// allowed: not with INITIAL_LOAD_ONLY, and not with max park 0, where the
// balance keeps them too. Statics being created count but are not taken.
void lf_cutBackToWanted(int wanted, int beingCreated) {
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.fitOffset < b.fitOffset; });
    const bool liveMayGo = !g_INITIAL_LOAD_ONLY.current && wanted > 0;
    long excess = static_cast<long>(g_staticCandidates.size() + g_liveStayers.size() + g_keptStatics.size()) +
                  beingCreated - wanted;
    while (excess > 0) {
        if (!g_staticCandidates.empty()) {
            g_staticCandidates.pop_back();
        } else if (!g_keptStatics.empty()) {
            KeptStatic& last = g_keptStatics.back();
            g_staticRemovals.push_back(StaticRemoval{std::move(last.name), last.standNumber});
            g_keptStatics.pop_back();
        } else if (liveMayGo && !g_liveStayers.empty()) {
            lf_removeLastStayer();
        } else {
            break;
        }
        --excess;
    }
}

// The removals, from the last to the first. The static of the removal's
// name is taken when it is on the stand; otherwise the first on the stand
// that is present or already being removed.
void lf_carryOutRemovals() {
    while (!g_staticRemovals.empty()) {
        const StaticRemoval removal = std::move(g_staticRemovals.back());
        g_staticRemovals.pop_back();
        AircraftObject* first = nullptr;
        AircraftObject* named = nullptr;
        for (auto& s : g_staticAircraft) {
            if (s.standNumber != removal.standNumber || (s.simState != kPresent && s.simState != kRemoving)) continue;
            if (first == nullptr) first = &s;
            if (s.callsign == removal.name) {
                named = &s;
                break;
            }
        }
        if (AircraftObject* s = named != nullptr ? named : first) gf_removeAircraft(*s);
    }
}

}  // namespace

void gf_adjustParking() {
    // The time now, the live names seen since the first phase, the controls locked.
    const WeekSlot now = lf_logWeekTime();
    lf_takeLiveNames();
    gf_lockParkingControls();
    g_softPositionsUsed = false;
    gf_invalidateWindow();

    // What the last renewal listed, its stand flags and refusals, cleared.
    g_staticRemovals.clear();
    g_keptStatics.clear();
    g_liveStayers.clear();
    g_staticCandidates.clear();
    lf_resetStandsForRenewal();
    lf_clearRefusals();

    // The live stayers; live aircraft beyond the wanted count go, parked longest first.
    lf_markReservedStands();
    const int wanted = lf_wantedStaticCount();
    lf_collectLiveStayers();
    const int stayers = static_cast<int>(g_liveStayers.size());
    if (wanted > 0 && stayers > wanted && !g_INITIAL_LOAD_ONLY.current) {
        const int excess = stayers - wanted;
        gf_showMessage(fmt::format("Parking adjustments: {} more live ac than wanted", excess), true);
        lf_removeLongestParkedLive(excess);
        g_liveStayers.clear();
        lf_collectLiveStayers();
    }

    // The stayers' stands are taken; the rest is fitted for now.
    for (auto& stand : g_stands) {
        const bool held = std::any_of(g_liveStayers.begin(), g_liveStayers.end(),
                                      [&](const LiveStayer& s) { return s.standNumber == stand.number; });
        if (held) lf_markStandAllocated(stand);
    }
    const int beingCreated = lf_holdStandsOfStaticsBeingCreated();
    const int existing = static_cast<int>(g_liveStayers.size()) + beingCreated;
    if (wanted > existing) lf_fillCandidates(now, wanted, existing);

    // Each static against the new candidates; leaving ones re-made.
    for (const auto& s : g_staticAircraft) lf_checkStaticStays(now, s);
    lf_sortKeptStatics(now);
    lf_markLeavingStatics(now);
    lf_remakeLeavingStatics(now);

    // Cut back to wanted; placement takes the candidates best fit first.
    lf_cutBackToWanted(wanted, beingCreated);
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.fitOffset > b.fitOffset; });
    gf_showMessage(fmt::format("Parking adjustments: {} to be removed, {} to be added\n", g_staticRemovals.size(),
                               g_staticCandidates.size()),
                   true);

    // The removals carried out; the controls stay locked while candidates wait.
    lf_carryOutRemovals();
    if (!g_staticCandidates.empty()) gf_lockParkingControls();
}

}  // namespace skt

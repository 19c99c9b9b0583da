// Removal of static aircraft: by the whole set, by the reserved stand and by
// the live twin.
#include "parking/static_removals.h"

#include "parking/parking_state.h"
#include "simlink/command_queues.h"
#include "stands/park_position.h"

#include <mutex>
#include <vector>

namespace skt {

namespace {

// Number of the stand with that id, 0 when none.
int lf_standNumberNamed(const std::string& name) {
    std::lock_guard lock(g_standsMutex);
    for (const auto& stand : g_stands) {
        if (stand.id == name) return stand.number;
    }
    return 0;
}

}  // namespace

void gf_removeAllStatics() {
    for (auto& s : g_staticAircraft) {
        if (s.simState == kPresent) {
            gf_removeAircraft(s);
        } else if (s.simState == kCreating) {
            gf_withdrawCreation(s);
        }
    }
    // No pass over the list is under way: the withdrawn ones go now.
    gf_compactDroppedStatics();
}

void gf_removeStaticAtReservedStand() {
    const std::string name = g_reservedStand.get();
    if (name.empty()) return;
    const int number = lf_standNumberNamed(name);
    if (number == 0) return;
    for (auto& s : g_staticAircraft) {
        if (s.simState == kPresent && s.standNumber == number) {
            gf_removeAircraft(s);
            return;
        }
    }
    for (auto& a : g_liveAircraft) {
        if (a.motionPhase == kPhaseParked && a.simState == kPresent && a.standNumber == number) {
            gf_removeAircraft(a);
            return;
        }
    }
}

void gf_removeStaticTwinOfLive(const LiveAircraft& aircraft) {
    if (!aircraft.onGround || aircraft.simState != kPresent) return;
    const std::string name = aircraft.callsign + "*";
    for (auto& s : g_staticAircraft) {
        if (s.simState != kPresent) continue;
        if (s.callsign == name || (!aircraft.registration.empty() && s.registration == aircraft.registration)) {
            gf_removeAircraft(s);
            return;
        }
    }
}

}  // namespace skt

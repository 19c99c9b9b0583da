#pragma once
// The traffic operations that the main loop, the exit sequence and a lost
// RealTraffic link (traffic/realtraffic_link.h) call on the live aircraft as
// a whole: removing all or one of them, handing every
// queued removal to the SimConnect thread at once, switching the navigation
// lights of the parked ones.
#include <string>

namespace skt {

// Both the static and the live list hold aircraft.
bool gf_staticAndLiveAircraft();
// The first live aircraft present in the simulator with exactly this callsign is removed.
void gf_removePresentLiveAircraft(const std::string& callsign);
// Present ones removed, queued creations withdrawn, or marked to be removed
// when created, candidates dropped (the exit, the loss of RealTraffic).
void gf_removeAllLiveAircraft();
// Every object id waiting in the removal queue, oldest first, to the
// SimConnect thread.
void gf_moveRemoveQueueToSimConnect();
// NAV_LIGHTS_SET with the value for every static aircraft present and every
// live aircraft present and parked.
void gf_setNavLightsOfParked(bool on);

}  // namespace skt

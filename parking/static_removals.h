#pragma once
// Taking static aircraft away: all of them ("Flush static", leaving the park
// airport, a stop), the one on the user's reserved stand, and the twin of a
// live aircraft (one aircraft is never shown twice). Service thread; the
// removal of all also runs on the exit thread after the readers stopped.
#include "traffic/aircraft_objects.h"

namespace skt {

// Every static aircraft: present ones removed, queued creations withdrawn
// (out of g_staticAircraft on return), ones already handed to SimConnect
// marked to be removed when created.
void gf_removeAllStatics();
// The static (else the parked live) aircraft on the stand named g_reservedStand.
void gf_removeStaticAtReservedStand();
// The first present static named like the live aircraft ("callsign*") or with
// its registration, when the live aircraft is present and on the ground.
void gf_removeStaticTwinOfLive(const LiveAircraft& aircraft);

}  // namespace skt

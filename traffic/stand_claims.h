#pragma once
// The two stand-conflict rules the motion calls when an aircraft takes a
// stand: a static aircraft at the stand makes way, and a taxiing aircraft that
// stops at the park airport claims a stand to taxi into.
#include "traffic/aircraft_objects.h"

namespace skt {

struct ParkPosition;

// true when the static aircraft stood at the stand (it is removed; the search ends).
bool lf_makeWay(const ParkPosition& stand, const LiveAircraft& aircraft, AircraftObject& staticAircraft);
// Claims a free stand near the newest sample and appends the taxi into it; true when taken.
bool lf_claimArrivalStand(LiveAircraft& aircraft, bool wide);

}  // namespace skt

#pragma once
// A live aircraft made from the first record of an id is only a candidate.
// In every tick while it is in state 0 admission decides whether it may
// enter the simulator now, must wait, or is dropped; when it passes, it gets
// a livery, a stand when it stands at the park airport, its initial attitude,
// and its creation is queued (state 1). The tests protect the user's
// aircraft, keep ghosts and blocked callsigns out, hold the number of live
// aircraft under MAX_LIVE, and create the object shortly before the first
// sample is due.
#include "traffic/aircraft_objects.h"

namespace skt {

void lf_startNewAircraft(LiveAircraft& aircraft);
void lf_placeNewAircraft(LiveAircraft& aircraft);
bool lf_matchLiveryCached(LiveAircraft& aircraft);
// The user lies near the aircraft's path: within 6 nm, less than 3000 ft
// apart in altitude, and within 4000 ft of the line through the head along
// the course to the next sample.
bool lf_passesCloseToUser(const LiveAircraft& aircraft);

}  // namespace skt

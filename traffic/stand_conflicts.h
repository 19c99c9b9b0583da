#pragma once
// Who keeps a stand at the park airport. A live aircraft takes a stand when
// it is created standing there (admission) or when it stops near one after
// taxiing in (an arrival claim); another live aircraft, its ghost, or a
// static aircraft may be there or next to it. These rules decide which
// aircraft stay and which are removed. Service thread.
#include "traffic/aircraft_objects.h"

#include <string_view>

namespace skt {

struct ParkPosition;

// The arriving-aircraft search radii (55 m wide, 20 m otherwise), nm.
inline constexpr double kArrivalSearchWideNm = 0.029697624190064796;
inline constexpr double kArrivalSearchNarrowNm = 0.010799136069114472;

// Admission: true when other holds the stand (the search stops); clears
// mayTake when the new aircraft may not take it, or removes other.
bool lf_resolveStandOccupant(int standNumber, std::string_view callsign, bool& mayTake, LiveAircraft& other);
// Admission, for each adjacent stand of the chosen one: true when other
// holds the adjacent stand; clears mayTake when it stands too close.
bool lf_adjacentStandBlocks(int adjacentStand, const LiveAircraft& aircraft, int chosenStand, bool& mayTake,
                            const LiveAircraft& other);
// A live aircraft takes the stand: true when the static aircraft stood there
// (the search stops). A present one is removed, a queued one withdrawn (or,
// when its request has left, removed as soon as it is created).
bool lf_makeWay(const ParkPosition& stand, const LiveAircraft& aircraft, AircraftObject& staticAircraft);
bool lf_makeWay(int standNumber, const LiveAircraft& aircraft, AircraftObject& staticAircraft);
// The pass over the static list with lf_makeWay, stopping at the first that
// stood at the stand: true when one did.
bool lf_staticsMakeWay(const ParkPosition& stand, const LiveAircraft& aircraft);

// An arriving aircraft that came to a stop claims a free stand near its
// newest sample and taxis into it: true when it took one.
bool lf_claimArrivalStand(LiveAircraft& aircraft, bool wide);
// Remove the live aircraft in an arrival's way: the holder of the stand
// (true when other held it) and close holders of adjacent stands.
bool lf_clearArrivalStand(int standNumber, const LiveAircraft& arriving, LiveAircraft& other);
void lf_clearAdjacentStand(int adjacentStand, const LiveAircraft& arriving, int targetStand, LiveAircraft& other);

// Called when an arriving aircraft leaves phase 5 for phase 2 without having
// parked: its claimed stand is given back (once, like every way out).
void lf_endArrivalClaim(LiveAircraft& aircraft);

}  // namespace skt

#pragma once
// The rules about other aircraft that admission and the merge consult:
// ghosts (a callsign followed by "_"), the farthest present aircraft that a
// new one may push out, and who holds a stand. Until those rules land these
// are their neutral forms: no ghost, none farther, every stand free.
#include "traffic/aircraft_objects.h"

#include <string_view>

namespace skt {

void lf_removeGhost(std::string_view callsign);
bool lf_hasGhostTwin(std::string_view callsign);
// true when no present live aircraft is farther than the distance (nothing removed).
bool lf_removeFarthest(double distanceNm);
bool lf_resolveStandOccupant(int standNumber, std::string_view callsign, bool& mayTake, const LiveAircraft& other);
bool lf_adjacentStandBlocks(int adjacentStand, const LiveAircraft& aircraft, int chosenStand, bool& mayTake,
                            const LiveAircraft& other);

}  // namespace skt

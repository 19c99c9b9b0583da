#include "traffic/ghosts_and_stands.h"

namespace skt {

void lf_removeGhost(std::string_view /*callsign*/) {}

bool lf_hasGhostTwin(std::string_view /*callsign*/) { return false; }

bool lf_removeFarthest(double /*distanceNm*/) { return true; }

bool lf_resolveStandOccupant(int /*standNumber*/, std::string_view /*callsign*/, bool& /*mayTake*/,
                             const LiveAircraft& /*other*/) {
    return false;
}

bool lf_adjacentStandBlocks(int /*adjacentStand*/, const LiveAircraft& /*aircraft*/, int /*chosenStand*/,
                            bool& /*mayTake*/, const LiveAircraft& /*other*/) {
    return false;
}

}  // namespace skt

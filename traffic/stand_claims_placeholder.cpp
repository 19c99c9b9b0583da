// Neutral forms of the stand-conflict rules until they land: nothing makes
// way and no stand is claimed, so arriving aircraft stop where their samples end.
#include "traffic/stand_claims.h"

namespace skt {

bool lf_makeWay(const ParkPosition& /*stand*/, const LiveAircraft& /*aircraft*/, AircraftObject& /*staticAircraft*/) {
    return false;
}

bool lf_claimArrivalStand(LiveAircraft& /*aircraft*/, bool /*wide*/) { return false; }

}  // namespace skt

// The taxi into a claimed stand in its simplest sound form, until the ground
// motion brings its own: one stopped sample on the stand, a second after the
// head falls due.
#include "traffic/stand_conflicts.h"

namespace skt {

void lf_appendStandApproach(LiveAircraft& a, double standLatitude, double standLongitude, double standHeading) {
    if (a.samples.empty()) return;
    PositionSample r = a.samples.front();
    r.latitude = standLatitude;
    r.longitude = standLongitude;
    r.altitude = a.simPosition.altitude;
    r.bank = a.simPosition.bank;
    r.dueTick = a.samples.front().dueTick + 100;
    r.groundSpeed = 0.0;
    r.track = standHeading * 57.29577951308232;
    r.airborne = false;
    r.stop = true;
    a.samples.push_back(r);
    a.courseToNextSample = standHeading;
}

}  // namespace skt

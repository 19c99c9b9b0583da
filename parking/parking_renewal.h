#pragma once
// The 20-minute renewal of static parking: live aircraft parked too long
// without a report go, the stands are fitted again for now around the live
// aircraft that stay, each static is kept or removed, statics whose flight
// leaves next are re-made under their departure callsign, and the total is
// cut back to max park. Service thread.
#include "common/time.h"
#include "traffic/aircraft_objects.h"

namespace skt {

void gf_adjustParking();
void lf_collectLiveStayers();
void lf_checkStaticStays(WeekSlot now, const AircraftObject& aircraft);
bool lf_checkStaticAgainstCandidates(WeekSlot now, const AircraftObject& aircraft, int neighbourNumber);
void lf_markLeavingStatics(WeekSlot now);

}  // namespace skt

#pragma once
// The 20-minute renewal of static parking: live aircraft parked too long
// without a report go, the stands are fitted again for now around the live
// aircraft that stay, each static is kept or removed, statics whose flight
// leaves next are re-made under their departure callsign, and the total is
// cut back to max park. Service thread.
#include "common/time.h"
#include "parking/static_parking.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"

namespace skt {

// Minutes a live aircraft may stand without a report before a renewal takes
// it away: a Heavy, and any other category.
inline constexpr int kHeavyStandMinutes = 180;
inline constexpr int kOtherStandMinutes = 90;

void gf_adjustParking();
// A live aircraft parked at its stand and present in the simulator.
bool lf_parkedAndPresent(const LiveAircraft& aircraft);
// Fills g_liveStayers (fewest minutes first) with the parked, present live
// aircraft; those that stood too long without a report are removed instead.
void lf_collectLiveStayers();

// Keeps a present static (a KeptStatic) or lists it in g_staticRemovals,
// against the candidates on and next to its stand and its stand's options.
void lf_checkStaticStays(WeekSlot now, const AircraftObject& aircraft);
// Decides the static against the first candidate on neighbour stand
// neighbourNumber that it would touch; false when none there touches it.
bool lf_checkStaticAgainstCandidates(WeekSlot now, const AircraftObject& aircraft, int neighbourNumber);
// Kept statics by the age of their since back from now, latest first: an
// order the week rule agrees with within a day, and still one when the since
// slots span Saturday to Monday.
void lf_sortKeptStatics(WeekSlot now);
// Sets leaves on the kept statics placed under their arrival callsign whose
// option is not booked in the half-hour after now.
void lf_markLeavingStatics(WeekSlot now);
// The per-option test of lf_markLeavingStatics: true when the option is the
// kept static's, and leaves was then decided from it (the next day's options
// of the stand decide at 23:30).
bool lf_optionLeavesNextSlot(WeekSlot now, KeptStatic& kept, const ParkPosition& stand, const StandOption& option);
// Kept statics whose flight leaves next are listed for removal and come back
// as candidates (stays false), which placement names after the departure
// callsign. The fit offset is the age of the static's since (at most 47), so
// the new static keeps it.
void lf_remakeLeavingStatics(WeekSlot now);

}  // namespace skt

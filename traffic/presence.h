#pragma once
// Between a queued creation and an aircraft that moves lie two exchanges with
// the simulator: the confirmation of the new object (object id, flight plan,
// static CG request) and, two seconds of light toggles later, its start state.
// A creation the simulator does not confirm in time is given up.
#include "simlink/sim_results.h"
#include "traffic/aircraft_objects.h"

namespace skt {

// The creation event of the live aircraft; false (nothing changed) for an
// object id of 2 or less.
bool lf_aircraftCreated(LiveAircraft& aircraft, const SimEvent& event);
void lf_setFlightPlan(LiveAircraft& aircraft);
// Engines, lights, throttle and flaps of a new live aircraft; state 2.
void lf_setStartState(LiveAircraft& aircraft);

// A creation that the simulator has not confirmed this long after its
// request left is given up.
inline constexpr std::int64_t kCreationTimeoutTicks = 3000;
// Gives up the live and static creations that waited too long (logged).
void lf_giveUpLateCreations();

}  // namespace skt

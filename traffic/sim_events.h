#pragma once
// The traffic manager's side of the simulator's answers: the SimEvent records
// the SimConnect thread queued are handled at the start of every traffic
// tick (new objects, ground data, static CG, removed objects, refused
// creations), and every creation is followed by its two-second light and
// start sequence.
#include "simlink/sim_results.h"
#include "traffic/aircraft_objects.h"

#include <string>
#include <vector>

namespace skt {

// Records of kinds 0 and 1 waiting for their light and start sequence
// (service thread).
extern std::vector<SimEvent> g_pendingLights;

void gf_processSimEvents();
void lf_handleSimEvent(const SimEvent& event);
void gf_allLightsToggle(SimEvent& record, bool& removed);
bool lf_staticParked(SimEvent& record, AircraftObject& aircraft);
void lf_objectGone(std::uint32_t objectId);
// Shows and logs the refusal, remembers the title; the twentieth raises
// error 81.
void reportCreationFailed(const AircraftObject& aircraft);
std::vector<std::string> gf_sortedFailedLiveries();

// Light toggles go out at these steps; the start at the last.
inline constexpr int kLightToggleStep1 = 50;
inline constexpr int kLightToggleStep2 = 100;
inline constexpr int kLightStartStep = 200;

}  // namespace skt

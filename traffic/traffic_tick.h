#pragma once
// The heartbeat of the traffic manager, once per 10 ms cycle while a flight
// runs: the simulator's results, a step of every live aircraft, one removal
// every 0.1 s and one creation every 0.5 s, at most two new traffic records
// merged or made into aircraft, the aircraft around the user asked for every
// 0.2 s, the user position every second. Also the reservation and the
// restart reset of every traffic container.
#include "traffic/aircraft_objects.h"

namespace skt {

extern bool g_trafficContainersReady;

void gf_trafficTick();
void gf_initTrafficContainers();
void gf_resetTraffic();

void lf_stepAllAircraft();
void lf_takeIncoming(TrafficRecord& record);
bool lf_mergeSample(LiveAircraft& aircraft, TrafficRecord& record);
bool lf_mergeIdentity(LiveAircraft& aircraft, TrafficRecord& record);
void lf_takeRoute(LiveAircraft& aircraft, const TrafficRecord& record);
bool lf_routeChange(LiveAircraft& aircraft, const TrafficRecord& record);
void lf_fillModelAndCreate(TrafficRecord& record);
void lf_createLiveAircraft(TrafficRecord& record);
bool lf_mayCreateAtAltitude(const TrafficRecord& record);

// The creation request of a live aircraft, from its simPosition.
CreateRequest lf_liveCreateRequest(const LiveAircraft& aircraft);

// Turn step (radians per tick), maximum climb per tick (feet) and push-back
// speed (knots) of a live aircraft of the category.
double lf_turnStepOf(int category);
double lf_maxClimbPerTickOf(int category);
double lf_pushbackSpeedOf(int category);

// Live aircraft present and not parked at a stand (the window's live count).
int gf_countLivePresent();

}  // namespace skt

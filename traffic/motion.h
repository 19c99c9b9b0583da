#pragma once
// The motion of live aircraft along their delayed samples: what the traffic
// manager, the ground-data handling, admission and the stand conflicts call.
// Each aircraft is flown 30 s behind RealTraffic, reaching each queued sample
// at its due tick; the frame (motion_frame.cpp) drives the per-tick steps and
// the intake of samples, the other motion_*.cpp files hold the filters, the
// airborne and ground legs and the stand manoeuvres.
#include "traffic/aircraft_objects.h"

namespace skt {

struct ParkPosition;

// The aircraft has reached its head (state 2, now >= the head's due tick).
void nextPosMain(LiveAircraft& aircraft);
// One tick of motion between samples.
void lf_motionTick(LiveAircraft& aircraft);
// A new sample for the aircraft (every kept record).
void lf_addSample(LiveAircraft& aircraft, const PositionSample& sample);
// Sets the due tick of sample 1 from a travel time in ticks, within the windows.
void lf_retimeNextSample(LiveAircraft& aircraft, double ticks);
// Speed of the leg from the head to sample 1, knots.
double lf_legSpeed(const LiveAircraft& aircraft);
// Touchdown reported by the simulator's ground data.
void lf_landed(LiveAircraft& aircraft);
// Before the object is removed and created again with another livery: the
// head at the current position, state 3.
void lf_prepareLiveryChange(LiveAircraft& aircraft);
// A cargo aircraft at a stand that is not marked as a cargo stand.
void lf_markCargoStand(LiveAircraft& aircraft);
// The static aircraft at and next to a stand a live aircraft takes make way.
void lf_clearStaticsAtStand(LiveAircraft& aircraft, int standNumber);
// The last two samples of a taxi into a claimed stand (queue cut to its head
// by the caller): the stand position at push-back speed, then a stop there.
void lf_appendStandApproach(LiveAircraft& aircraft, double standLatitude, double standLongitude, double standHeading);
// The sample queue never holds more than this plus one.
inline constexpr std::size_t kMaxQueuedSamples = 200;

}  // namespace skt

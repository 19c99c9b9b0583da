#pragma once
// The motion of live aircraft along their delayed samples. What the traffic
// manager calls of it is here; until the motion lands these are its simplest
// sound forms: a due sample puts the aircraft on its next sample, a new
// sample is appended with a rising due tick, and nothing else moves.
#include "traffic/aircraft_objects.h"

namespace skt {

// The aircraft has reached its head (state 2, now >= the head's due tick).
void nextPosMain(LiveAircraft& aircraft);
// One tick of motion between samples.
void lf_motionTick(LiveAircraft& aircraft);
// A new sample for the aircraft (every kept record).
void lf_addSample(LiveAircraft& aircraft, const PositionSample& sample);
// Touchdown reported by the simulator's ground data.
void lf_landed(LiveAircraft& aircraft);
// Before the object is removed and created again with another livery: the
// head at the current position, state 3.
void lf_prepareLiveryChange(LiveAircraft& aircraft);
// A cargo aircraft at a stand that is not marked as a cargo stand.
void lf_markCargoStand(LiveAircraft& aircraft);
// The static aircraft at and next to a stand a live aircraft takes make way.
void lf_clearStaticsAtStand(LiveAircraft& aircraft, int standNumber);
// The sample queue never holds more than this.
inline constexpr std::size_t kMaxQueuedSamples = 200;

}  // namespace skt

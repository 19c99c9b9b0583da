#pragma once
// Aircraft that give way to others: a static aircraft standing for a flight
// that now flies live (the replacement check, once a second), and the
// farthest live aircraft when the number of live aircraft is limited
// (MAX_LIVE, at admission and when the limit changes). Service thread; the
// user-interface thread only raises the request to enforce the limit.
#include "traffic/aircraft_objects.h"

#include <string_view>

namespace skt {

// True when the static aircraft (present) stands for the live one: same
// registration, or a callsign match with the coupled callsigns; logs which.
// shortCallsign is the live callsign without its last character.
bool sameRegcodeOrCallsign(const LiveAircraft& live, std::string_view shortCallsign, bool onGround,
                           const AircraftObject& staticAircraft);
// Once a second: the oldest of g_newLiveIds is examined and removes at most
// one static aircraft that stands for it.
void gf_replacementCheck();

// true when no present live aircraft is more than 0.1 nm farther from the
// user than the distance (nothing removed); otherwise the farthest such one
// is removed.
bool lf_removeFarthest(double distanceNm);
// Removes the farthest present live aircraft until no more than MAX_LIVE are
// present. Service thread, or the exit thread once the loop has stopped.
void gf_enforceMaxLive();
// Any thread (the MAX_LIVE edit box): the next traffic tick enforces the limit.
void gf_requestEnforceMaxLive();
// Service thread, each tick: serves a raised request.
void lf_serveMaxLiveRequest();

}  // namespace skt

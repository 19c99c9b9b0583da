#pragma once
// Once a second, live and static aircraft that would collide with the user's
// aircraft are taken out: on the ground, those within the two half wing
// spans of the user; in the air, a live aircraft on the runway ahead of a
// landing user or one whose line of flight passes the user closely. And
// live aircraft taxiing must not run through static parked aircraft.
// Service thread; nothing here logs except the static removals.
#include "common/geodesy.h"
#include "simlink/user_aircraft.h"
#include "traffic/aircraft_objects.h"

namespace skt {

// Where the user was at the last comparison of static aircraft on the ground.
extern LatLon g_lastUserCheckPosition;

// The lateral distance in feet of a point d nm away at that angle off a line.
double gf_lateralDistanceFt(double distanceNm, double angle);

// gf_distanceNm (a, b) <= limit, with the haversine skipped when the
// latitudes alone lie farther apart (the great-circle distance is never
// shorter than the distance along the meridian).
bool gf_withinNm(LatLon a, LatLon b, double limitNm);

// The traffic tick's copy of the user position, taken under its lock.
UserAircraftData lf_userPositionNow();
LatLon lf_userLatLonNow();
// The user's half wing span in nm; the database's largest until (or unless)
// the simulator told the user's model.
double lf_userHalfSpanNm();

// Removes the first live aircraft on the ground too close to the user, or
// else (once per user position) the first static one.
void gf_avoidUserCollisionGround();
// true when it removed the aircraft (present, on the runway ahead of a low
// user, or flying a line that passes the user).
bool gf_avoidUserCollisionAir(LiveAircraft& aircraft);
// gf_avoidUserCollisionAir over the live list until one is removed.
void gf_avoidUserCollisionAirAll();

// true when it removed the static aircraft for the live one.
bool avoidCollisionWithStatic(const LiveAircraft& live, AircraftObject& staticAircraft);
// Each live aircraft on the ground that moved since its last check removes
// at most one static aircraft in its way.
void gf_liveVersusStaticCheck();

}  // namespace skt

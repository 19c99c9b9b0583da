#pragma once
// What the motion files share among themselves: the operations of each
// concern that the others call, the category tables, and the small numeric
// helpers every leg uses. Longitudes and ticks are where sound motion is won
// or lost, so each has exactly one helper: longitude differences are always
// wrapped (an aircraft crossing 180 degrees goes the short way), and every
// travel time becomes ticks in one place that copes with zero, negative and
// non-finite speeds.
#include "common/geodesy.h"
#include "traffic/aircraft_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace skt {

// ---- Numbers ----------------------------------------------------------------------
inline constexpr double kTicksPerHour = 360000.0;
inline constexpr double kNoseUpLimit = -0.06981317007977318;  // 4 degrees nose up
// Ticks a travel time may take at most (100 days); keeps every sum in range.
inline constexpr double kTickLimit = 864000000.0;

// a - b brought into -pi..pi.
inline double lf_wrapped(double a, double b) {
    double d = a - b;
    if (d > kPi) {
        d -= kTwoPi;
    } else if (d < -kPi) {
        d += kTwoPi;
    }
    return d;
}
// A heading brought into 0..2 pi.
inline double lf_wrapHeading(double h) {
    if (h > kTwoPi) {
        h -= kTwoPi;
    } else if (h < 0.0) {
        h += kTwoPi;
    }
    return h;
}
// A longitude brought into -180..180.
inline double lf_wrapLongitude(double lon) {
    if (lon > 180.0) {
        lon -= 360.0;
    } else if (lon < -180.0) {
        lon += 360.0;
    }
    return lon;
}
// to - from in degrees of longitude, the short way round (-180..180).
inline double lf_lonDelta(double to, double from) {
    double d = to - from;
    if (d > 180.0) {
        d -= 360.0;
    } else if (d < -180.0) {
        d += 360.0;
    }
    return d;
}
// Ticks of a travel time: rounded, clamped to +-kTickLimit; NaN gives fallback.
inline std::int64_t lf_ticks(double ticks, std::int64_t fallback) {
    if (std::isnan(ticks)) return fallback;
    return static_cast<std::int64_t>(std::llround(std::clamp(ticks, -kTickLimit, kTickLimit)));
}
// Travel time in ticks over distanceNm at speedKt, as a double: a speed that
// is not above 0 (or not finite) takes the longest time; NaN stays NaN.
inline double lf_travelTime(double distanceNm, double speedKt) {
    if (std::isnan(distanceNm) || std::isnan(speedKt)) return std::numeric_limits<double>::quiet_NaN();
    if (!(speedKt > 0.0) || std::isinf(speedKt)) return distanceNm > 0.0 ? kTickLimit : 0.0;
    return std::clamp(distanceNm * kTicksPerHour / speedKt, -kTickLimit, kTickLimit);
}
// The larger of 25 and a tick count.
inline std::int64_t lf_atLeast25(std::int64_t ticks) { return ticks > 25 ? ticks : 25; }

inline LatLon lf_pos(const PositionSample& s) { return {s.latitude, s.longitude}; }
inline LatLon lf_pos(const AiPosition& p) { return {p.latitude, p.longitude}; }
inline bool lf_samePosition(const PositionSample& a, const PositionSample& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}
std::int64_t lf_now();
// n of a leg: the larger of 25 and (sample 1's due tick - now).
std::int64_t lf_legTicks(const LiveAircraft& a);

// ---- Windows ----------------------------------------------------------------------
void lf_shrinkWindows(LiveAircraft& a);
// 3000 early, 5000 late with takeOffMode, else 3000.
void lf_widenWindows(LiveAircraft& a);

// ---- Category tables --------------------------------------------------------------
struct CategoryMotion {
    double rotationSpeedKt;
    double maxBank;   // radians
    double bankRate;  // radians per tick
    double pitchRate; // radians per tick
};
const CategoryMotion& lf_categoryMotion(int category);
// Below this height above ground the approach and climb-out configuration applies.
double lf_lowHeight(int category);
// Pitch for a vertical speed (feet per minute).
double lf_pitchForVerticalSpeed(double verticalSpeed);

// ---- Shared small commands --------------------------------------------------------
void lf_lights(LiveAircraft& a, std::int32_t nav, std::int32_t beacon, std::int32_t landing, std::int32_t taxi,
               std::int32_t strobes, std::int32_t logo, std::int32_t cabin);
void lf_spoilers(LiveAircraft& a, std::int32_t value);
// DEF_AI_CONTROLS straight to the simulator under the SimConnect lock (skipped
// without a usable link).
void lf_sendAiControls(const LiveAircraft& a, double spoilers, double throttle1, double throttle2);
// The turn rule: the heading turns towards target by turnStep.
void lf_turnTowards(LiveAircraft& a, double target);
// The aircraft ends: a soft stand may be learned, then it is removed.
void lf_endAircraft(LiveAircraft& a);
// The park airport's position, elevation and IATA code, when one is chosen.
struct ParkAirportView {
    bool known = false;
    LatLon position;
    double elevationFt = 0.0;
};
ParkAirportView lf_parkAirportView();
bool lf_isParkIata(const std::string& code);

// ---- Frame (motion_frame.cpp) ------------------------------------------------------
bool lf_extendSamples(LiveAircraft& a);
void lf_extrapolateSample(LiveAircraft& a, int n);
void lf_advanceSample(LiveAircraft& a);

// ---- Filters (motion_filters.cpp) --------------------------------------------------
bool lf_filterSample(LiveAircraft& a, PositionSample& s);
bool lf_sampleAtStand(LiveAircraft& a, PositionSample& s);
bool lf_filterRollingSample(LiveAircraft& a, PositionSample& s);
void removeSmallStop(LiveAircraft& a, const PositionSample& s);
void checkstops(LiveAircraft& a, int num, const PositionSample& s);
void lf_leaveStand(LiveAircraft& a);

// ---- Airborne (motion_air.cpp) -----------------------------------------------------
void lf_airArrival(LiveAircraft& a);
void lf_airStep(LiveAircraft& a);
void lf_takeOffTrigger(LiveAircraft& a);
// The take-off configuration of a roll: throttle and spoilers as given, flaps
// 1, lights on, the wide windows of a take-off.
void lf_configureTakeOffRoll(LiveAircraft& a, int throttleIndex, std::int32_t spoilers);
void lf_startTakeOffRoll(LiveAircraft& a);
void lf_takeOff(LiveAircraft& a);
void lf_takeOffSequence(LiveAircraft& a);
void lf_flareCheck(LiveAircraft& a);
void lf_rollOut(LiveAircraft& a);
double lf_descentRate(const LiveAircraft& a);
void lf_configureAirborne(LiveAircraft& a);
void lf_configureLowHeight(LiveAircraft& a);
void lf_groundSamplesInFlight(LiveAircraft& a);
bool findAirborneData(LiveAircraft& a, int j);
void lf_bankForTurn(LiveAircraft& a, double turn, std::int64_t n);
double lf_turnAtNextSample(const LiveAircraft& a);
bool lf_allLaterAirborne(const LiveAircraft& a);
bool lf_allLaterAtRotationSpeed(const LiveAircraft& a);

// ---- Ground (motion_ground.cpp) ----------------------------------------------------
void lf_groundArrival(LiveAircraft& a);
void lf_groundArrivalTiming(LiveAircraft& a);
void lf_groundStep(LiveAircraft& a);
void lf_followCurve(LiveAircraft& a);
void lf_arriveAtStand(LiveAircraft& a);
void lf_insertMidpoint(LiveAircraft& a);
void lf_smoothSpeedChange(LiveAircraft& a);
void lf_startTurnCurve(LiveAircraft& a);

// ---- Stands (motion_stands.cpp) ----------------------------------------------------
void lf_pushBack(LiveAircraft& a);
void lf_pushbackStages(LiveAircraft& a);
void lf_pullOut(LiveAircraft& a);
bool lf_removeStaticAtAdjacentStand(int adjacent, const ParkPosition& stand, const LiveAircraft& a,
                                    AircraftObject& s);

}  // namespace skt

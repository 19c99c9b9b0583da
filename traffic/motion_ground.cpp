// Ground motion: at each ground due sample the way the next leg is driven (a
// straight leg, a leg split at a midpoint, a curve through a corner, a turn on
// the spot, or a stand departure), its timing and turn rate, the throttle and
// attitude at the start of each leg, the curve followed tick by tick, parking
// at a stand that was taxied into, cargo stands and the livery change.
#include "common/display.h"
#include "common/log.h"
#include "common/time.h"
#include "settings/settings.h"
#include "stands/park_position.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/stand_conflicts.h"
#include "traffic/traffic_links.h"

#include <fmt/format.h>

#include <exception>

namespace skt {

namespace {

// Distances in metres expressed in nautical miles at 1852 m each, to match gf_distanceNm: 50 /
// 1852 = 0.026998, and likewise 35 m and 2 m.
constexpr double kNm50m = 0.02699784017278618;
constexpr double kNm35m = 0.018898488120950324;
constexpr double kNm2m = 0.0010799136069114472;

}  // namespace

// Needs two samples. The new sample starts as a copy of sample 0, so fields not averaged below
// keep that sample's values. It becomes sample 1 and the former sample 1 moves to index 2, so
// references into the stream taken earlier must not be used afterwards.
void lf_insertMidpoint(LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    PositionSample m = f;
    m.dueTick = (f.dueTick + n.dueTick) / 2;
    m.latitude = (f.latitude + n.latitude) / 2.0;
    // Half of the short-way difference is added and the sum wrapped, because a plain mean fails
    // across 180 degrees: from 179.5 to -178.5 the difference is 2, giving 180.5 and then -179.5,
    // where a plain mean would give 0.5.
    m.longitude = lf_wrapLongitude(f.longitude + lf_lonDelta(n.longitude, f.longitude) / 2.0);
    m.groundSpeed = (f.groundSpeed + n.groundSpeed) / 2.0;
    m.altitude = (f.altitude + n.altitude) / 2.0;
    // The flag is set from the averaged altitude before the next line replaces a negative or NaN
    // altitude with 0.
    m.airborne = m.altitude > 0.0;
    if (!(m.altitude > 0.0)) m.altitude = 0.0;
    // Sample 0 may be a stop, and the copy would otherwise make the aircraft stop halfway.
    m.stop = false;
    a.samples.insert(1, m);
}

// Splits a leg of at least 100 m whose end speeds differ by more than 5 knots, so the change
// happens in two parts: 20 to 8 knots becomes 20, 14, 8. A leg with no positive speed at either
// end is left whole.
void lf_smoothSpeedChange(LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    if (!(f.groundSpeed > 0.0) && !(n.groundSpeed > 0.0)) return;
    if (std::fabs(f.groundSpeed - n.groundSpeed) > 5.0 && gf_distanceNm(lf_pos(f), lf_pos(n)) * 1852.0 >= 100.0) {
        lf_insertMidpoint(a);
    }
}

// Needs three samples. Sample 1, the corner, becomes the control point of a curve that ends at
// sample 2. The corner is then erased, so the curve's end is the new sample 1, which the timing
// and lf_groundStep read as the next target.
void lf_startTurnCurve(LiveAircraft& a) {
    PositionSample& m = a.samples.at(2);
    const PositionSample& n = a.samples.at(1);
    // lf_groundStep takes the target airspeed from this sample once it is sample 1, so a zero
    // speed is replaced by the mean of the two samples before it.
    if (m.groundSpeed == 0.0) m.groundSpeed = (n.groundSpeed + a.samples.at(0).groundSpeed) / 2.0;
    TaxiCurve curve;
    // The curve starts where the simulated aircraft is, not at sample 0, so the aircraft does not
    // jump if the two differ. End and control points are metre offsets from here, with east scaled
    // by the cosine of the latitude.
    curve.originLat = a.simPosition.latitude;
    curve.originLon = a.simPosition.longitude;
    curve.startValue = 0.0;
    curve.endValue = 1.0;
    const double originLat = curve.originLat > 180.0 ? curve.originLat - 360.0 : curve.originLat;
    const double eastScale = std::cos(originLat * kDegToRad) * kTaxiMetresPerDegree;
    curve.endNorth = (m.latitude - curve.originLat) * kTaxiMetresPerDegree;
    curve.endEast = lf_lonDelta(m.longitude, curve.originLon) * eastScale;
    curve.controlNorth = (n.latitude - curve.originLat) * kTaxiMetresPerDegree;
    curve.controlEast = lf_lonDelta(n.longitude, curve.originLon) * eastScale;
    a.turnCurve = curve;
    a.samples.erase(1);
}

void lf_followCurve(LiveAircraft& a) {
    // Progress stays just below 1, so further ticks after the end of the curve hold the aircraft
    // at its end point.
    a.curveProgress = std::min(a.curveProgress + a.curveStep, 0.999999);
    LatLon position{a.simPosition.latitude, a.simPosition.longitude};
    double heading = 0.0;
    if (!a.turnCurve.positionAt(a.curveProgress, position, heading)) {
        gf_log("{} error in curve at index: {:.2F}", a.callsign, a.curveProgress);
        return;
    }
    a.simPosition.latitude = position.lat;
    a.simPosition.longitude = position.lon;
    // The curve's heading points along the movement. In a pushback the aircraft moves tail first,
    // so its nose is turned by half a circle.
    if (a.motionPhase == kPhasePushback) heading = lf_wrapHeading(heading + kPi);
    lf_turnTowards(a, heading);
}

// Sets when sample 1 falls due and how fast the aircraft turns on the way. It must run after the
// leg's shape is settled, since it reads turnCurve, courseChangePending and the current sample 1.
void lf_groundArrivalTiming(LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    if (n.stop) {
        // A stop keeps the spacing of the samples rather than a time from speed. With due ticks
        // 1000 and 1400 and the clock at 1100, 300 ticks remain; both the spacing and the result
        // are at least 25.
        const std::int64_t want = lf_atLeast25(f.dueTick + lf_atLeast25(n.dueTick - f.dueTick) - lf_now());
        lf_retimeNextSample(a, static_cast<double>(want));
        return;
    }
    // Starts again from the base rate, since the adjustments below multiply or divide turnStep and
    // would otherwise build up from leg to leg.
    a.turnStep = a.turnStepBase;
    const double distance = gf_distanceNm(lf_pos(f), lf_pos(n));
    const double travel = lf_travelTime(distance, lf_legSpeed(a));
    // NaN is passed on explicitly because std::max(25.0, NaN) returns 25 and would hide it.
    const double t = std::isnan(travel) ? travel : std::max(25.0, std::round(travel));
    if (a.turnCurve.isSet() || a.courseChangePending) {
        const double fDeg = a.courseChangePending ? a.courseChange : a.turnAngle;
        const double g = std::max(1.0, std::round(fDeg / (a.turnStep * kRadToDeg) / 100.0));
        // Angle and distance are divisors below, so zero is excluded, as is a travel time that is
        // not finite.
        if (fDeg != 0.0 && distance > 0.0 && std::isfinite(t)) {
            const double r = t / g;
            if (fDeg <= 45.0) {
                if (r >= 1.2) {
                    const double q = std::min({r * 10.0 / fDeg, r * 30.0 * 0.0005399568034557236 / distance, r});
                    if (q != 0.0) a.turnStep = a.turnStep / q;
                } else if (r != 0.0) {
                    a.turnStep = a.turnStep / r;
                }
            } else {
                // The angle's share of the factor is capped at 3: 60 degrees allows at most 2, and
                // 90 degrees or more at most 3.
                a.turnStep = a.turnStep * std::min(r, std::min(fDeg, 90.0) / 30.0);
                if (fDeg >= 90.0) {
                    a.earlyWindow = std::max(a.earlyWindow, 2000);
                    a.lateWindow = std::max(a.lateWindow, 2000);
                }
            }
        }
    }
    lf_retimeNextSample(a, t);
}

// Shapes the leg that begins at sample 0, then times it. Pushback, waiting and parked aircraft
// have their own paths and return early; other phases go through the choice of midpoint, curve or
// turn on the spot. At least two samples are needed.
void lf_groundArrival(LiveAircraft& a) {
    switch (a.motionPhase) {
    case kPhasePushback:
        lf_pushbackStages(a);
        lf_groundArrivalTiming(a);
        return;
    case kPhaseWaitTaxi:
        lf_groundArrivalTiming(a);
        return;
    case kPhaseParked:
        lf_widenWindows(a);
        if (a.departing) {
            const double bearing =
                gf_initialBearing(LatLon{a.standLatitude, a.standLongitude}, lf_pos(a.samples.back()));
            // Angle between the stand's heading and the way to the last sample. With a heading of
            // 350 degrees and a bearing of 20, the wrapped difference is 30, so the aircraft pulls
            // out forwards; from 90 degrees on it is pushed back.
            const double d = std::round(lf_wrapped(bearing, a.standHeading) * kRadToDeg);
            if (std::fabs(d) < 90.0) {
                lf_pullOut(a);
            } else {
                lf_pushBack(a);
            }
        }
        lf_groundArrivalTiming(a);
        return;
    default:
        break;
    }
    if (!a.samples.at(1).stop) {
        if (a.samples.size() >= 3) {
            const PositionSample& f = a.samples.at(0);
            const PositionSample& n = a.samples.at(1);
            const PositionSample& m = a.samples.at(2);
            if (m.stop) {
                lf_smoothSpeedChange(a);
            } else {
                const double d = std::fabs(lf_turnAtNextSample(a)) * kRadToDeg;
                if (d <= 3.0) {
                    // Up to 3 degrees counts as straight on, so only the speed change matters.
                    lf_smoothSpeedChange(a);
                } else if (d > 45.0 && gf_distanceNm(lf_pos(f), lf_pos(n)) > kNm50m && f.groundSpeed <= 43.0 &&
                           lf_atLeast25(n.dueTick - f.dueTick) >= 600) {
                    // Before a sharp corner on a long, slow leg, the aircraft first drives
                    // straight to the midpoint. The corner moves to index 2, so a curve through it
                    // can start from the midpoint instead of cutting across the whole leg.
                    lf_insertMidpoint(a);
                } else if (d <= 160.0 && !lf_samePosition(f, m)) {
                    // Reached for turns up to 160 degrees whose end differs from sample 0. Sharper
                    // reversals and a return to the same point get no curve.
                    lf_startTurnCurve(a);
                    a.turnAngle = d;
                } else {
                    lf_smoothSpeedChange(a);
                }
            }
        } else if (a.extrapolationCount <= 0) {
            lf_smoothSpeedChange(a);
        }
        // A curve and a turn on the spot exclude each other. The timing uses courseChange while
        // the flag is set, otherwise the curve's turnAngle, so a stale flag would make it use the
        // wrong angle.
        if (!a.turnCurve.isSet()) {
            a.courseChange = std::fabs(lf_wrapped(a.courseToNextSample, a.simPosition.trueHeading)) * kRadToDeg;
            a.courseChangePending = a.courseChange > 3.0;
        } else {
            a.courseChangePending = false;
        }
    }
    // An aircraft that was just parked, pushed back or waiting to taxi is leaving, so a stop there
    // does not claim an arrival stand unless it is towed.
    if (a.samples.back().stop && a.motionPhase == kPhaseGround && lf_airportFileLoaded() &&
        !(!a.towed && (a.previousMotionPhase == kPhaseParked || a.previousMotionPhase == kPhasePushback ||
                       a.previousMotionPhase == kPhaseWaitTaxi))) {
        if (a.extrapolationCount > 0) {
            lf_claimArrivalStand(a, a.landedHere);
        } else if (a.samples.at(1).groundSpeed <= 5.0 &&
                   gf_distanceNm(lf_pos(a.samples.back()), lf_pos(a.simPosition)) <= kNm35m) {
            lf_claimArrivalStand(a, false);
        }
    }
    if (a.samples.size() >= 2) lf_groundArrivalTiming(a);
}

// Sets throttle, attitude and target speed at the start of a leg. The leg must already be timed,
// because the curve step is derived from its remaining ticks.
void lf_groundStep(LiveAircraft& a) {
    const PositionSample& f = a.samples.at(0);
    const PositionSample& n = a.samples.at(1);
    if (a.motionPhase == kPhaseAirborne || a.motionPhase == kPhaseParked) {
        a.setPhase(kPhaseGround);
    } else if (a.takeOffMode) {
        int index;
        if (a.category == kCategoryRotorcraft) {
            index = 4;
        } else if (f.groundSpeed >= 25.0 || n.groundSpeed >= 30.0) {
            index = 4;
        } else if (f.groundSpeed >= 20.0 || n.groundSpeed >= 25.0) {
            index = 2;
        } else if (f.groundSpeed >= 15.0 || n.groundSpeed >= 20.0) {
            index = 1;
        } else {
            index = 0;
        }
        setThrottleIndex(a, index);
    } else if (a.rollOut) {
        lf_rollOut(a);
    } else {
        setThrottleIndex(a, a.category == kCategoryRotorcraft ? 4 : 0);
    }
    if (!a.rollOut && !a.takeOffMode) lf_shrinkWindows(a);
    if (a.flareStage == 0 && a.motionPhase != kPhaseTakeOff) {
        a.simPosition.pitch = a.staticPitch;
        a.pitchStep = 0.0;
        a.simPosition.bank = 0.0;
        a.bankStep = 0.0;
    }
    // Spreads the curve over the leg: 500 ticks give a step of 0.002. lf_legTicks is at least 25,
    // so the division is valid and a step is at most 0.04.
    if (a.turnCurve.isSet()) a.curveStep = 1.0 / static_cast<double>(lf_legTicks(a));
    const double speed = a.samples.at(1).groundSpeed;
    // A negative target speed drives the aircraft backwards during pushback.
    a.targetAirspeed = a.motionPhase == kPhasePushback ? -speed : speed;
    lf_takeOffTrigger(a);
}

// Acts only when a cargo aircraft is on a stand not recorded as cargo. The parking display is
// invalidated only if the update count has changed.
void lf_markCargoStand(LiveAircraft& a) {
    if (a.standCargo || !a.cargo) return;
    ParkPosition* stand = lf_standByNumber(a.standNumber);
    if (stand == nullptr) return;
    stand->cargo = true;
    stand->cargoChanged = true;
    const int updates = lf_addLearnedUpdate();
    const auto park = lf_parkAirport();
    gf_logMarkedF("{} stand: {}, cargo attribute set to true, {} parked here", park ? park->icao : std::string(),
                  lf_standName(a.standNumber), fullDescription(a.identCopy()));
    if (updates != g_standUpdateCount.load()) {
        g_standUpdateCount = updates;
        gf_invalidateBand(Band::parking);
    }
}

// More than 2 m from the stand, the aircraft goes back to the ground phase and nothing is
// recorded. Otherwise parkedSince is set first, because the learning at the end uses it for the
// option and its half-hour slot.
void lf_arriveAtStand(LiveAircraft& a) {
    if (gf_distanceNm(lf_pos(a.simPosition), LatLon{a.standLatitude, a.standLongitude}) > kNm2m) {
        a.setPhase(kPhaseGround);
        return;
    }
    a.setPhase(kPhaseParked);
    if (ParkPosition* stand = lf_standByNumber(a.standNumber)) stand->occupied = true;
    a.parkedSince = g_nowWeekSlot.load();
    if (a.towed && g_LOG.current.load()) gf_log("          towed aircraft {} parks", fullDescription(a.identCopy()));
    a.samples.at(0).stop = true;
    a.lastSeenAtStand = std::chrono::system_clock::now();
    a.standMaxDistance = 0.0;
    a.creepCount = 0;
    lf_markCargoStand(a);
    shutDownAtStand(a);
    if (g_LOG.current.load()) gf_log("{:8}: {:8} arrived at stand", lf_standName(a.standNumber), a.callsign);
    g_newLiveIds.push_back(a.id);
    // An option is learned only with a known airline and when the aircraft's cargo flag agrees
    // with the stand's; the soft-learn slot and rebalancing follow only if it was added.
    if (!a.airline.empty() && a.cargo == a.standCargo) {
        if (lf_addRealOption(a.standNumber, a, false, a.parkedSince, false)) {
            lf_recordSoftLearnSlot(a.id, gf_weekSlotHalfHour(a.parkedSince));
            lf_balanceMaxPark(false);
        }
    }
}

// Puts a sample with the aircraft's present state at the front, due on the next tick, and then
// requests recreation. The old sample 0 becomes sample 1. The state is set last, so an exception
// earlier on leaves it unchanged.
void lf_prepareLiveryChange(LiveAircraft& a) {
    try {
        PositionSample s = a.samples.at(0);
        if (a.motionPhase == kPhaseParked) {
            if (a.samples.size() > 1) {
                gf_log("{:8}: {} {} livery change stream.size: {} !", lf_standName(a.standNumber), a.callsign,
                       gf_utcClockText(), a.samples.size());
                // A parked aircraft keeps one sample, so after the push both remaining samples are
                // stops and it stays in place.
                a.samples.truncate(1);
            }
            PositionSample& head = a.samples.at(0);
            head.stop = true;
            s.stop = true;
            head.track = a.simPosition.trueHeading * kRadToDeg;
        } else {
            s.latitude = a.simPosition.latitude;
            s.longitude = a.simPosition.longitude;
            s.bank = a.simPosition.bank;
            s.altitude = a.simPosition.altitude;
            PositionSample& head = a.samples.at(0);
            // The old sample counts as a stop only if the aircraft is exactly on it; otherwise
            // there is still a way to drive to reach it.
            head.stop = head.latitude == a.simPosition.latitude && head.longitude == a.simPosition.longitude;
        }
        s.dueTick = lf_now() + 1;
        a.samples.push_front(s);
        gf_setSimState(a, kRecreating);
    } catch (const std::exception&) {
        gf_logMarked("hurry up");
    }
}

}  // namespace skt

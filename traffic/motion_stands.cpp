// Leaving and entering stands: the push-back (straight back, or with a swing
// of the tail to one side) with its stages and engine start, the pull-out
// forwards, the last samples of a taxi into a claimed stand, and the static
// aircraft that clear a stand a live aircraft takes.
#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/vocabulary.h"
#include "stands/park_position.h"
#include "traffic/motion.h"
#include "traffic/motion_internal.h"
#include "traffic/stand_conflicts.h"
#include "traffic/traffic_links.h"

namespace skt {

using namespace simconnect;

namespace {

// A made-up sample: no bank, no heading, on the ground, not moving vertically.
PositionSample lf_madeUp(LatLon p, double speed, std::int64_t due) {
    PositionSample s;
    s.latitude = p.lat;
    s.longitude = p.lon;
    s.groundSpeed = speed;
    s.dueTick = due;
    return s;
}

// Gives a duration, not a moment: the callers add it to lf_now() or to the due tick of a sample.
std::int64_t lf_travelTicks(LatLon from, LatLon to, double speed) {
    return lf_ticks(lf_travelTime(gf_distanceNm(from, to), speed), 0);
}

}  // namespace

// Lays out the whole push-back at once: the current position, a midpoint, P1 straight behind the
// aircraft and one swung end point. The swing to the other side is kept in pushbackAlternative, so
// the side can still be chosen later in lf_pushbackStages. An unknown stand number leaves samples
// and phase untouched.
void lf_pushBack(LiveAircraft& a) {
    a.extrapolationCount = 0;
    const double back = lf_wrapHeading(a.standHeading + kPi);
    const ParkPosition* stand = lf_standByNumber(a.standNumber);
    if (stand == nullptr) return;
    const double v = a.pushbackSpeed;
    const LatLon here = lf_pos(a.simPosition);
    // The product is in feet: a stand radius of 0.02 nm gives 0.05 nm, about 304 ft, measured from
    // where the aircraft is now and not from the stand's centre.
    const LatLon p1 = gf_destinationPoint(here, back, stand->radiusNm * 2.5 * kFeetPerNm);
    a.samples.at(0).groundSpeed = v;
    a.courseToNextSample = a.simPosition.trueHeading;
    // The first sample stays as the start of the path, so the list must not be empty here.
    // Whatever followed it would compete with the made-up samples.
    a.samples.truncate(1);
    const std::int64_t now = lf_now();
    const std::int64_t t1 = lf_travelTicks(here, p1, v);
    a.samples.push_back(lf_madeUp(p1, v, now + t1));
    lf_insertMidpoint(a);
    const LatLon mid = lf_pos(a.samples.at(1));
    // With a stand heading of north, back is south: P2 then lies west of P1 and P3 east of it,
    // each half a wing span away.
    const LatLon p2 = gf_destinationPoint(p1, lf_wrapHeading(back + kPi / 2.0), a.halfSpanNm * kFeetPerNm);
    const LatLon p3 = gf_destinationPoint(p1, lf_wrapHeading(back - kPi / 2.0), a.halfSpanNm * kFeetPerNm);
    a.pushbackAlternative = lf_madeUp(p2, v, now + t1 / 2 + lf_travelTicks(mid, p2, v));
    // The travel time to P2 serves for P3 too, as both lie equally far from the midpoint. That leg
    // is never shorter than the one from the midpoint to P1, so this sample is not due before P1.
    a.samples.push_back(lf_madeUp(p3, v, now + t1 / 2 + lf_travelTicks(mid, p2, v)));
    lf_lights(a, 1, 1, 0, 1, 0, 1, 0);
    a.setPhase(kPhasePushback);
    // lf_pushbackStages lowers the stage before it looks at it: 2 makes its first call choose the
    // direction and its second end the push-back.
    a.pushbackStage = 2;
}

void lf_pushbackStages(LiveAircraft& a) {
    a.pushbackStage -= 1;
    if (a.pushbackStage == 1) {
        if (!a.pushDirectionKnown) {
            a.samples.pop_back();  // straight back to P1
            return;
        }
        // P3 is the default end of the path, so only a right turn has to replace it.
        if (a.pushTurnRight) a.samples.back() = a.pushbackAlternative;  // the tail swings left
        if (a.samples.size() >= 3) {
            lf_startTurnCurve(a);
            a.turnAngle = 90.0;
        }
        return;
    }
    // The second call ends the movement. The engines start only now, and stage 1 makes any further
    // call come back to this branch instead of choosing a direction again.
    if (a.pushbackStage <= 0) {
        a.courseToNextSample = a.simPosition.trueHeading;
        gf_queueClientEvent(a.objectId, EVT_ENGINE_AUTO_START, 0);
        setThrottleIndex(a, 0);
        setFlapsIndex(a, 1);
        a.setPhase(kPhaseWaitTaxi);
        a.pushbackStage = 1;
        a.waitDistance = 900.0;
        a.extrapolationCount = 0;
        a.departing = false;
    }
}

// Needs no stages: one sample ahead is enough, so the phase goes to ground at once and the engines
// start here.
void lf_pullOut(LiveAircraft& a) {
    a.departing = false;
    a.extrapolationCount = 0;
    const double v = a.pushbackSpeed;
    // The target is a full wing span ahead of the stand's own position, while the travel time
    // below counts from where the aircraft really is.
    const LatLon p = gf_destinationPoint(LatLon{a.standLatitude, a.standLongitude}, a.standHeading,
                                         2.0 * a.halfSpanNm * kFeetPerNm);
    a.samples.at(0).groundSpeed = v;
    a.samples.truncate(1);
    a.samples.push_back(lf_madeUp(p, v, lf_now() + lf_travelTicks(lf_pos(a.simPosition), p, v)));
    a.setPhase(kPhaseGround);
    a.courseToNextSample = a.simPosition.trueHeading;
    lf_lights(a, 1, 1, 0, 1, 0, 1, 0);
    gf_queueClientEvent(a.objectId, EVT_ENGINE_AUTO_START, 0);
    setThrottleIndex(a, 0);
    setFlapsIndex(a, 1);
    if (g_LOG.current.load()) gf_log("{:8}: {:8} pulling out", lf_standName(a.standNumber), a.callsign);
}

// Ends a taxi with two samples on the stand: one reached at push-back speed and, 50 ticks later,
// one at a standstill.
void lf_appendStandApproach(LiveAircraft& a, double standLatitude, double standLongitude, double standHeading) {
    PositionSample& newest = a.samples.back();
    const bool same = newest.latitude == standLatitude && newest.longitude == standLongitude;
    const double v = a.pushbackSpeed;
    const LatLon p{standLatitude, standLongitude};
    // The floor of 100 ticks keeps the two samples apart from the front one even when the aircraft
    // is already there: distance 0 gives due ticks of 100 and 150 after it.
    const std::int64_t t = std::max<std::int64_t>(100, lf_travelTicks(lf_pos(newest), p, v));
    newest.groundSpeed = v;
    PositionSample r;
    r.latitude = standLatitude;
    r.longitude = standLongitude;
    r.bank = a.simPosition.bank;
    r.altitude = a.simPosition.altitude;
    r.dueTick = a.samples.front().dueTick + t;
    r.groundSpeed = v;
    // Track is in degrees, whereas standHeading and courseToNextSample are in radians.
    r.track = standHeading * kRadToDeg;
    r.trueAirspeed = v;
    r.stop = same;
    r.headingFromAdsb = a.samples.front().headingFromAdsb;
    a.samples.push_back(r);
    r.groundSpeed = 0.0;
    r.trueAirspeed = 0.0;
    r.stop = true;
    r.dueTick = a.samples.front().dueTick + t + 50;
    a.samples.push_back(r);
    a.courseToNextSample = standHeading;
    if (a.extrapolationCount > 0) {
        a.extrapolationCount = 0;
        lf_widenWindows(a);
    }
}

bool lf_removeStaticAtAdjacentStand(int adjacent, const ParkPosition& stand, const LiveAircraft& a,
                                    AircraftObject& s) {
    if (s.standNumber != adjacent || s.simState != kPresent) return false;
    const ParkPosition* j = lf_standByNumber(adjacent);
    // A neighbour that is not found counts as lying at 0, 0, which is normally far out of range,
    // so its static aircraft stays.
    const LatLon jPosition = j != nullptr ? LatLon{j->latitude, j->longitude} : LatLon{0.0, 0.0};
    const double d = gf_distanceNm(jPosition, LatLon{stand.latitude, stand.longitude});
    // Half spans of 0.010 and 0.009 nm give a limit of 0.0209 nm between the stands. Written as a
    // negated comparison so that a distance that is not a number removes nothing.
    if (!(d <= (gf_halfWingSpanNm(a.model) + gf_halfWingSpanNm(s.model)) * 1.1)) return false;
    if (g_LOG.current.load()) {
        gf_log("{:8}: {:8} removed by {} parking at adjacent stand {}", lf_standName(adjacent), s.callsign, a.callsign,
               stand.id);
    }
    gf_removeAircraft(s);
    return true;
}

void lf_clearStaticsAtStand(LiveAircraft& a, int standNumber) {
    const ParkPosition* stand = lf_standByNumber(standNumber);
    if (stand == nullptr) return;
    for (AircraftObject& s : g_staticAircraft) {
        if (lf_makeWay(*stand, a, s)) break;
    }
    // At most one static aircraft goes per neighbouring stand; the break only moves on to the next
    // neighbour.
    for (const int adjacent : stand->neighbours) {
        for (AircraftObject& s : g_staticAircraft) {
            if (lf_removeStaticAtAdjacentStand(adjacent, *stand, a, s)) break;
        }
    }
}

}  // namespace skt

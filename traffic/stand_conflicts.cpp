/*
 * Settles contests for a stand by removing the aircraft that must yield or by refusing the
 * newcomer. At admission, lf_resolveStandOccupant judges the holder of the chosen stand and
 * lf_adjacentStandBlocks the neighbours; both report through mayTake, which they clear but never
 * set, so it must start out true. An arrival goes through lf_claimArrivalStand, which searches,
 * clears live and static aircraft out of the way, and only then takes the stand. Static aircraft
 * always yield to live ones.
 */
#include "traffic/stand_conflicts.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "settings/settings.h"
#include "stands/park_position.h"
#include "traffic/ghosts.h"
#include "traffic/motion.h"
#include "traffic/traffic_links.h"
#include "traffic/user_collisions.h"

#include <string>

namespace skt {

namespace {

// Phases other than these three, kPhaseArriving among them, do not count as holding the stand.
bool lf_holdsAtAdmission(const LiveAircraft& o, int standNumber) {
    return o.standNumber == standNumber && o.simState == kPresent &&
           (o.motionPhase == kPhaseParked || o.motionPhase == kPhasePushback || o.motionPhase == kPhaseWaitTaxi);
}

// An unknown number gives 0/0, so two unknown stands are at distance zero and count as too close.
LatLon lf_standPosition(int number) {
    const ParkPosition* stand = lf_standByNumber(number);
    return stand == nullptr ? LatLon{0.0, 0.0} : LatLon{stand->latitude, stand->longitude};
}

// The two stands lie closer than the two aircraft's half wing spans allow.
bool lf_tooClose(int standA, int standB, const AircraftObject& one, const AircraftObject& two) {
    // Ten percent is added to the summed half spans: with 0.010 nm each, stands up to and
    // including 0.022 nm apart are too close.
    return gf_distanceNm(lf_standPosition(standA), lf_standPosition(standB)) <=
           (gf_halfWingSpanNm(one.model) + gf_halfWingSpanNm(two.model)) * 1.1;
}

bool lf_endsInGhostMark(std::string_view callsign) { return !callsign.empty() && callsign.back() == '_'; }

}  // namespace

// The order of the tests matters: equal callsigns first, then ghost pairs of one flight, then any
// ghost against any real aircraft, and last two unrelated aircraft of the same sort.
bool lf_resolveStandOccupant(int s, std::string_view n, bool& mayTake, LiveAircraft& o) {
    if (!lf_holdsAtAdmission(o, s)) return false;
    const bool log = g_LOG.current.load();
    const std::string_view oShort = lf_withoutLast(o.callsign);
    // The reason picks only the log text: null for the same callsign, a leading 'g' for a ghost,
    // anything else for another aircraft.
    auto remove = [&](const char* why) {
        if (log) {
            if (why == nullptr) {
                gf_log("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", lf_standName(s), o.callsign,
                       n);
            } else if (why[0] == 'g') {
                gf_log("{:8}: {:8} ghost, replace by {}", lf_standName(s), o.callsign, n);
            } else {
                gf_log("{:8}: {:8} removed because another live {} wants the stand ...", lf_standName(s), o.callsign,
                       n);
            }
        }
        gf_removeAircraft(o);
    };
    if (o.callsign == n) {
        remove(nullptr);
    } else if (!n.empty() && lf_withoutLast(n) == o.callsign) {
        mayTake = false;  // the new one is the holder's ghost
    } else if (!o.callsign.empty() && n == oShort) {
        remove("ghost");
    } else if (lf_endsInGhostMark(o.callsign) && !lf_endsInGhostMark(n)) {
        // Callsigns need not be related here: holder "XYZ_" gives way to newcomer "ABC".
        remove("ghost");
    } else if (!lf_endsInGhostMark(o.callsign) && lf_endsInGhostMark(n)) {
        mayTake = false;
    } else if (o.reportedWhileParked) {
        mayTake = false;  // the holder is about to leave: it keeps the stand until it does
    } else {
        remove("other");
    }
    // True even when the newcomer was refused; the verdict is in mayTake.
    return true;
}

bool lf_adjacentStandBlocks(int j, const LiveAircraft& a, int t, bool& mayTake, const LiveAircraft& o) {
    if (!lf_holdsAtAdmission(o, j)) return false;
    // The newcomer's own callsign next door is no obstacle, and the search goes on.
    if (o.callsign == a.callsign) return false;
    if (lf_tooClose(j, t, o, a)) mayTake = false;
    // The holder was found, so the search ends even when it stands far enough away.
    return true;
}

bool lf_makeWay(const ParkPosition& t, const LiveAircraft& a, AircraftObject& s) {
    if (s.standNumber != t.number) return false;
    auto line = [&](std::string_view prefix, const std::string& callsign, const std::string& registration,
                    const std::string& coupled) {
        // Affects only the log wording. The empty checks keep two missing registrations from
        // passing as a match.
        const bool same = (!coupled.empty() && coupled == a.callsign) ||
                          (!registration.empty() && registration == a.registration);
        gf_log("{}{:8}: {:8} {} makes way for{} {} {}", prefix, t.id, callsign, registration,
               same ? " the same live version" : "", a.callsign, a.registration);
    };
    if (s.simState == kPresent) {
        if (g_LOG.current.load()) line("", s.callsign, s.registration, s.coupledCallsign1);
        gf_removeAircraft(s);
    } else if (s.simState == kCreating) {
        // Withdrawn while queued; when its request has left, it goes as soon as it is created.
        if (gf_withdrawCreation(s) && g_LOG.current.load()) {
            // Logged only when the withdrawal succeeded.
            line("queued ", s.callsign, s.registration, s.coupledCallsign1);
        }
    }
    return true;
}

bool lf_makeWay(int standNumber, const LiveAircraft& a, AircraftObject& s) {
    const ParkPosition* stand = lf_standByNumber(standNumber);
    if (stand != nullptr) return lf_makeWay(*stand, a, s);
    if (s.standNumber != standNumber) return false;
    // The stand is not in the list, so a temporary one carries the number and id, the only fields
    // the other overload reads.
    ParkPosition unknown;
    unknown.number = standNumber;
    unknown.id = lf_standName(standNumber);
    return lf_makeWay(unknown, a, s);
}

bool lf_staticsMakeWay(const ParkPosition& stand, const LiveAircraft& a) {
    for (auto& s : g_staticAircraft) {
        if (lf_makeWay(stand, a, s)) return true;
    }
    return false;
}

// Only a parked holder is removed here, whereas lf_clearAdjacentStand also removes one in
// pushback.
bool lf_clearArrivalStand(int s, const LiveAircraft& a, LiveAircraft& o) {
    if (&o == &a || o.standNumber != s || o.motionPhase != kPhaseParked || o.simState != kPresent) return false;
    if (g_LOG.current.load()) gf_log("{:8}: {:8} removed, {} wants to park there", lf_standName(s), o.callsign, a.callsign);
    gf_removeAircraft(o);
    return true;
}

void lf_clearAdjacentStand(int j, const LiveAircraft& a, int t, LiveAircraft& o) {
    if (&o == &a || o.standNumber != j || o.simState != kPresent ||
        (o.motionPhase != kPhaseParked && o.motionPhase != kPhasePushback)) {
        return;
    }
    if (!lf_tooClose(j, t, o, a)) return;
    if (g_LOG.current.load()) {
        gf_log("{:8}: {:8} removed by parking {} at adjacent and possibly colliding stand {}", lf_standName(j),
               o.callsign, a.callsign, lf_standName(t));
    }
    gf_removeAircraft(o);
}

bool lf_claimArrivalStand(LiveAircraft& a, bool wide) {
    if (a.samples.empty()) return false;
    const PositionSample& newest = a.samples.back();
    const LatLon p{newest.latitude, newest.longitude};
    // Searched at this position already, as wide as now. An arrival that
    // creeps into its stand stops short of it (reports closer than the
    // filter's step count as standing still), where the narrow search finds
    // nothing; the wide one, when its samples run out there, must still run.
    if (p.lat == a.lastStandSearchPosition.lat && p.lon == a.lastStandSearchPosition.lon &&
        (a.lastStandSearchWide || !wide)) {
        return false;
    }
    // Noted before the search, so a failed or refused one is not repeated at this spot. After a
    // narrow search, one wide search may still run; after a wide one, none.
    a.lastStandSearchPosition = p;
    a.lastStandSearchWide = wide;
    const int number = lf_closestFreeStand(p, a, wide ? kArrivalSearchWideNm : kArrivalSearchNarrowNm, wide);
    ParkPosition* stand = lf_standByNumber(number);
    if (stand == nullptr) return false;
    // The reserved stand and the user's own are refused before anything is removed, and no
    // second-best stand is tried.
    const std::string reserved = lf_reservedStand();
    if (!reserved.empty() && stand->id == reserved) return false;
    if (g_userOnGround.load() && stand->id == lf_nearestStandName(lf_userLatLonNow())) return false;
    for (auto& o : g_liveAircraft) {
        if (lf_clearArrivalStand(stand->number, a, o)) break;
    }
    for (const int j : stand->neighbours) {
        // No early exit: every close aircraft on each neighbouring stand must go.
        for (auto& o : g_liveAircraft) lf_clearAdjacentStand(j, a, stand->number, o);
    }
    lf_clearStaticsAtStand(a, stand->number);
    // Taken now, not when it parks: a second arrival or an admission must not
    // be given the same stand meanwhile.
    lf_takeStand(a, *stand);
    // One sample must remain, because lf_appendStandApproach copies the front one and does nothing
    // on an empty list. With that sample due at tick 5000, the stop on the stand falls due at
    // 5100.
    a.samples.truncate(1);
    a.setPhase(kPhaseArriving);
    lf_appendStandApproach(a, stand->latitude, stand->longitude, stand->heading);
    return true;
}

void lf_endArrivalClaim(LiveAircraft& a) { lf_releaseStand(a); }

}  // namespace skt

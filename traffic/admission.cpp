#include "traffic/admission.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/geodesy.h"
#include "common/time.h"
#include "settings/settings.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/flight_plans.h"
#include "traffic/ghosts_and_stands.h"
#include "traffic/incoming_traffic.h"
#include "traffic/motion.h"
#include "traffic/traffic_links.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skt {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

LatLon lf_position(const PositionSample& s) { return {s.latitude, s.longitude}; }

LatLon lf_userLatLon() { return {g_userPosition.latitude, g_userPosition.longitude}; }

// Drops the oldest sample: the candidate waits one sample shorter.
void lf_advance(LiveAircraft& a) { a.samples.pop_front(); }

bool lf_usableCallsign(std::string_view callsign) {
    return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

// Another live aircraft's creation with this tail has left and is not
// confirmed yet: a second object with the same tail would be bound to the
// wrong aircraft.
bool lf_tailPending(const LiveAircraft& a) {
    if (gf_liveCount(kCreating) == 0 || a.callsign.empty()) return false;
    for (const auto& other : g_liveAircraft) {
        if (&other != &a && other.simState == kCreating && other.objectId == 0 && other.callsign == a.callsign) {
            return true;
        }
    }
    return false;
}

void lf_completeFromRegistration(LiveAircraft& a) {
    const auto entry = lf_lookUpRegistration(a.registration);
    if (!entry) return;
    a.airline = entry->airline;
    a.model = entry->model;
    if (!entry->operatorCode.empty()) a.airline = entry->operatorCode;
    a.cargo = entry->cargo;
    if (!lf_usableCallsign(a.callsign)) a.callsign = a.registration;
}

double lf_wrapTwoPi(double heading) {
    if (heading >= kTwoPi) heading -= kTwoPi;
    if (heading < 0.0) heading += kTwoPi;
    return heading;
}

// The stand search of a first placement on the ground at the park airport.
// Returns false when the aircraft was dropped or has to wait (advanced).
bool lf_placeAtStand(LiveAircraft& a) {
    PositionSample& s = a.samples.front();
    const PositionSample& n = a.samples[1];
    LatLon searchAt = lf_position(s);
    if (!s.stop) {
        if (n.groundSpeed > 5.0 || gf_distanceNm(lf_position(a.samples.back()), lf_position(s)) > 0.018898488120950324) {
            a.setPhase(kPhaseGround);
            return true;
        }
        searchAt = lf_position(a.samples.back());
    }
    const int number = lf_closestFreeStand(searchAt, a, 0.029697624190064796, s.stop);
    ParkPosition* stand = lf_standByNumber(number);
    if (stand == nullptr) {
        if (n.stop) {
            lf_advance(a);
            return false;
        }
        a.setPhase(kPhaseGround);
        return true;
    }
    const std::string reserved = lf_reservedStand();
    if ((!reserved.empty() && stand->id == reserved) ||
        (g_userOnGround.load() && stand->id == lf_nearestStandName(lf_userLatLon()))) {
        a.dropNow = true;
        return false;
    }
    bool mayTake = true;
    for (auto& other : g_liveAircraft) {
        if (&other != &a && lf_resolveStandOccupant(stand->number, a.callsign, mayTake, other)) break;
    }
    if (mayTake) {
        for (const int adjacent : stand->neighbours) {
            for (const auto& other : g_liveAircraft) {
                if (&other != &a && lf_adjacentStandBlocks(adjacent, a, stand->number, mayTake, other)) break;
            }
            if (!mayTake) break;
        }
    }
    if (!mayTake) {
        a.dropNow = true;
        return false;
    }
    lf_clearStaticsAtStand(a, stand->number);
    if (!s.stop) {
        s.stop = true;
        s.groundSpeed = 0.0;
    }
    lf_takeStand(a, *stand);
    a.setPhase(kPhaseParked);
    a.lastSeenAtStand = std::chrono::system_clock::now();
    a.standMaxDistance = 0.0;
    a.creepCount = 0;
    lf_markCargoStand(a);
    a.samples.truncate(1);
    PositionSample& head = a.samples.front();
    head.latitude = stand->latitude;
    head.longitude = stand->longitude;
    head.track = stand->heading / kRadiansPerDegree;
    if (lf_addRealOption(a.standNumber, a, false, g_nowWeekSlot.load(), false)) {
        lf_recordSoftLearnSlot(a.id, gf_weekSlotHalfHour(g_nowWeekSlot.load()));
    }
    lf_balanceMaxPark(true);
    return true;
}

}  // namespace

bool lf_passesCloseToUser(const LiveAircraft& a) {
    if (a.samples.empty()) return false;
    const PositionSample& h = a.samples.front();
    const LatLon user = lf_userLatLon();
    const double d = gf_distanceNm(user, lf_position(h));
    if (!(d <= 6.0)) return false;
    if (std::fabs(h.altitude - g_userPosition.altitude) >= 3000.0) return false;
    // The course along which the candidate will fly: from its head to the
    // next sample (the motion sets courseToNextSample only once it moves).
    const double course =
        a.samples.size() >= 2 ? gf_initialBearing(lf_position(h), lf_position(a.samples[1])) : a.courseToNextSample;
    const double off = gf_angleDifference(gf_initialBearing(user, lf_position(h)), course);
    return d * std::fabs(std::sin(off)) * kFeetPerNm <= 4000.0;
}

void lf_startNewAircraft(LiveAircraft& a) {
    // Timing: one without samples goes; the others wait until the first is nearly due.
    if (a.samples.empty()) {
        a.dropNow = true;
        return;
    }
    const PositionSample& s = a.samples.front();
    const std::int64_t lead = s.airborne || s.groundSpeed == 0.0 ? 100 : 300;
    if (g_tickCount.load() < s.dueTick - lead) return;
    // A single sample, or a known ghost: it goes.
    if (a.samples.size() == 1) {
        a.dropNow = true;
        return;
    }
    if (!a.callsign.empty() && a.callsign.back() == '_' &&
        std::find(g_ghostCallsigns.begin(), g_ghostCallsigns.end(), a.callsign) != g_ghostCallsigns.end()) {
        a.dropNow = true;
        return;
    }
    // Taking off or landing within the queued samples.
    bool anyAirborne = false;
    bool anyGround = false;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        (a.samples[i].airborne ? anyAirborne : anyGround) = true;
    }
    if (anyAirborne && anyGround) {
        lf_advance(a);
        return;
    }
    // Held back while it would come too close to the user aircraft.
    const LatLon user = lf_userLatLon();
    const double toUser = gf_distanceNm(user, lf_position(s));
    if (g_userOnGround.load()) {
        if (a.heldForUser) {
            if (g_userPosition.groundVelocity > 8.0 ||
                (!s.airborne && (s.groundSpeed > 8.0 || toUser * 1852.0 < 500.0))) {
                lf_advance(a);
                return;
            }
        }
        if (!s.airborne && g_COLLISION_USER_GND.current.load() && toUser < 0.08099352051835854) {
            lf_advance(a);
            return;
        }
    } else if (g_COLLISION_USER_AIR.current.load()) {
        if (s.airborne) {
            if (lf_passesCloseToUser(a)) {
                a.heldForUser = true;
                lf_advance(a);
                return;
            }
        } else if (a.heldForUser) {
            lf_advance(a);
            return;
        } else if (toUser <= 1.5 && g_userPosition.altitudeAgl < 1000.0) {
            const double off = gf_initialBearing(user, lf_position(s)) - g_userPosition.trueHeading;
            if (toUser * std::fabs(std::sin(off)) * kFeetPerNm <= 500.0) {
                a.heldForUser = true;
                lf_advance(a);
                return;
            }
        }
    }
    // Held back while the creation backlog is long.
    if (g_liveCreateQueue.size() > 10 && a.motionPhase == kPhaseNew) {
        lf_advance(a);
        return;
    }
    // MAX_LIVE. A creation on its way counts as live from its queueing
    // until it is confirmed (then present), refused or given up: its id
    // waiting, its request queued, sent to the simulator, or confirmed and
    // in its light sequence are all state 1.
    const int maxLive = g_MAX_LIVE.current.load();
    if (maxLive != -1) {
        const int count = gf_liveCount(kCreating) + gf_liveCount(kPresent);
        if (count >= maxLive && lf_removeFarthest(toUser)) {
            a.dropNow = true;
            return;
        }
    }
    // The callsign the user blocked.
    if (!g_BLOCK_CALLSIGN.current.empty() && g_BLOCK_CALLSIGN.value() == a.callsign) {
        a.dropNow = true;
        return;
    }
    // Identity from the registration database, the callsign, the airline.
    lf_completeFromRegistration(a);
    if (!lf_usableCallsign(a.callsign)) {
        a.dropNow = true;
        return;
    }
    if (a.airline.empty()) {
        FlightIdent ident = a.identCopy();
        if (airlineFromCallsign(ident)) {
            a.airline = ident.airline;
        } else {
            a.airline = "PVT";
        }
    }
    // No livery found earlier, or the ghost of a live aircraft: it goes.
    if (!g_noMatchFound.empty() && g_noMatchFound.count(noMatchKey(a.identCopy())) != 0) {
        a.dropNow = true;
        return;
    }
    if (a.callsign.back() == '_' && lf_hasGhostTwin(a.callsign)) {
        a.dropNow = true;
        return;
    }
    // The tail of an unconfirmed creation: wait until it is confirmed or given up.
    if (lf_tailPending(a)) return;
    lf_placeNewAircraft(a);
}

void lf_placeNewAircraft(LiveAircraft& a) {
    if (a.samples.size() < 2) {
        a.dropNow = true;
        return;
    }
    // Standing marks from the second sample.
    {
        PositionSample& s = a.samples.front();
        PositionSample& n = a.samples[1];
        if (n.stop) {
            s.stop = true;
            s.groundSpeed = 0.0;
            n.groundSpeed = 0.0;
            if (a.samples.size() > 2 && a.samples[2].stop) a.samples[2].groundSpeed = 0.0;
        } else {
            s.stop = false;
        }
    }
    // Livery, phase and stand of the first placement.
    if (a.motionPhase == kPhaseNew) {
        if (!lf_matchLiveryCached(a)) {
            g_noMatchFound.insert(noMatchKey(a.identCopy()));
            a.dropNow = true;
            return;
        }
        const PositionSample& s = a.samples.front();
        const auto park = lf_parkAirport();
        if (s.airborne) {
            a.setPhase(kPhaseAirborne);
        } else if (park && !g_stands.empty() &&
                   gf_distanceNm(park->position, lf_position(s)) <= 5.0) {
            if (!lf_placeAtStand(a)) return;
        } else {
            a.setPhase(kPhaseGround);
        }
    }
    // The replacement check looks at it.
    g_newLiveIds.push_back(a.id);
    // Initial attitude.
    const PositionSample& s = a.samples.front();
    const PositionSample* n = a.samples.size() >= 2 ? &a.samples[1] : nullptr;
    AiPosition& p = a.simPosition;
    p.latitude = s.latitude;
    p.longitude = s.longitude;
    p.altitude = s.altitude;
    p.verticalSpeed = s.verticalSpeed;
    p.trueAirspeed = s.trueAirspeed;
    if (!s.airborne) {
        p.pitch = 0.010471975511965976;
    } else {
        double x = s.verticalSpeed;
        x = x >= 0.0 ? std::min(x, 2400.0) : std::max(x * 0.5, -3000.0 * 0.5);
        p.pitch = -(3.0 + x / 600.0 * 2.2) * kRadiansPerDegree;
    }
    p.bank = s.bank.value_or(0.0);
    double heading = 0.0;
    if (a.presetHeading) {
        heading = *a.presetHeading;
    } else if (a.motionPhase == kPhaseParked) {
        heading = a.standHeading;
    } else if (n != nullptr && n->stop) {
        heading = s.track * kRadiansPerDegree;
    } else if (n != nullptr) {
        heading = gf_initialBearing(lf_position(s), lf_position(*n));
    }
    p.trueHeading = lf_wrapTwoPi(heading);
    a.headingStep = s.airborne ? 0.0 : p.trueHeading;
    // Queued for creation; its ghost goes.
    gf_setSimState(a, kCreating);
    a.heldForUser = false;
    a.removeWhenCreated = false;
    g_pendingCreateIds.push_back(a.id);
    if (a.callsign.back() != '_') lf_removeGhost(a.callsign);
}

bool lf_matchLiveryCached(LiveAircraft& a) {
    if (!a.liveryTitle.empty()) return true;
    const auto cached = g_liveryCache.find(a.id);
    if (cached != g_liveryCache.end()) {
        if (std::find(g_failedLiveries.begin(), g_failedLiveries.end(), cached->second) != g_failedLiveries.end()) {
            g_liveryCache.erase(cached);
        } else {
            a.liveryTitle = cached->second;
            return true;
        }
    }
    lf_matchLiveAircraft(a);
    if (a.liveryTitle.empty()) return false;
    g_liveryCache[a.id] = a.liveryTitle;
    return true;
}

}  // namespace skt

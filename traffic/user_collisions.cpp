#include "traffic/user_collisions.h"

#include "common/log.h"
#include "settings/settings.h"
#include "traffic/traffic_links.h"

#include <cmath>
#include <mutex>

namespace skt {

LatLon g_lastUserCheckPosition{0.0, 0.0};

namespace {

LatLon lf_at(const AiPosition& p) { return {p.latitude, p.longitude}; }

}  // namespace

double gf_lateralDistanceFt(double distanceNm, double angle) {
    return distanceNm * std::fabs(std::sin(angle)) * kFeetPerNm;
}

bool gf_withinNm(LatLon a, LatLon b, double limitNm) {
    // Slightly below the meridian distance, so rounding never skips a pair within the limit.
    constexpr double kMeridianNmPerDegree = kDegToRad * kEarthDiameterNm * 0.5 * 0.999;
    if (std::fabs(a.lat - b.lat) * kMeridianNmPerDegree > limitNm) return false;
    return gf_distanceNm(a, b) <= limitNm;
}

UserAircraftData lf_userPositionNow() {
    std::lock_guard lock(g_userDataMutex);
    return g_userPosition;
}

LatLon lf_userLatLonNow() {
    const UserAircraftData u = lf_userPositionNow();
    return {u.latitude, u.longitude};
}

double lf_userHalfSpanNm() {
    // Empty after a restart until the model answer comes, and for good when
    // that request failed.
    const std::optional<double> span = gf_userHalfSpan();
    return span ? *span : lf_maxHalfSpan();
}

void gf_avoidUserCollisionGround() {
    const LatLon user = lf_userLatLonNow();
    const double userSpan = lf_userHalfSpanNm();
    for (auto& a : g_liveAircraft) {
        if (!a.onGround || a.simState != kPresent) continue;
        if (gf_withinNm(user, lf_at(a.simPosition), (userSpan + a.halfSpanNm) * 1.15)) {
            gf_removeAircraft(a);
            return;
        }
    }
    if (user.lat == g_lastUserCheckPosition.lat && user.lon == g_lastUserCheckPosition.lon) {
        return;
    }
    g_lastUserCheckPosition = user;
    for (auto& s : g_staticAircraft) {
        if (s.simState != kPresent) continue;
        if (gf_withinNm(user, {s.standLatitude, s.standLongitude}, (userSpan + s.halfSpanNm) * 1.1)) {
            gf_removeAircraft(s);
            return;
        }
    }
}

bool gf_avoidUserCollisionAir(LiveAircraft& a) {
    if (a.simState != kPresent) return false;
    const UserAircraftData u = lf_userPositionNow();
    const LatLon user{u.latitude, u.longitude};
    const LatLon at = lf_at(a.simPosition);
    if (!gf_withinNm(user, at, a.onGround ? 1.0 : 4.0)) return false;
    const double d = gf_distanceNm(user, at);
    bool remove = false;
    if (a.onGround) {
        // The runway ahead of a landing user.
        remove = u.altitudeAgl < 500.0 && d <= 1.0 &&
                 gf_lateralDistanceFt(d, gf_initialBearing(user, at) - u.trueHeading) <= 50.0;
    } else {
        remove = d <= 4.0 && std::fabs(a.simPosition.altitude - u.altitude) < 1000.0 &&
                 gf_lateralDistanceFt(d, a.simPosition.trueHeading - gf_initialBearing(user, at)) <= 700.0;
    }
    if (remove) gf_removeAircraft(a);
    return remove;
}

void gf_avoidUserCollisionAirAll() {
    for (auto& a : g_liveAircraft) {
        if (gf_avoidUserCollisionAir(a)) return;
    }
}

bool avoidCollisionWithStatic(const LiveAircraft& l, AircraftObject& s) {
    if (s.simState != kPresent) return false;
    if (!gf_withinNm(lf_at(l.simPosition), {s.standLatitude, s.standLongitude}, (l.halfSpanNm + s.halfSpanNm) * 1.1)) {
        return false;
    }
    if (g_LOG.current.load()) {
        gf_log("{:8}: {:8} removed for collision avoidance with live {}", lf_standName(s.standNumber), s.callsign,
               l.callsign);
    }
    gf_removeAircraft(s);
    return true;
}

void gf_liveVersusStaticCheck() {
    if (g_staticAircraft.empty()) return;
    for (auto& l : g_liveAircraft) {
        if (!l.onGround || (l.motionPhase != kPhaseGround && l.motionPhase != kPhaseArriving) ||
            l.simState != kPresent || l.takeOffMode || l.rollOut) {
            continue;
        }
        if (l.simPosition.latitude == l.lastStaticCheckPosition.lat &&
            l.simPosition.longitude == l.lastStaticCheckPosition.lon) {
            continue;
        }
        l.lastStaticCheckPosition = lf_at(l.simPosition);
        for (auto& s : g_staticAircraft) {
            if (avoidCollisionWithStatic(l, s)) break;
        }
    }
}

}  // namespace skt

#include "traffic/user_collisions.h"

#include "aircraftdb/aircraft_database.h"
#include "common/log.h"
#include "settings/settings.h"
#include "traffic/position_grid.h"
#include "traffic/traffic_links.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace skt {

LatLon g_lastUserCheckPosition{0.0, 0.0};

namespace {

LatLon lf_at(const AiPosition& p) { return {p.latitude, p.longitude}; }

bool lf_checkedAgainstStatics(const LiveAircraft& l) {
    return l.onGround && (l.motionPhase == kPhaseGround || l.motionPhase == kPhaseArriving) && l.simState == kPresent &&
           !l.takeOffMode && !l.rollOut;
}

// The present statics by stand position, for one second's check. A removal
// during the check leaves the static in the grid; avoidCollisionWithStatic
// passes over it as it passes over every static that is not present. false
// when a half span is not finite: the check then compares every pair, as
// the distance test alone decides what such a span reaches.
bool lf_buildStaticGrid(PositionGrid& grid) {
    double liveSpan = 0.0, staticSpan = 0.0;
    for (const auto& l : g_liveAircraft) {
        if (!lf_checkedAgainstStatics(l)) continue;
        if (!std::isfinite(l.halfSpanNm)) return false;
        liveSpan = std::max(liveSpan, l.halfSpanNm);
    }
    for (const auto& s : g_staticAircraft) {
        if (s.simState != kPresent) continue;
        if (!std::isfinite(s.halfSpanNm)) return false;
        staticSpan = std::max(staticSpan, s.halfSpanNm);
    }
    grid.begin((liveSpan + staticSpan) * 1.1);
    for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
        const AircraftObject& s = g_staticAircraft[i];
        if (s.simState == kPresent) grid.add(i, {s.standLatitude, s.standLongitude});
    }
    grid.finish();
    return true;
}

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
    return span ? *span : g_maxHalfSpan;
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
    // Kept from second to second: built again each second without allocating.
    static PositionGrid grid;
    static std::vector<std::size_t> near;
    enum class Grid { notBuilt, built, pairwise } state = Grid::notBuilt;
    for (auto& l : g_liveAircraft) {
        if (!lf_checkedAgainstStatics(l)) continue;
        if (l.simPosition.latitude == l.lastStaticCheckPosition.lat &&
            l.simPosition.longitude == l.lastStaticCheckPosition.lon) {
            continue;
        }
        l.lastStaticCheckPosition = lf_at(l.simPosition);
        if (state == Grid::notBuilt) state = lf_buildStaticGrid(grid) ? Grid::built : Grid::pairwise;
        if (state == Grid::pairwise) {
            for (auto& s : g_staticAircraft) {
                if (avoidCollisionWithStatic(l, s)) break;
            }
            continue;
        }
        // The statics near enough to matter, in list order, as the pairwise
        // comparison met them.
        grid.near(lf_at(l.simPosition), near);
        for (const std::size_t i : near) {
            if (avoidCollisionWithStatic(l, g_staticAircraft[i])) break;
        }
    }
}

}  // namespace skt

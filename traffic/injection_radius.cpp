#include "traffic/injection_radius.h"

#include "common/geodesy.h"
#include "settings/settings.h"
#include "traffic/traffic_links.h"

#include <cmath>

namespace skt {

std::atomic<bool> g_autoRangeNear{false};
std::atomic<int> g_manualRange{40};

void gf_storeInjectionRadius(double nm) {
    g_injectionRadiusNm = nm;
    g_injectionRadiusM = nm * 1852.0;
}

void gf_autoRange() {
    const UserAircraftFix user = lf_userAircraft();
    int n = 40;
    if (user.onGround) {
        n = 10;
    } else if (user.altitudeFt > g_AUTO_RANGE_ABOVE_HEIGHT.current.load()) {
        n = 100;
    } else if (user.altitudeFt > g_AIRPORT_HEIGHT.current.load()) {
        n = 40;
    } else {
        const auto nearest = lf_nearestParkAirport();
        const double d = nearest ? gf_distanceNm(user.position, *nearest) : 10000.0;
        if (d <= 7.0) {
            n = 10;
        } else if (d < 37.0) {
            n = static_cast<int>(std::lround(d)) + 3;
        } else {
            n = 40;
        }
    }
    const int before = g_LATERAL_RANGE.current.load();
    g_LATERAL_RANGE.set(n);
    gf_storeInjectionRadius(n);
    if (g_LATERAL_RANGE.current.load() != before) gf_showIntParameter(g_LATERAL_RANGE);
    g_autoRangeNear = g_AUTO_RANGE.current.load() && n == 10;
}

void gf_setInjectionRange(int nm) {
    gf_storeInjectionRadius(nm);
    g_LATERAL_RANGE.set(nm);
}

}  // namespace skt

#include "traffic/replacements.h"

#include "common/log.h"
#include "common/time.h"
#include "settings/settings.h"
#include "traffic/ghosts.h"
#include "traffic/traffic_links.h"
#include "traffic/user_collisions.h"

#include <atomic>

namespace skt {

namespace {

std::atomic<bool> g_maxLiveRequested{false};

const char* lf_groundText(bool onGround) { return onGround ? "on ground" : "airborne"; }

bool lf_isEither(const std::string& callsign, const AircraftObject& s) {
    return !callsign.empty() && (callsign == s.coupledCallsign1 || callsign == s.coupledCallsign2);
}

}  // namespace

bool sameRegcodeOrCallsign(const LiveAircraft& l, std::string_view shortCallsign, bool onGround,
                           const AircraftObject& s) {
    if (s.simState != kPresent) return false;
    const bool log = g_LOG.current.load();
    if (!l.registration.empty() && s.registration == l.registration) {
        if (log) {
            gf_log("{:8}: {:8} {} removed, new {} {} has same regcode {}", lf_standName(s.standNumber), s.callsign,
                   s.registration, lf_groundText(onGround), l.callsign, l.registration);
        }
        return true;
    }
    const bool ghostMatch = !l.callsign.empty() && l.callsign.back() == '_' && !shortCallsign.empty() &&
                            (shortCallsign == s.coupledCallsign1 || shortCallsign == s.coupledCallsign2);
    if (lf_isEither(l.callsign, s) || lf_isEither(l.coupledCallsign2, s) || ghostMatch) {
        if (log) {
            gf_log("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign", lf_standName(s.standNumber),
                   s.callsign, s.coupledCallsign1, s.coupledCallsign2, lf_groundText(onGround), l.callsign,
                   l.coupledCallsign1, l.coupledCallsign2, l.callsign == s.coupledCallsign1 ? "same" : "coupled");
        }
        return true;
    }
    return false;
}

void gf_replacementCheck() {
    if (g_newLiveIds.empty()) return;
    const int id = g_newLiveIds.front();
    g_newLiveIds.erase(g_newLiveIds.begin());
    LiveAircraft* l = gf_liveById(id);
    if (l == nullptr) return;
    if (!l->coupledSearched) {
        lf_searchCoupledCallsigns(g_nowWeekSlot.load(), *l);
        l->coupledSearched = true;
    }
    if (l->callsign.empty()) return;
    const std::string_view shortCallsign = lf_withoutLast(l->callsign);
    for (auto& s : g_staticAircraft) {
        if (sameRegcodeOrCallsign(*l, shortCallsign, l->onGround, s)) {
            gf_removeAircraft(s);
            return;
        }
    }
}

bool lf_removeFarthest(double distanceNm) {
    const LatLon user = lf_userLatLonNow();
    double best = distanceNm;
    LiveAircraft* candidate = nullptr;
    for (auto& a : g_liveAircraft) {
        if (a.simState != kPresent) continue;
        const double d = gf_distanceNm(user, {a.simPosition.latitude, a.simPosition.longitude});
        if (d > best + 0.1) {
            best = d;
            candidate = &a;
        }
    }
    if (candidate == nullptr) return true;
    gf_removeAircraft(*candidate);
    return false;
}

namespace {

// A creation on its way that will reach the simulator: not withdrawn and not
// to be removed once confirmed.
bool lf_stillComing(const LiveAircraft& a) {
    return a.simState == kCreating && !a.dropNow && !a.removeWhenCreated;
}

// The farthest creation still coming is withdrawn, or removed as soon as it
// is confirmed; false when there is none.
bool lf_removeFarthestCreation() {
    const LatLon user = lf_userLatLonNow();
    LiveAircraft* candidate = nullptr;
    double best = -1.0;
    for (auto& a : g_liveAircraft) {
        if (!lf_stillComing(a)) continue;
        const double d = gf_distanceNm(user, {a.simPosition.latitude, a.simPosition.longitude});
        if (d > best) {
            best = d;
            candidate = &a;
        }
    }
    if (candidate == nullptr) return false;
    gf_removeAircraft(*candidate);
    return true;
}

}  // namespace

void gf_enforceMaxLive() {
    const int maxLive = g_MAX_LIVE.current.load();
    if (maxLive == -1) return;
    // Creations on their way count too: they will be in the simulator. The
    // present aircraft go first, farthest first; when the limit is below the
    // creations on their way, the farthest of those go too, or they would all
    // arrive over the limit and stay.
    int coming = 0;
    for (const auto& a : g_liveAircraft) coming += lf_stillComing(a) ? 1 : 0;
    int n = gf_liveCount(kPresent) + coming - maxLive;
    for (; n > 0; --n) {
        if (lf_removeFarthest(-1.0)) break;
    }
    for (; n > 0; --n) {
        if (!lf_removeFarthestCreation()) break;
    }
}

void gf_requestEnforceMaxLive() { g_maxLiveRequested.store(true); }

void lf_serveMaxLiveRequest() {
    if (!g_maxLiveRequested.load(std::memory_order_relaxed)) return;
    if (g_maxLiveRequested.exchange(false)) gf_enforceMaxLive();
}

}  // namespace skt

// Keeping live parked plus static aircraft within the max park count: when a
// live aircraft takes a stand, the live aircraft parked longest goes once
// live traffic alone exceeds the count, and the static aircraft parked for
// the earliest half-hour goes while statics make up the rest. The renewal
// also takes the live aircraft parked longest out by number.
#include "parking/static_placement.h"

#include "common/display.h"
#include "common/log.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace skt {

namespace {

struct ParkedLive {
    int id = 0;
    long long seconds = 0;  // whole seconds since it parked
};

// Live aircraft parked and present, parked longest first; equal times keep
// the list's order.
std::vector<ParkedLive> lf_parkedLiveLongestFirst() {
    const auto now = std::chrono::system_clock::now();
    std::vector<ParkedLive> parked;
    for (const auto& a : g_liveAircraft) {
        if (a.motionPhase != kPhaseParked || a.simState != kPresent) continue;
        parked.push_back({a.id, std::chrono::duration_cast<std::chrono::seconds>(now - a.lastSeenAtStand).count()});
    }
    std::stable_sort(parked.begin(), parked.end(),
                     [](const ParkedLive& x, const ParkedLive& y) { return x.seconds > y.seconds; });
    return parked;
}

}  // namespace

void lf_removeLongestParkedLive(int n) {
    const std::vector<ParkedLive> parked = lf_parkedLiveLongestFirst();
    const std::size_t count = n > 0 ? std::min(parked.size(), static_cast<std::size_t>(n)) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        LiveAircraft* a = gf_liveById(parked[i].id);
        if (a == nullptr) continue;
        gf_log("live parked {} at {} removed", fullDescription(a->identCopy()), lf_standName(a->standNumber));
        gf_removeAircraft(*a);
    }
}

void gf_balanceMaxPark(int extra) {
    const int maxPark = g_maxParkCount.load();
    const std::vector<ParkedLive> parked = lf_parkedLiveLongestFirst();
    const int liveParked = static_cast<int>(parked.size());
    if (!g_INITIAL_LOAD_ONLY.current.load() && maxPark > 0 && extra + liveParked > maxPark) {
        if (LiveAircraft* a = gf_liveById(parked.front().id)) {
            gf_log("{:}: {:8} max park exceeded, removed", lf_standName(a->standNumber), a->callsign);
            gf_removeAircraft(*a);
        }
    }
    const auto statics = std::count_if(g_staticAircraft.begin(), g_staticAircraft.end(), [](const AircraftObject& s) {
        return s.simState == kPresent || s.simState == kRemoving;
    });
    if (statics == 0 || extra + liveParked + statics <= maxPark) return;
    // Latest since first, by the age back from now: a consistent order that
    // agrees with the weekday rule for slots within a day of each other,
    // also when the since slots span the week end.
    const WeekSlot now = g_nowWeekSlot.load();
    std::stable_sort(g_staticAircraft.begin(), g_staticAircraft.end(),
                     [now](const AircraftObject& x, const AircraftObject& y) {
                         return lf_slotAge(x.parkedSince, now) < lf_slotAge(y.parkedSince, now);
                     });
    AircraftObject& earliest = g_staticAircraft.back();
    if (earliest.simState == kPresent) gf_removeAircraft(earliest);
}

}  // namespace skt

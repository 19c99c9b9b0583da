// The live aircraft that keep their stands at a parking renewal: every
// parked, present live aircraft that was reported since it parked, or has
// stood at most 180 minutes (a Heavy) or 90 minutes (any other) since its
// last report at the stand. The others are taken away, unless only the
// initial load is wanted. Service thread.
#include "parking/parking_renewal.h"

#include "settings/settings.h"

#include <algorithm>
#include <chrono>

namespace skt {

bool lf_parkedAndPresent(const LiveAircraft& a) { return a.motionPhase == kPhaseParked && a.simState == kPresent; }

void lf_collectLiveStayers() {
    const bool initialLoadOnly = g_INITIAL_LOAD_ONLY.current;
    const auto now = std::chrono::system_clock::now();
    for (auto& a : g_liveAircraft) {
        if (!lf_parkedAndPresent(a)) continue;
        if (a.reportedWhileParked) {
            g_liveStayers.push_back(LiveStayer{a.callsign, a.standNumber, 0});
            continue;
        }
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - a.lastSeenAtStand).count();
        const int limit = a.category == kCategoryHeavy ? kHeavyStandMinutes : kOtherStandMinutes;
        if (initialLoadOnly || minutes <= limit) {
            const int parked = static_cast<int>(std::max<long long>(minutes, 0));
            g_liveStayers.push_back(LiveStayer{a.callsign, a.standNumber, parked});
        } else {
            gf_removeAircraft(a);
        }
    }
    std::stable_sort(g_liveStayers.begin(), g_liveStayers.end(),
                     [](const LiveStayer& x, const LiveStayer& y) { return x.minutesParked < y.minutesParked; });
}

}  // namespace skt

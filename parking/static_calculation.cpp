// The static parking calculation around its sweeps: the wanted count, the
// real and soft passes with the trimming of the sweep that overshoots, the
// order in which placement takes the candidates, the reserved stands, and
// the lock of the parking controls while statics are calculated or placed.
#include "parking/static_calculation.h"

#include "common/display.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/utilities.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "parking/stand_options.h"
#include "platform/controls.h"
#include "settings/settings.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/udp_readers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace skt {
namespace {

// Chooses which stands get a static aircraft and holds the parking controls locked around that
// work. lf_calculateStaticParking resets the shared lists and stand flags, marks reserved stands,
// works out the wanted count and has lf_fillCandidates run a real pass and, if still short, a soft
// one. Each pass sweeps the stands with a growing fit, collecting candidates in a local sweep
// before they join g_staticCandidates. The final order puts the best fit at the back, where
// placement takes it first. The hooks live in a function-local static, so they are constructed on
// first use.
ParkingControlHooks& lf_controlHooks() {
    static ParkingControlHooks hooks;
    return hooks;
}

void lf_enableParkingControls(bool enabled) {
    if (const auto& hooks = lf_controlHooks(); hooks.enableParkingControls) {
        hooks.enableParkingControls(enabled);
    } else {
        gf_enableParkingControls(enabled);
    }
}

// Halves away from zero, as the window's percentages are rounded.
int lf_roundedPercent(long long part, long long whole) {
    // An airport without stands gives 0 instead of a division by zero. Otherwise 1 of 8 is 12.5
    // and rounds to 13.
    if (whole <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(part * 100) / static_cast<double>(whole)));
}

std::string lf_maxFitHours() {
    // A fit counts half-hours from 0, and fit 0 already spans one half-hour: 0 shows as 0.5 hours
    // and 3 as 2.0.
    return gf_formatOneDecimal(static_cast<float>(g_MAX_FIT.current.load()) * 0.5F + 0.5F);
}

int lf_allocatedCount() {
    int n = 0;
    for (const auto& stand : g_stands) n += stand.allocated ? 1 : 0;
    return n;
}

// Trims the sweep that reached the count to what is still wanted, appends it,
// and drops any rest from the end of the candidates.
void lf_keepWanted(int wanted, int existing, std::vector<StaticCandidate>& sweep) {
    // With wanted 10, existing 2, five earlier candidates and a sweep of 6, have is 7 and the
    // surplus 3, so three of the sweep are kept and the total is exactly 10.
    const int have = existing + static_cast<int>(g_staticCandidates.size());
    const int surplus = have + static_cast<int>(sweep.size()) - wanted;
    if (surplus > 0) lf_shuffleAndTrimCandidates(surplus, sweep);
    g_staticCandidates.insert(g_staticCandidates.end(), std::make_move_iterator(sweep.begin()),
                              std::make_move_iterator(sweep.end()));
    sweep.clear();
    // Positive only when the earlier candidates alone exceed the wanted count, since trimming the
    // sweep cannot remove more than it holds.
    const int rest = existing + static_cast<int>(g_staticCandidates.size()) - wanted;
    if (rest > 0) lf_dropLastCandidates(rest);
}

// The line of one pass, counting the candidates it kept: the surplus of the
// sweep that overshot was dropped and is not reported.
void lf_logPositionsFound(WeekSlot now, int kind, int kept, int fitReached) {
    // The count is a difference of list sizes and may be zero or, after a trim that cut into
    // earlier candidates, negative; neither is worth a line.
    if (kept <= 0) return;
    const int slot = gf_weekSlotHalfHour(now);
    const std::string scope =
        g_WEEK.current.load() ? std::string(", week") : fmt::format(", day {}", gf_weekSlotDay(now));
    const std::string fit = fmt::format(", hh:{} or {} hrs fit: {} hour", slot,
                                        gf_formatOneDecimal(static_cast<float>(slot) * 0.5F + 0.5F),
                                        gf_formatOneDecimal(static_cast<float>(fitReached) * 0.5F + 0.5F));
    gf_log("{} {} position{} found, Max fit={} hours{}{}", kept, kind == kRealOption ? "real" : "soft",
           kept > 1 ? "s" : "", lf_maxFitHours(), scope, fit);
}

}  // namespace

// Passing empty hooks restores the normal switch, because lf_enableParkingControls tests whether
// the function is set.
void gf_setParkingControlHooks(ParkingControlHooks hooks) { lf_controlHooks() = std::move(hooks); }

void gf_enableParkingControls(bool enabled) {
    const ParameterControl* const parking[] = {&g_parking_percentage, &g_CUSTOM_MAX_PARK, &g_MAX_FIT_FL,
                                               &g_INITIAL_LOAD_ONLY,  &g_PARK_FAKE,       &g_PARK_SOFT,
                                               &g_WEEK,               &g_Flush_static,    &g_Re_read};
    for (const ParameterControl* control : parking) platform::enableControl(control->hwnd, enabled);
}

void gf_lockParkingControls() {
    // The busy flag goes up before the controls are disabled, so code that reads it sees the lock
    // no later than the window does. Unlocking lowers it before the controls come back.
    g_staticParkingBusy.exchange(true);
    lf_enableParkingControls(false);
    gf_clearMessage();
    gf_invalidateBand(Band::controls);
}

void lf_unlockParkingControls() {
    g_staticParkingBusy = false;
    g_nextRenewalMinutes = 19;
    gf_invalidateBand(Band::controls);
    lf_enableParkingControls(true);
    gf_clearMessage();
    gf_invalidateBand(Band::controls);
}

int lf_wantedStaticCount() {
    const int custom = g_CUSTOM_PARKING_PERCENTAGE.current.load();
    // A custom percentage of 0 or more takes precedence over the ordinary setting; a negative one
    // means it is not in use.
    const int pct = custom >= 0 ? custom : g_parking_percentage.current.load();
    const long long stands = static_cast<long long>(g_stands.size());
    int wanted = 0;
    // Rounding could leave a tiny airport with nothing, so up to one stand, or two or three stands
    // below 50 percent, gives a count of 1 whatever the percentage.
    if (stands <= 1 || (stands <= 3 && pct < 50)) {
        wanted = 1;
    } else {
        // 10 stands at 25 percent give 2.5, rounded to 3.
        wanted = static_cast<int>(std::lround(static_cast<double>(stands * pct) / 100.0));
    }
    int maxPark = wanted;
    int shown = pct;
    const int customMax = g_CUSTOM_MAX_PARK.current.load();
    if (customMax != g_CUSTOM_MAX_PARK.defaultValue) {
        // The custom maximum can only lower the count. With 40 stands at 50 percent, wanted is 20;
        // a maximum of 8 gives 8, and the percentage shown becomes 20.
        maxPark = std::min(customMax, wanted);
        shown = lf_roundedPercent(maxPark, stands);
    }
    g_maxParkCount = maxPark;
    g_maxParkPercent = shown;
    gf_invalidateBand(Band::parking);
    return maxPark;
}

void lf_calculateStaticParking() {
    // The time is read once and handed down, so both passes work from the same half-hour even if
    // the clock moves on meanwhile.
    const WeekSlot now = lf_logWeekTime();
    gf_showMessage("Making changes to airport parking parameters is disabled while static parking takes place ...",
                   false);
    g_staticCandidates.clear();
    g_keptStatics.clear();
    g_liveStayers.clear();
    g_liveFitAverage = -1.0F;
    gf_invalidateBand(Band::parking);
    g_staticFitAverage = -1.0F;
    gf_invalidateBand(Band::parking);
    g_softPositionsUsed = false;
    gf_invalidateBand(Band::parking);
    // The live names must be in place before the sweeps, which refuse options whose aircraft is
    // live.
    lf_takeLiveNames();
    for (auto& stand : g_stands) {
        stand.allocated = false;
        stand.reserved = false;
        stand.blocked = false;
    }
    // Has to follow the loop above, which clears the reserved flags.
    lf_markReservedStands();

    const int wanted = lf_wantedStaticCount();
    // No stand is allocated after the reset, hence existing is 0. A count of zero or less skips
    // the search and ends in the branch for no positions.
    if (wanted > 0) lf_fillCandidates(now, wanted, 0);
    // Ascending by fit, so that anything over the wanted count is cut from the poorest fits. The
    // sort is stable and keeps the found order among equal fits.
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.fitOffset < b.fitOffset; });
    while (static_cast<int>(g_staticCandidates.size()) > std::max(wanted, 0)) g_staticCandidates.pop_back();

    const int n = static_cast<int>(g_staticCandidates.size());
    const int percentage = lf_roundedPercent(n, static_cast<long long>(g_stands.size()));
    if (n == 0) {
        gf_logString("no parking positions found");
        // With nothing to place, the controls are released here; on the other path the function
        // returns with them locked.
        lf_unlockParkingControls();
        return;
    }
    gf_log("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", n, percentage,
           g_parking_percentage.current.load(), lf_maxFitHours());
    // Now descending: fits 0, 0, 2, 5 become 5, 2, 0, 0, and taking from the back yields the best
    // fit first.
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.fitOffset > b.fitOffset; });
    gf_lockParkingControls();
}

void lf_fillCandidates(WeekSlot now, int wanted, int existing) {
    std::vector<StaticCandidate> sweep;
    sweep.reserve(static_cast<std::size_t>(std::max(wanted, 0)) + 8);

    std::size_t before = g_staticCandidates.size();
    // When the pass falls short, lf_fitStands has already moved its sweeps to the candidates and
    // left sweep empty for the soft pass.
    if (lf_fitStands(now, kRealOption, wanted, sweep)) lf_keepWanted(wanted, existing, sweep);
    lf_logPositionsFound(now, kRealOption, static_cast<int>(g_staticCandidates.size()) - static_cast<int>(before),
                         g_realFitReached);
    g_softPositionsUsed = false;
    gf_invalidateBand(Band::parking);

    if (existing + static_cast<int>(g_staticCandidates.size()) >= wanted) return;
    if (!g_PARK_SOFT.current.load() && !g_PARK_FAKE.current.load()) return;
    // Taken again so that the soft line and g_softPositionsUsed count only what this pass added.
    before = g_staticCandidates.size();
    if (lf_fitStands(now, kSoftOption, wanted, sweep)) lf_keepWanted(wanted, existing, sweep);
    const int kept = static_cast<int>(g_staticCandidates.size()) - static_cast<int>(before);
    lf_logPositionsFound(now, kSoftOption, kept, g_softFitReached);
    g_softPositionsUsed = kept > 0;
    gf_invalidateBand(Band::parking);
}

bool lf_fitStands(WeekSlot now, int kind, int wanted, std::vector<StaticCandidate>& sweep) {
    // At most 47, because a target slot may reach back across one midnight only.
    const int maxFit = std::clamp(g_MAX_FIT.current.load(), 0, kSlotsPerDay - 1);
    bool reached = false;
    int k = 0;
    for (;; ++k) {
        lf_searchStands(now, kind, k, sweep);
        // Counts allocated stands rather than candidates, so stands taken before this pass count
        // towards wanted as well.
        if (lf_allocatedCount() >= wanted) {
            reached = true;
            break;
        }
        g_staticCandidates.insert(g_staticCandidates.end(), std::make_move_iterator(sweep.begin()),
                                  std::make_move_iterator(sweep.end()));
        sweep.clear();
        // Tested after the sweep, so fit 0 is tried even when the maximum is 0, and k ends as the
        // last fit actually searched.
        if (k >= maxFit) break;
    }
    if (kind == kRealOption) {
        g_realFitReached = k;
        g_softFitReached = -1;
    } else {
        g_softFitReached = k;
    }
    gf_invalidateBand(Band::parking);
    return reached;
}

void lf_dropLastCandidates(int n) {
    // Stops quietly when the list runs out, so n may exceed its size.
    for (; n > 0 && !g_staticCandidates.empty(); --n) g_staticCandidates.pop_back();
}

void lf_shuffleAndTrimCandidates(int n, std::vector<StaticCandidate>& sweep) {
    // Candidates are cut from the back; without the shuffle it would be the stands found last in
    // the sweep that lose out each time.
    if (g_randomEnabled.load()) lf_fisherYates(sweep);
    for (; n > 0 && !sweep.empty(); --n) sweep.pop_back();
}

void lf_markReservedStands() {
    const std::string reserved = g_reservedStand.get();
    if (!reserved.empty()) {
        // A name that matches no stand yields null and reserves nothing.
        if (ParkPosition* stand = lf_standByName(reserved)) stand->reserved = true;
    }
    LatLon user;
    {
        // The position is copied under the lock, which is released before the search for the
        // nearest stand.
        std::lock_guard lock(g_userDataMutex);
        user = LatLon{g_userPosition.latitude, g_userPosition.longitude};
    }
    const std::string here = gf_nearestStandName(user);
    // The stand nearest the user is kept free too, unless it is the one already handled above.
    if (!here.empty() && here != reserved) {
        if (ParkPosition* stand = lf_standByName(here)) stand->reserved = true;
    }
}

WeekSlot lf_logWeekTime() {
    const WeekSlot now = g_nowWeekSlot.load();
    const int day = gf_weekSlotDay(now);
    gf_log("\n{} (utc) It is day {} ({}), {} hours", gf_clockText(), day, gf_dayName(day),
           gf_formatOneDecimal(static_cast<float>(gf_weekSlotHalfHour(now)) * 0.5F + 0.5F));
    return now;
}

void lf_takeLiveNames() {
    g_liveNames.clear();
    g_liveNames = g_trafficReader.takeCollectedCallsigns();
}

}  // namespace skt

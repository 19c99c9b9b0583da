// The fit of the parked aircraft: hours between the half-hour they were
// parked for and now, averaged for the window's parking band.
#include "parking/parked_fit.h"

#include "common/display.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

namespace skt {

namespace {

// Ages in half-hours become averages in hours: the two counting functions sum lf_halfHoursToNow
// over their aircraft and, when asked to update, pass the sum here. Two aircraft with a sum of 6
// give 6 / 4 + 0.5 = 2.0; no aircraft gives 0. The parking band is redrawn only when the value
// changed.
void lf_setAverage(std::atomic<float>& average, long long sum, int count) {
    const float value = count > 0 ? static_cast<float>(static_cast<double>(sum) / (2.0 * count) + 0.5) : 0.0F;
    if (average.exchange(value) != value) gf_invalidateBand(Band::parking);
}

}  // namespace

int lf_halfHoursToNow(WeekSlot since, WeekSlot now) {
    const int d1 = gf_weekSlotDay(since);
    const int s1 = gf_weekSlotHalfHour(since);
    const int d2 = gf_weekSlotDay(now);
    const int s2 = gf_weekSlotHalfHour(now);
    // Sunday to Monday: from half-hour 46 to half-hour 3 is 48 - 46 + 3 = 5.
    if (d2 == 1 && d1 == 7) return 48 - s1 + s2;
    if ((d2 == 7 && d1 == 1) || d1 > d2 || (d1 == d2 && s1 > s2)) return 0;
    // Day 2, half-hour 40, to day 3, half-hour 4: 48 + 4 - 40 = 12.
    return (d2 - d1) * 48 + s2 - s1;
}

int gf_countStaticParkedFit(bool update) {
    const WeekSlot now = g_nowWeekSlot.load();
    int count = 0;
    long long sum = 0;
    for (const auto& s : g_staticAircraft) {
        if (s.simState != kPresent && s.simState != kRemoving) continue;
        ++count;
        sum += lf_halfHoursToNow(s.parkedSince, now);
    }
    // With WEEK on, the average keeps its last value.
    if (update && !g_WEEK.current) lf_setAverage(g_staticFitAverage, sum, count);
    return count;
}

int gf_countLiveParkedFit(bool update) {
    const WeekSlot now = g_nowWeekSlot.load();
    int count = 0;
    long long sum = 0;
    for (const auto& a : g_liveAircraft) {
        if (a.motionPhase != kPhaseParked || a.simState != kPresent) continue;
        ++count;
        sum += lf_halfHoursToNow(a.parkedSince, now);
    }
    if (update) lf_setAverage(g_liveFitAverage, sum, count);
    return count;
}

}  // namespace skt

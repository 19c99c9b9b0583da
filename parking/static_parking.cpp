// The shared state of static parking and the week-slot arithmetic its
// calculation, placement and renewal agree on.
#include "parking/static_parking.h"

#include "parking/stand_options.h"
#include "traffic/aircraft_objects.h"

namespace skt {

// Holds the lists shared by calculation, placement and renewal, together with the arithmetic that
// moves and compares half-hours across midnight and the end of the week.
std::vector<StaticCandidate> g_staticCandidates;
std::vector<LiveStayer> g_liveStayers;
std::vector<KeptStatic> g_keptStatics;
std::vector<StaticRemoval> g_staticRemovals;
std::set<std::string> g_liveNames;
int g_realFitReached = 0;
int g_softFitReached = -1;
int g_staticSerial = 0;

WeekSlot lf_targetSlot(WeekSlot now, int fitOffset) {
    const int day = gf_weekSlotDay(now);
    const int slot = gf_weekSlotHalfHour(now) - fitOffset;
    if (slot >= 0) return gf_makeWeekSlot(day, slot);
    // Day 1, slot 2 with fit 5 gives -3, which becomes slot 45 of day 7.
    return gf_makeWeekSlot(lf_previousWeekday(day), slot + 48);
}

int lf_slotAge(WeekSlot slot, WeekSlot now) {
    constexpr int kWeek = 7 * 48;
    const int at = (gf_weekSlotDay(slot) - 1) * 48 + gf_weekSlotHalfHour(slot);
    const int nowAt = (gf_weekSlotDay(now) - 1) * 48 + gf_weekSlotHalfHour(now);
    // The remainder of a negative number is negative in C++, hence the second step: from day 7
    // slot 47 to day 1 slot 1 is 1 - 335 = -334, which becomes 2.
    return ((nowAt - at) % kWeek + kWeek) % kWeek;
}

bool lf_weekSlotEarlier(WeekSlot x, WeekSlot y) {
    const int dx = gf_weekSlotDay(x);
    const int dy = gf_weekSlotDay(y);
    // Day 1 precedes 4 and 4 precedes 7, yet 7 precedes 1, so this cannot serve as a sort order
    // over a whole week.
    if (dx == 7 && dy == 1) return true;
    if (dx == 1 && dy == 7) return false;
    if (dx != dy) return dx < dy;
    return gf_weekSlotHalfHour(x) < gf_weekSlotHalfHour(y);
}

bool lf_staticHoldsStand(const AircraftObject& aircraft) {
    if (aircraft.standNumber == 0 || aircraft.standReleased || aircraft.removeWhenCreated || aircraft.dropNow) {
        return false;
    }
    return aircraft.simState == kCreating || aircraft.simState == kPresent || aircraft.simState == kRecreating;
}

// The fit values and the serial keep their values.
void lf_clearStaticParkingState() {
    g_staticCandidates.clear();
    g_liveStayers.clear();
    g_keptStatics.clear();
    g_staticRemovals.clear();
    g_liveNames.clear();
}

}  // namespace skt

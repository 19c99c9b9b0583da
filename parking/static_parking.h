#pragma once
// The records and the state that the static parking calculation, the placement
// of static aircraft and the 20-minute renewal share: the candidates waiting to
// be placed, the live aircraft and the static aircraft that keep their stands
// at a renewal, the removals it decides, the callsigns of live traffic that
// statics must not take, and the target half-hour of a fit. Service thread.
#include "common/time.h"

#include <set>
#include <string>
#include <vector>

namespace skt {

struct AircraftObject;

// One aircraft chosen for one stand, waiting to be placed; the last element of
// g_staticCandidates is the best fit and is placed first.
struct StaticCandidate {
    int standNumber = 0;   // number of the chosen stand (1-based)
    int fitOffset = 0;     // half-hours back from now to where its option holds
    std::string airline;
    std::string model;
    std::string callsign;
    std::string coupledCallsign;
    std::string registration;
    bool stays = false;    // still booked in the half-hour after now: keeps its arrival name
};

// A live aircraft that keeps its stand at a renewal.
struct LiveStayer {
    std::string callsign;
    int standNumber = 0;
    int minutesParked = 0;  // 0 when reported since it parked
};

// A static aircraft that stays at a renewal.
struct KeptStatic {
    std::string name;             // its callsign, ending in "*"
    std::string callsign;         // the candidate callsigns it was made from
    std::string coupledCallsign;
    std::string registration;
    std::string airline;
    std::string model;
    WeekSlot since = 0;
    int standNumber = 0;
    bool leaves = false;          // its flight leaves in the next half-hour
};

// A static aircraft a renewal takes away; carried out from the back.
struct StaticRemoval {
    std::string name;
    int standNumber = 0;
};

extern std::vector<StaticCandidate> g_staticCandidates;
extern std::vector<LiveStayer> g_liveStayers;    // minutesParked ascending
extern std::vector<KeptStatic> g_keptStatics;    // since, latest first
extern std::vector<StaticRemoval> g_staticRemovals;
// Live callsigns seen within the injection radius since the calculation or
// renewal began; statics never take them.
extern std::set<std::string> g_liveNames;
extern int g_realFitReached;   // fit at which the last real pass stopped
extern int g_softFitReached;   // fit at which the last soft pass stopped; -1 after a real pass
extern int g_staticSerial;     // serial of the last static made: 1 .. 9999, then 0

// The slot where an option of fit k holds for now: k half-hours back, on the
// previous weekday when that passes midnight (k <= 47).
WeekSlot lf_targetSlot(WeekSlot now, int fitOffset);
// Age of a slot in half-hours back from now, within a week (0 = now; a slot
// "after" now is taken as the same slot a week before). Orders statics and
// kept statics consistently, agreeing with the week rule for slots within a
// day of each other.
int lf_slotAge(WeekSlot slot, WeekSlot now);
// The week rule: x earlier than y; only Sunday to Monday wraps.
bool lf_weekSlotEarlier(WeekSlot x, WeekSlot y);

// The static stands on its stand in the simulator or is on its way there:
// present, being created, or being created again for a livery change, and
// not given its stand back. A stand it holds is taken for the search, the
// placement and the renewal alike, so that a static still waiting for the
// simulator's confirmation never gets a second one beside it.
bool lf_staticHoldsStand(const AircraftObject& aircraft);

// Empties the candidates, stayers, kept statics, removals and live names
// (leaving or resetting the park airport).
void lf_clearStaticParkingState();

}  // namespace skt

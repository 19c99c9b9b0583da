#pragma once
// Learning from live traffic which aircraft use which stand at which weekday
// and half-hour: a live aircraft seen standing at a stand gives a real
// option, an arriving aircraft for which no real stand is known gives a soft
// option at the stand it would most likely take. Half-hours missed between
// two sightings (at most five) are filled in. Also the search, once per live
// aircraft, for the callsigns its callsign is coupled with in the schedules.
//
// Service thread only; g_stands, the learning maps and g_softLearnSlots carry
// no lock.
//
// A gap across midnight: the half-hours before midnight go into the option
// of the last sighting (the aircraft's option of the previous weekday) when
// it still is one, those after midnight into the option of the new weekday;
// no further option is made. When the option of the last sighting is gone,
// or was archived, only the half-hours after midnight are filled.
#include "common/time.h"

#include <string_view>
#include <utility>
#include <vector>

namespace skt {

struct LiveAircraft;
struct FlightData;

// (live aircraft id, half-hour): the half-hour in which an option was last
// learned or tried for that aircraft.
extern std::vector<std::pair<int, int>> g_softLearnSlots;
// The aircraft's pair takes the half-hour, or one is appended (the traffic
// manager, whenever gf_addRealOption returned true).
void gf_recordSoftLearnSlot(int id, int halfHour);
// A new run: no soft-learning slots, no remembered user stand.
void gf_resetStandLearning();

// A real option: the aircraft stands at stand number N at the point. fillGap
// fills the half-hours since its last sighting there; final ends its learning
// entry at the stand. True when an option was made or extended.
bool gf_addRealOption(int standNumber, const FlightData& aircraft, bool fillGap, WeekSlot point, bool final);
// The same for a soft option (no registration or callsign needed, no final).
bool lf_addSoftOption(int standNumber, const FlightData& aircraft, bool fillGap, WeekSlot point);

// Sets the count - 1 half-hours before the point and the point itself in the
// option, oldest first, with the aircraft's callsign; stops at a failure.
void lf_fillSlotsSameDay(WeekSlot point, const FlightData& aircraft, int count, int standNumber, int optionId);
// Sets the count - 1 half-hours before the point, oldest first, in the first
// option without callsign; with switchOption, after slot 47 the rest go into
// the second option with the aircraft's callsign. The point itself is not set.
void lf_fillSlotsNextDay(WeekSlot point, const FlightData& aircraft, bool switchOption, int secondId, int count,
                         int standNumber, int firstId);

// Whether a new soft stand may be sought for the aircraft now: not when one
// was sought in this half-hour or the two before (unless forced). Records
// the half-hour when it answers true.
bool lf_softLearnDue(WeekSlot point, int id, bool force);

// Each position step of a live aircraft that is not parked: learns a soft
// option for an arriving aircraft near the park airport.
void gf_learnSoftStandForArrival(const LiveAircraft& aircraft, bool onGround);

// The callsigns of the first option of the aircraft's airline on the point's
// weekday, within 10 half-hours of it (14 for a heavy), whose callsign or
// coupled callsign is the aircraft's, go into its two coupled-callsign fields.
void lf_searchForCoupledCsAroundThisTime(WeekSlot point, LiveAircraft& aircraft);

}  // namespace skt

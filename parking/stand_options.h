#pragma once
// The small operations on a stand's schedule options that the stand choice,
// the learning of stand use and the static parking calculation share: the
// half-hour bits with the library's range error, week points one half-hour
// apart, equality of airline and model, the backward test of a range of
// half-hours, the searches over a stand's options, a new learned option made
// from a live aircraft, and one half-hour set in an option with its
// callsigns.
#include "common/time.h"
#include "stands/park_position.h"
#include "traffic/flight_records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

inline constexpr int kSlotsPerDay = 48;
inline constexpr int kRealOption = 1;
inline constexpr int kSoftOption = 0;

// ---- Half-hour bits ------------------------------------------------------------
// Bit slot of the set; a slot outside 0..47 throws std::out_of_range
// "invalid bitset position", as the 48-bit set of the stored files does.
bool lf_testSlot(std::uint64_t halfHours, int slot);
void lf_setSlot(std::uint64_t& halfHours, int slot);

// ---- Week points -----------------------------------------------------------------
// Weekday 1..7 in the low 32 bits, half-hour 0..47 in the high 32 bits.
int lf_nextWeekday(int day);      // 7 is followed by 1
int lf_previousWeekday(int day);  // 1 is preceded by 7
// One half-hour later / earlier, across midnight and the week's end.
WeekSlot lf_nextHalfHour(WeekSlot point);
WeekSlot lf_previousHalfHour(WeekSlot point);
// "day={} hh={}".
std::string lf_daySlotText(WeekSlot point);

// ---- Options ------------------------------------------------------------------------
// Both records begin with airline and model (options, liveries, aircraft).
template <typename A, typename B>
bool sameAirlineAndModel(const A& a, const B& b) {
    return a.airline == b.airline && a.model == b.model;
}

// True when a slot from start down to start - offset is set. When none is and
// the range reaches back into the previous day, rest = offset - start (at
// most 46), else -1: the caller goes on with the previous weekday from its
// slot 47. A slot outside 0..47 is logged and gives false.
bool testRange(const StandOption& option, int start, int offset, int& rest);

// A real option with an id that knows the aircraft: its callsign or coupled
// callsign is the callsign searched for, or airline and model are the
// aircraft's.
struct lf_realOptionMatches {
    std::string_view callsign;
    const FlightData& aircraft;
    bool operator()(const StandOption& option) const;
};
// false for an empty callsign; the callsign is compared as given.
bool lf_hasRealOptionFor(const std::vector<StandOption>& options, std::string_view callsign,
                         const FlightData& aircraft);

// The option's aircraft is still booked at the stand in the half-hour after
// now: the option's next slot, or at 23:30 an option of the stand in play for
// the next weekday with the same airline and model holding slot 0.
bool lf_bookedNextHalfHour(const ParkPosition& stand, const StandOption& option, WeekSlot now);

// No option with an id on the point's weekday holds its half-hour (real and
// soft alike).
bool lf_slotFree(const std::vector<StandOption>& options, WeekSlot point);

// The first real option with an id of that weekday and registration holding
// the slot or a neighbour of it (47 and 0 neighbour within the weekday); end
// when none.
std::vector<StandOption>::const_iterator lf_findRealOptionNear(const std::vector<StandOption>& options, int day,
                                                               int slot, std::string_view registration);

// The callsign without one trailing '_'.
std::string lf_callsignWithoutMark(std::string_view callsign);

// Appends a learned option of this kind for the aircraft at the point and
// returns its id. The id lies above every id of the stand and no option is
// removed, so a learning entry never comes to point at another aircraft's
// option. A registration the aircraft database knows gives the airline (its
// operator when it has one) and the model, else the aircraft's own.
int lf_newStandOption(ParkPosition& stand, const FlightData& aircraft, int kind, WeekSlot point,
                      std::string_view callsign, std::string_view registration);

// Sets the point's half-hour in the option of that id (whatever its weekday)
// and takes the callsign: into an empty callsign, else as the coupled
// callsign when it is neither. false when no option has the id, or the slot
// is out of range (logged).
bool lf_setOptionSlot(std::vector<StandOption>& options, WeekSlot point, int id, std::string_view callsign);
// Its predicate and action: true (and the slot set) for the option of the id.
struct lf_setSlotIfId {
    WeekSlot point;
    int id;
    std::string_view callsign;  // without its mark
    bool operator()(StandOption& option) const;
};

}  // namespace skt

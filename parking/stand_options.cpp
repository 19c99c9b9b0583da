// Stand option operations shared by the stand choice, learning and the
// static parking calculation.
#include "parking/stand_options.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace skt {

namespace {

// Reads and edits a stand's schedule options, each covering one weekday with a 48-bit set of
// half-hours, so a step past midnight has to move on to the neighbouring weekday. Bit access goes
// through this one check, which runs before the shift and throws for a slot outside 0..47.
// testRange and lf_setOptionSlot turn that exception into a logged false; the other operations let
// it reach their caller. Searches for real options and for a free slot pass over entries whose id
// is 0.
std::uint64_t lf_slotBit(int slot) {
    if (slot < 0 || slot >= kSlotsPerDay) throw std::out_of_range("invalid bitset position");
    return std::uint64_t{1} << slot;
}

}  // namespace

bool lf_testSlot(std::uint64_t halfHours, int slot) { return (halfHours & lf_slotBit(slot)) != 0; }

// The range check comes before the write, so a bad slot throws and leaves the set unchanged.
void lf_setSlot(std::uint64_t& halfHours, int slot) { halfHours |= lf_slotBit(slot); }

int lf_nextWeekday(int day) { return day >= 7 ? 1 : day + 1; }

int lf_previousWeekday(int day) { return day <= 1 ? 7 : day - 1; }

// Slot 47 of day 7 becomes slot 0 of day 1, while slot 20 of day 3 just becomes slot 21 of day 3.
WeekSlot lf_nextHalfHour(WeekSlot point) {
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    return slot >= kSlotsPerDay - 1 ? gf_makeWeekSlot(lf_nextWeekday(day), 0) : gf_makeWeekSlot(day, slot + 1);
}

WeekSlot lf_previousHalfHour(WeekSlot point) {
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    return slot <= 0 ? gf_makeWeekSlot(lf_previousWeekday(day), kSlotsPerDay - 1) : gf_makeWeekSlot(day, slot - 1);
}

std::string lf_daySlotText(WeekSlot point) {
    return fmt::format("day={} hh={}", gf_weekSlotDay(point), gf_weekSlotHalfHour(point));
}

bool lf_bookedNextHalfHour(const ParkPosition& stand, const StandOption& option, WeekSlot now) {
    const int slot = gf_weekSlotHalfHour(now);
    // Up to slot 46 the option's own next bit answers. At slot 47 the next half-hour belongs to
    // another weekday, which this option's bits do not cover, so the stand's other options are
    // searched.
    if (slot != kSlotsPerDay - 1) return lf_testSlot(option.halfHours, slot + 1);
    const int next = lf_nextWeekday(gf_weekSlotDay(now));
    return std::any_of(stand.options.begin(), stand.options.end(), [&](const StandOption& o) {
        // The match is by airline and model, not callsign, so the same type under another flight
        // number still counts as booked.
        return !o.refused && o.day == next && sameAirlineAndModel(o, option) && lf_testSlot(o.halfHours, 0);
    });
}

bool testRange(const StandOption& option, int start, int offset, int& rest) {
    // Set before any slot is tested, so a hit or an exception also leaves rest at -1.
    rest = -1;
    try {
        const int low = std::max(start - offset, 0);
        for (int slot = start; slot >= low; --slot) {
            if (lf_testSlot(option.halfHours, slot)) return true;
        }
        // Start 3 with offset 5 tests slots 3 to 0 and leaves rest 2; start 0 with offset 47 would
        // give 47 and is capped to 46.
        if (start - offset < 0) rest = std::min(offset - start, 46);
        return false;
    } catch (const std::exception& e) {
        gf_log("{}exception {} in testRange, start: {}, offset: {}", "===> ", e.what(), start, offset);
        return false;
    }
}

bool lf_realOptionMatches::operator()(const StandOption& option) const {
    if (option.id == 0 || option.kind != kRealOption) return false;
    return option.callsign == callsign || option.coupledCallsign == callsign || sameAirlineAndModel(option, aircraft);
}

bool lf_hasRealOptionFor(const std::vector<StandOption>& options, std::string_view callsign,
                         const FlightData& aircraft) {
    // Without this an empty callsign would equal the empty coupled callsign of an unrelated option
    // and report a match.
    if (callsign.empty()) return false;
    return std::any_of(options.begin(), options.end(), lf_realOptionMatches{callsign, aircraft});
}

bool lf_slotFree(const std::vector<StandOption>& options, WeekSlot point) {
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    for (const auto& option : options) {
        // The refused flag is not looked at here, so an option out of play still occupies its
        // half-hours.
        if (option.id != 0 && option.day == day && lf_testSlot(option.halfHours, slot)) return false;
    }
    return true;
}

std::vector<StandOption>::const_iterator lf_findRealOptionNear(const std::vector<StandOption>& options, int day,
                                                               int slot, std::string_view registration) {
    // Slot 0 is tested together with 47 and 1, all in the same option.
    const int before = slot == 0 ? kSlotsPerDay - 1 : slot - 1;
    const int after = slot == kSlotsPerDay - 1 ? 0 : slot + 1;
    return std::find_if(options.begin(), options.end(), [&](const StandOption& o) {
        return o.id != 0 && o.day == day && o.kind == kRealOption && o.registration == registration &&
               (lf_testSlot(o.halfHours, slot) || lf_testSlot(o.halfHours, before) ||
                lf_testSlot(o.halfHours, after));
    });
}

std::string lf_callsignWithoutMark(std::string_view callsign) {
    if (!callsign.empty() && callsign.back() == '_') callsign.remove_suffix(1);
    return std::string(callsign);
}

int lf_newStandOption(ParkPosition& stand, const FlightData& aircraft, int kind, WeekSlot point,
                      std::string_view callsign, std::string_view registration) {
    StandOption option;
    option.callsign = lf_callsignWithoutMark(callsign);
    int largest = 0;
    for (const auto& o : stand.options) largest = std::max(largest, o.id);
    // Counting up from the largest id keeps ids unique within the stand; a stand without options
    // starts at 1, as 0 marks an entry the searches ignore.
    option.id = largest + 1;

    const auto entry = lf_lookUpRegistration(registration);
    if (entry) {
        option.airline = entry->operatorCode.empty() ? entry->airline : entry->operatorCode;
        option.model = entry->model;
    } else {
        option.airline = aircraft.airline;
        option.model = aircraft.model;
    }
    option.registration = std::string(registration);
    // An invalid slot throws here, before the option is appended, so the stand stays as it was.
    lf_setSlot(option.halfHours, gf_weekSlotHalfHour(point));
    option.day = gf_weekSlotDay(point);
    option.archived = 0;
    option.kind = kind;
    // Appending may move the stored options, so references and iterators into stand.options must
    // not be kept across this call; the returned id stays usable.
    stand.options.push_back(std::move(option));
    return stand.options.back().id;
}

bool lf_setSlotIfId::operator()(StandOption& option) const {
    if (option.id == 0 || option.id != id) return false;
    // The slot is set before the callsigns are touched, so a range error leaves the option wholly
    // unchanged.
    lf_setSlot(option.halfHours, gf_weekSlotHalfHour(point));
    if (!callsign.empty()) {
        if (option.callsign.empty()) {
            option.callsign = std::string(callsign);
        } else if (callsign != option.callsign && callsign != option.coupledCallsign) {
            // There is room for two callsigns: with A and B stored, a new C replaces B and A
            // stays.
            option.coupledCallsign = std::string(callsign);
        }
    }
    return true;
}

bool lf_setOptionSlot(std::vector<StandOption>& options, WeekSlot point, int id, std::string_view callsign) {
    // The predicate holds only a view of the callsign, so this copy has to live until the loop
    // ends.
    const std::string cs = lf_callsignWithoutMark(callsign);
    try {
        const lf_setSlotIfId setSlot{point, id, cs};
        for (auto& option : options) {
            if (setSlot(option)) return true;
        }
        return false;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Update Option exception {} {}", lf_daySlotText(point), e.what()));
        return false;
    }
}

}  // namespace skt

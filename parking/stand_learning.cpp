// Learning of stand use from live traffic: real and soft options, the gap
// fill between two sightings, the soft-learning cadence, and the search for
// coupled callsigns.
#include "parking/stand_learning.h"

#include "airportdata/park_airport_state.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "parking/parking_state.h"
#include "parking/stand_choice.h"
#include "parking/stand_options.h"
#include "settings/settings.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace skt {

// Turns sightings of live aircraft into stand options, which mark half-hours of a weekday. Real
// and soft learning share one path: the stand is found by number, then the aircraft's option for
// that weekday is made or given one more half-hour. A learning entry per aircraft at the stand
// remembers an earlier sighting, from which a later one fills the half-hours between. For an
// arrival, a stand with a soft entry is continued first; otherwise the stand search proposes one,
// and g_softLearnSlots spaces these searches out.
std::vector<std::pair<int, int>> g_softLearnSlots;

namespace {

inline constexpr int kMaxGapFill = 5;
inline constexpr double kSoftLearnRadiusNm = 5.0;
inline constexpr double kSoftLearnHeightFt = 2500.0;

using LearningMap = std::unordered_map<int, StandLearning>;

LearningMap& lf_learningMap(ParkPosition& stand, int kind) {
    return kind == kRealOption ? stand.realLearning : stand.softLearning;
}

// The half-hours missed across midnight, from the last sighting (the day
// before the point) to the point: see the header.
void lf_fillAcrossMidnight(ParkPosition& stand, const FlightData& aircraft, int kind, const StandLearning& entry,
                           WeekSlot point, int gap, int optionId) {
    const int entryDay = gf_weekSlotDay(entry.weekPoint);
    const int beforeMidnight = kSlotsPerDay - 1 - gf_weekSlotHalfHour(entry.weekPoint);
    const auto last = std::find_if(stand.options.begin(), stand.options.end(), [&](const StandOption& o) {
        return o.id != 0 && o.id == entry.optionId && o.day == entryDay && o.kind == kind && o.archived == 0;
    });
    if (beforeMidnight > 0 && last != stand.options.end()) {
        // Last sighting at slot 46, point at slot 1: gap is 3, so 47 goes into the old option and
        // 0 into optionId. The point is left out, as lf_learnAtStand has set it already.
        lf_fillSlotsNextDay(point, aircraft, true, optionId, gap, stand.number, entry.optionId);
    } else {
        // Slot + 1 counts the half-hours since midnight including the point: at slot 1 it is 2,
        // which sets 0 and 1.
        lf_fillSlotsSameDay(point, aircraft, gf_weekSlotHalfHour(point) + 1, stand.number, optionId);
    }
}

// Fills a gap of at most five half-hours since the entry's sighting; the
// entry then holds the point.
void lf_fillGap(ParkPosition& stand, const FlightData& aircraft, int kind, StandLearning& entry, WeekSlot point,
                int optionId) {
    const int entryDay = gf_weekSlotDay(entry.weekPoint), entrySlot = gf_weekSlotHalfHour(entry.weekPoint);
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    for (int gap = 1; gap <= kMaxGapFill; ++gap) {
        // Sighted at 20 and again at 23, gap 3 matches and slots 21 to 23 are set. A gap over five
        // matches nothing and leaves the entry as it was.
        if (entryDay == day && (entrySlot + gap) % kSlotsPerDay == slot) {
            lf_fillSlotsSameDay(point, aircraft, gap, stand.number, optionId);
            entry.weekPoint = point;
            return;
        }
        if (day == lf_nextWeekday(entryDay) && slot - entrySlot + kSlotsPerDay == gap) {
            lf_fillAcrossMidnight(stand, aircraft, kind, entry, point, gap, optionId);
            // Both fields change because the new weekday has its own option; within one day the id
            // stays.
            entry = StandLearning{point, optionId};
            return;
        }
    }
}

// The steps real and soft learning share, at one stand.
bool lf_learnAtStand(ParkPosition& stand, const FlightData& aircraft, int kind, bool fillGap, WeekSlot point,
                     bool final) {
    LearningMap& learning = lf_learningMap(stand, kind);
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    const auto option = std::find_if(stand.options.begin(), stand.options.end(), [&](const StandOption& o) {
        // The callsign is not compared, so a registration keeps its option for the weekday when it
        // flies under another callsign. An archived option matches too, which prevents a second
        // one beside it.
        return o.id != 0 && o.day == day && o.registration == aircraft.registration && o.kind == kind;
    });
    if (option == stand.options.end()) {
        const int id = lf_newStandOption(stand, aircraft, kind, point, aircraft.callsign, aircraft.registration);
        // try_emplace keeps an entry from the day before. Last seen on Monday at 46, the aircraft
        // gets Tuesday's option at 0; the sighting at 1 then still finds Monday's entry and can
        // fill 47 and 0.
        learning.try_emplace(aircraft.id, StandLearning{point, id});
        gf_addLearnedUpdate();
        return true;
    }
    // A half-hour already set teaches nothing new, so no update is counted, but a final sighting
    // must still end the entry.
    if (lf_testSlot(option->halfHours, slot)) {
        if (final) learning.erase(aircraft.id);
        return false;
    }
    if (option->archived != 0) return false;
    // Must be set here, since the fill across midnight can leave the point out.
    lf_setSlot(option->halfHours, slot);
    const int optionId = option->id;
    const auto entry = learning.find(aircraft.id);
    if (fillGap) {
        if (entry != learning.end()) {
            if (entry->second.weekPoint != point) lf_fillGap(stand, aircraft, kind, entry->second, point, optionId);
            if (final) learning.erase(aircraft.id);
        } else if (!final) {
            learning.emplace(aircraft.id, StandLearning{point, optionId});
        }
    } else if (final && entry != learning.end()) {
        learning.erase(entry);
    }
    gf_addLearnedUpdate();
    return true;
}

// The window of lf_searchForCoupledCsAroundThisTime: the half-hours within
// width of the slot, not reaching into other days.
std::uint64_t lf_coupledWindow(int slot, int width) {
    std::uint64_t window = 0;
    try {
        // Clamped, not wrapped: with width 10, slot 3 gives 0 to 13 and slot 44 gives 34 to 47.
        for (int s = std::max(slot - width, 0); s <= std::min(slot + width, kSlotsPerDay - 1); ++s) {
            lf_setSlot(window, s);
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("lf_searchForCoupledCsAroundThisTime {}", e.what()));
    }
    return window;
}

// An option with an id on the weekday, in the window, of the aircraft's
// airline, with a coupled callsign, one of whose callsigns is the aircraft's.
struct lf_coupledCallsignMatch {
    int day;
    std::uint64_t window;
    std::string_view airline;
    std::string_view callsign;
    bool operator()(const StandOption& o) const {
        return o.id != 0 && o.day == day && (o.halfHours & window) != 0 && o.airline == airline &&
               !o.coupledCallsign.empty() && (o.callsign == callsign || o.coupledCallsign == callsign);
    }
};

}  // namespace

void gf_recordSoftLearnSlot(int id, int halfHour) {
    // Keeps one pair per aircraft; lf_softLearnDue relies on that, as it stops at the first match.
    for (auto& pair : g_softLearnSlots) {
        if (pair.first == id) {
            pair.second = halfHour;
            return;
        }
    }
    g_softLearnSlots.emplace_back(id, halfHour);
}

void gf_resetStandLearning() {
    g_softLearnSlots.clear();
    lf_forgetNearestStand();
}

namespace {

// The learning at the stand of that number; an error is logged, never thrown.
bool lf_learnAtNumberedStand(int standNumber, const FlightData& aircraft, int kind, bool fillGap, WeekSlot point,
                             bool final) {
    try {
        if (g_stands.empty()) return false;
        ParkPosition* stand = lf_standByNumber(standNumber);
        if (stand == nullptr) return false;
        return lf_learnAtStand(*stand, aircraft, kind, fillGap, point, final);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Add {} option exception, hh_now: {}, {}", kind == kRealOption ? "real" : "soft",
                                 gf_weekSlotHalfHour(point), e.what()));
        return false;
    }
}

}  // namespace

bool gf_addRealOption(int standNumber, const FlightData& aircraft, bool fillGap, WeekSlot point, bool final) {
    // Later sightings find the option by registration, so without one different aircraft would
    // share an option.
    if (aircraft.registration.empty() || aircraft.callsign.empty()) return false;
    return lf_learnAtNumberedStand(standNumber, aircraft, kRealOption, fillGap, point, final);
}

bool lf_addSoftOption(int standNumber, const FlightData& aircraft, bool fillGap, WeekSlot point) {
    return lf_learnAtNumberedStand(standNumber, aircraft, kSoftOption, fillGap, point, false);
}

void lf_fillSlotsSameDay(WeekSlot point, const FlightData& aircraft, int count, int standNumber, int optionId) {
    ParkPosition* stand = lf_standByNumber(standNumber);
    if (stand == nullptr) return;
    std::vector<WeekSlot> earlier;
    WeekSlot p = point;
    // Collected newest first, then walked backwards: count 3 at slot 23 sets 21, 22 and last 23. A
    // count of 1 sets the point alone.
    for (int k = 1; k < count; ++k) earlier.push_back(p = lf_previousHalfHour(p));
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        // A failure skips the remaining earlier half-hours, but the point itself is still tried
        // below.
        if (!lf_setOptionSlot(stand->options, *it, optionId, aircraft.callsign)) break;
    }
    lf_setOptionSlot(stand->options, point, optionId, aircraft.callsign);
}

void lf_fillSlotsNextDay(WeekSlot point, const FlightData& aircraft, bool switchOption, int secondId, int count,
                         int standNumber, int firstId) {
    ParkPosition* stand = lf_standByNumber(standNumber);
    if (stand == nullptr) return;
    std::vector<WeekSlot> earlier;
    WeekSlot p = point;
    for (int k = 1; k < count; ++k) earlier.push_back(p = lf_previousHalfHour(p));
    int id = firstId;
    std::string_view callsign;
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        // Unlike in the same-day fill, a failure ends everything: once a half-hour before midnight
        // fails, none after it is set.
        if (!lf_setOptionSlot(stand->options, *it, id, callsign)) return;
        if (switchOption && gf_weekSlotHalfHour(*it) == kSlotsPerDay - 1) {
            id = secondId;
            callsign = aircraft.callsign;
        }
    }
}

bool lf_softLearnDue(WeekSlot point, int id, bool force) {
    const int slot = gf_weekSlotHalfHour(point);
    for (auto& pair : g_softLearnSlots) {
        if (pair.first != id) continue;
        // The modulo carries the distance over midnight: from 47 to 1 is 2, not due; from 47 to 2
        // is 3, due.
        if (!force && (slot - pair.second + kSlotsPerDay) % kSlotsPerDay <= 2) return false;
        // Recorded before the search has a result, so an attempt that finds no stand also waits
        // for the next turn.
        pair.second = slot;
        return true;
    }
    g_softLearnSlots.emplace_back(id, slot);
    return true;
}

void gf_learnSoftStandForArrival(const LiveAircraft& aircraft, bool onGround) {
    if (!g_LEARN_SOFT.current.load() || !g_softLearningAllowed.load() || g_parkAirportIcao.empty()) return;
    const LatLon position{aircraft.simPosition.latitude, aircraft.simPosition.longitude};
    const LatLon airport{g_parkAirportPosition.latitude, g_parkAirportPosition.longitude};
    // Negated so that a distance that is not a number also ends here; the height test below works
    // the same way.
    if (!(gf_distanceNm(position, airport) <= kSoftLearnRadiusNm)) return;
    if (!onGround && !(aircraft.heightAboveGround < kSoftLearnHeightFt)) return;
    if (aircraft.standNumber != 0) return;

    const WeekSlot point = g_nowWeekSlot.load();
    const int day = gf_weekSlotDay(point), slot = gf_weekSlotHalfHour(point);
    // Runs ahead of the cadence test, which would otherwise hold back the next half-hour at a
    // stand the aircraft already has. Only the first stand with an entry is tried; if it learns
    // nothing, the search below may still run.
    for (const auto& stand : g_stands) {
        const auto entry = stand.softLearning.find(aircraft.id);
        if (entry == stand.softLearning.end()) continue;
        if (entry->second.weekPoint != point && lf_addSoftOption(stand.number, aircraft, true, point)) {
            gf_recordSoftLearnSlot(aircraft.id, slot);
            return;
        }
        break;
    }
    if (!lf_softLearnDue(point, aircraft.id, false)) return;
    try {
        for (const auto& stand : g_stands) {
            // A real option near this time already places the aircraft, so no soft one is added at
            // any stand.
            if (lf_findRealOptionNear(stand.options, day, slot, aircraft.registration) != stand.options.end()) return;
        }
        ParkPosition* stand = lf_searchCandidateStands(point, aircraft, true);
        if (stand == nullptr) return;
        // The search may offer a stand the arrival does not fit (its last
        // pass has no fit test); learnt, it would bring a static there that
        // stands over its neighbours.
        if (!lf_fitsStand(aircraft, *stand)) return;
        if (!lf_addSoftOption(stand->number, aircraft, false, point)) {
            // Nothing was learned, so the pair lf_softLearnDue has just written is removed and the
            // next position step may try again.
            std::erase_if(g_softLearnSlots, [&aircraft](const auto& pair) { return pair.first == aircraft.id; });
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Add soft option exception, hh_now: {}, {}", slot, e.what()));
    }
}

void lf_searchForCoupledCsAroundThisTime(WeekSlot point, LiveAircraft& aircraft) {
    const int width = aircraft.category == kCategoryHeavy ? 14 : 10;
    // match holds views of this string and of the airline, so the string must be a named local
    // that outlives the loop.
    const std::string callsign = lf_callsignWithoutMark(aircraft.callsign);
    const lf_coupledCallsignMatch match{gf_weekSlotDay(point), lf_coupledWindow(gf_weekSlotHalfHour(point), width),
                                        aircraft.airline, callsign};
    // The first match in g_stands order wins; without one both fields keep their old values.
    for (const auto& stand : g_stands) {
        const auto found = std::find_if(stand.options.begin(), stand.options.end(), match);
        if (found != stand.options.end()) {
            aircraft.coupledCallsign1 = found->callsign;
            aircraft.coupledCallsign2 = found->coupledCallsign;
            return;
        }
    }
}

}  // namespace skt

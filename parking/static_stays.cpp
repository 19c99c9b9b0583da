// The keep-or-remove decisions of the parking renewal for the static aircraft
// already at the park airport: a static whose flight is live goes; one whose
// stand (or a touching neighbour) got a new candidate stays only when it was
// parked for a half-hour at least as recent as the candidate's; one without
// a rival stays while its stand's options still hold within the fit the last
// calculation reached. Kept statics then learn whether their flight leaves in
// the next half-hour, so that they can be re-made under the departure
// callsign.
#include "parking/parking_renewal.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/geodesy.h"
#include "common/utilities.h"
#include "parking/stand_options.h"
#include "parking/static_placement.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace skt {

namespace {

inline constexpr int kMaxFitHalfHours = 47;

// The static was made from this candidate callsign.
bool lf_madeFrom(std::string_view candidateCallsign, std::string_view staticName) {
    if (candidateCallsign.empty()) return false;
    return gf_isStarredName(candidateCallsign, staticName) || lf_staticNameOf(candidateCallsign) == staticName;
}

// The static's since lies before the target half-hour. Compared by age back
// from now, which agrees with the week rule within a day and stays right for
// a static that has stood since an earlier day.
bool lf_sinceEarlier(WeekSlot since, WeekSlot target, WeekSlot now) {
    return lf_slotAge(since, now) > lf_slotAge(target, now);
}

// An option that still counts: not refused by the calculation just made.
bool lf_inPlay(const StandOption& option) { return !option.refused; }

KeptStatic lf_keptFrom(const AircraftObject& s) {
    KeptStatic k;
    k.name = s.callsign;
    k.callsign = s.coupledCallsign1;
    k.coupledCallsign = s.coupledCallsign2;
    k.registration = s.registration;
    k.airline = s.airline;
    k.model = s.model;
    k.since = s.parkedSince;
    k.standNumber = s.standNumber;
    return k;
}

void lf_remove(const AircraftObject& s) { g_staticRemovals.push_back(StaticRemoval{s.callsign, s.standNumber}); }

// The candidate at index i takes the stand when it holds a more recent
// half-hour than the static was parked for; otherwise the static stays and
// the candidate goes.
void lf_decideAgainst(WeekSlot now, const AircraftObject& s, std::size_t i) {
    const WeekSlot target = lf_targetSlot(now, g_staticCandidates[i].fitOffset);
    if (lf_sinceEarlier(s.parkedSince, target, now)) {
        lf_remove(s);
    } else {
        g_keptStatics.push_back(lf_keptFrom(s));
        g_staticCandidates.erase(g_staticCandidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// An option of the stand for the static's aircraft on that weekday holds a
// half-hour from start back over offset slots.
bool lf_holdsWithin(const ParkPosition& stand, const AircraftObject& s, int day, int start, int offset) {
    return std::any_of(stand.options.begin(), stand.options.end(), [&](const StandOption& o) {
        int rest = -1;
        return lf_inPlay(o) && sameAirlineAndModel(o, s) && o.day == day && testRange(o, start, offset, rest);
    });
}

}  // namespace

void lf_checkStaticStays(WeekSlot now, const AircraftObject& s) {
    if (s.simState != kPresent) return;
    if ((!s.coupledCallsign1.empty() && g_liveNames.count(s.coupledCallsign1) != 0) ||
        (!s.coupledCallsign2.empty() && g_liveNames.count(s.coupledCallsign2) != 0)) {
        lf_remove(s);
        return;
    }

    const auto own = std::find_if(g_staticCandidates.begin(), g_staticCandidates.end(),
                                  [&](const StaticCandidate& c) { return c.standNumber == s.standNumber; });
    if (own != g_staticCandidates.end()) {
        if (sameAirlineAndModel(*own, s) && (lf_madeFrom(own->callsign, s.callsign) ||
                                             lf_madeFrom(own->coupledCallsign, s.callsign))) {
            g_keptStatics.push_back(lf_keptFrom(s));
            g_staticCandidates.erase(own);
        } else {
            lf_decideAgainst(now, s, static_cast<std::size_t>(own - g_staticCandidates.begin()));
        }
        return;
    }

    const ParkPosition* stand = lf_standByNumber(s.standNumber);
    if (stand == nullptr) {
        lf_remove(s);
        return;
    }
    // Copied: a decision erases candidates, never stands, but the list is
    // walked while decisions are made.
    const std::vector<int> neighbours = stand->neighbours;
    for (const int n : neighbours) {
        if (lf_checkStaticAgainstCandidates(now, s, n)) return;
    }

    const int fit = std::clamp(std::max(g_realFitReached, g_softFitReached), 0, kMaxFitHalfHours);
    const int day = gf_weekSlotDay(now);
    const int slot = gf_weekSlotHalfHour(now);
    bool keep = lf_holdsWithin(*stand, s, day, slot, fit);
    if (!keep && slot - fit < 0) {
        const int rest = std::min(fit - slot, 46);  // as testRange reports it
        keep = lf_holdsWithin(*stand, s, lf_previousWeekday(day), kSlotsPerDay - 1, rest);
    }
    if (keep) {
        g_keptStatics.push_back(lf_keptFrom(s));
    } else {
        lf_remove(s);
    }
}

bool lf_checkStaticAgainstCandidates(WeekSlot now, const AircraftObject& s, int neighbourNumber) {
    const ParkPosition* neighbour = lf_standByNumber(neighbourNumber);
    if (neighbour == nullptr) return false;
    const double distance =
        gf_distanceNm(LatLon{s.standLatitude, s.standLongitude}, LatLon{neighbour->latitude, neighbour->longitude});
    const double ownHalfSpan = gf_halfWingSpanNm(s.model);
    for (std::size_t i = 0; i < g_staticCandidates.size(); ++i) {
        const StaticCandidate& c = g_staticCandidates[i];
        if (c.standNumber != neighbourNumber) continue;
        if (gf_halfWingSpanNm(c.model) + ownHalfSpan > distance) {
            lf_decideAgainst(now, s, i);
            return true;
        }
    }
    return false;
}

bool lf_optionLeavesNextSlot(WeekSlot now, KeptStatic& kept, const ParkPosition& stand, const StandOption& option) {
    const int day = gf_weekSlotDay(now);
    if (option.refused || option.day != day || !sameAirlineAndModel(option, kept)) return false;
    std::string_view name = kept.name;
    if (!name.empty() && name.back() == '*') name.remove_suffix(1);
    if (option.callsign != name && lf_staticNameOf(option.callsign) != kept.name) return false;

    kept.leaves = !lf_bookedNextHalfHour(stand, option, now);
    return true;
}

void lf_sortKeptStatics(WeekSlot now) {
    std::stable_sort(g_keptStatics.begin(), g_keptStatics.end(), [now](const KeptStatic& a, const KeptStatic& b) {
        return lf_slotAge(a.since, now) < lf_slotAge(b.since, now);
    });
}

void lf_markLeavingStatics(WeekSlot now) {
    for (auto& kept : g_keptStatics) {
        if (kept.coupledCallsign.empty() || kept.callsign.empty()) continue;
        // Placed under its arrival callsign (the name placement made of it).
        if (kept.name.find(kept.callsign) == std::string::npos && lf_staticNameOf(kept.callsign) != kept.name) continue;
        const ParkPosition* stand = lf_standByNumber(kept.standNumber);
        if (stand == nullptr) continue;
        for (const auto& option : stand->options) {
            if (lf_optionLeavesNextSlot(now, kept, *stand, option)) break;
        }
    }
}

void lf_remakeLeavingStatics(WeekSlot now) {
    std::vector<KeptStatic> staying;
    staying.reserve(g_keptStatics.size());
    for (auto& k : g_keptStatics) {
        if (!k.leaves) {
            staying.push_back(std::move(k));
            continue;
        }
        StaticCandidate c;
        c.standNumber = k.standNumber;
        c.fitOffset = std::min(lf_slotAge(k.since, now), kMaxFitHalfHours);
        c.airline = k.airline;
        c.model = k.model;
        c.callsign = k.callsign;
        c.coupledCallsign = k.coupledCallsign;
        c.registration = k.registration;
        c.stays = false;
        g_staticCandidates.push_back(std::move(c));
        g_staticRemovals.push_back(StaticRemoval{std::move(k.name), k.standNumber});
    }
    g_keptStatics = std::move(staying);
}

}  // namespace skt

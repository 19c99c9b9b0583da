// One sweep of the static parking calculation: for every free stand, the
// options that hold in the target half-hour of the fit, one chosen among
// them, and the aircraft refused when it is live or already has a stand, so
// that no aircraft stands twice and no static takes a live aircraft's name.
#include "parking/static_calculation.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/utilities.h"
#include "parking/stand_choice.h"
#include "parking/stand_options.h"
#include "settings/settings.h"
#include "stands/park_position.h"
#include "traffic/aircraft_objects.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace skt {
namespace {

bool lf_bit(std::uint64_t halfHours, int slot) { return ((halfHours >> slot) & 1U) != 0; }

// The name, or the name with the live mark '_', is live traffic around the user.
bool lf_isLiveName(const std::string& name) {
    if (name.empty()) return false;
    if (g_liveNames.count(name) != 0) return true;
    return g_liveNames.count(name + "_") != 0;
}

// A candidate of the list already is this option's aircraft: the same
// registration, or its callsign is one of the option's (empty names never
// compare).
bool lf_takenIn(const std::vector<StaticCandidate>& list, const StandOption& o) {
    for (const auto& c : list) {
        if (!o.registration.empty() && c.registration == o.registration) return true;
        if (c.callsign.empty()) continue;
        if (c.callsign == o.callsign || c.callsign == o.coupledCallsign) return true;
    }
    return false;
}

bool lf_isStayer(const StandOption& o) {
    for (const auto& s : g_liveStayers) {
        if (s.callsign.empty()) continue;
        if (s.callsign == o.callsign || s.callsign == o.coupledCallsign) return true;
    }
    return false;
}

bool lf_refused(const StandOption& o, const std::vector<StaticCandidate>& sweep) {
    return lf_isLiveName(o.callsign) || lf_isLiveName(o.coupledCallsign) || lf_takenIn(g_staticCandidates, o) ||
           lf_takenIn(sweep, o) || lf_isStayer(o);
}

// Still booked in the half-hour after now (not after the target slot).
bool lf_stays(const ParkPosition& stand, const StandOption& o, WeekSlot now) {
    return o.coupledCallsign.empty() || lf_bookedNextHalfHour(stand, o, now);
}

// The id of the option a static at this stand was made from, 0 when none.
int lf_optionOfStaticHere(const ParkPosition& stand) {
    for (const auto& a : g_staticAircraft) {
        if (a.standNumber != stand.number) continue;
        for (const auto& o : stand.options) {
            if ((gf_isStarredName(o.callsign, a.callsign) || gf_isStarredName(o.coupledCallsign, a.callsign)) &&
                sameAirlineAndModel(o, a)) {
                return o.id;
            }
        }
    }
    return 0;
}

void lf_allocate(ParkPosition& stand) {
    stand.allocated = true;
    for (const int n : stand.neighbours) {
        // Stands are numbered in list order; fall back to a search otherwise.
        if (n >= 1 && static_cast<std::size_t>(n) <= g_stands.size() && g_stands[n - 1].number == n) {
            g_stands[n - 1].blocked = true;
            continue;
        }
        for (auto& other : g_stands) {
            if (other.number == n) other.blocked = true;
        }
    }
}

// Per stand number, the first static aircraft that holds it, present or
// still being created (null when none).
std::vector<const AircraftObject*> lf_staticsByStand() {
    int highest = 0;
    for (const auto& s : g_stands) highest = std::max(highest, s.number);
    std::vector<const AircraftObject*> at(static_cast<std::size_t>(highest) + 1, nullptr);
    for (const auto& a : g_staticAircraft) {
        if (!lf_staticHoldsStand(a) || a.standNumber < 1 || a.standNumber > highest) continue;
        if (at[a.standNumber] == nullptr) at[a.standNumber] = &a;
    }
    return at;
}

// Room left between the stand's centre and the nearest static next
// door, beyond that static's own half span; an option's aircraft conflicts
// when its half span exceeds it. Infinite when no neighbour holds a static.
double lf_neighbourRoom(const ParkPosition& stand, const std::vector<const AircraftObject*>& staticAt) {
    double room = std::numeric_limits<double>::infinity();
    for (const int n : stand.neighbours) {
        if (n < 1 || static_cast<std::size_t>(n) >= staticAt.size() || staticAt[n] == nullptr) continue;
        const AircraftObject& a = *staticAt[n];
        const double d = gf_distanceNm(LatLon{a.standLatitude, a.standLongitude}, LatLon{stand.latitude, stand.longitude});
        room = std::min(room, d - a.halfSpanNm);
    }
    return room;
}

}  // namespace

void lf_searchStands(WeekSlot now, int kind, int fitOffset, std::vector<StaticCandidate>& sweep) {
    const WeekSlot target = lf_targetSlot(now, fitOffset);
    const int targetDay = gf_weekSlotDay(target);
    const int targetSlot = gf_weekSlotHalfHour(target);
    const bool week = g_WEEK.current.load();
    const bool helicopters = g_HELICOPTERS.current.load();
    const bool random = g_randomEnabled.load();
    std::vector<int> ids;
    ids.reserve(256);
    try {
        // A slot outside the day fails as the first bit test would.
        lf_testSlot(0, targetSlot);
        const auto staticAt = lf_staticsByStand();
        for (auto& stand : g_stands) {
            if (stand.reserved || stand.allocated || stand.blocked) continue;
            if (stand.helipad && !helicopters) continue;
            const double room = lf_neighbourRoom(stand, staticAt);
            ids.clear();
            for (const auto& o : stand.options) {
                if (o.refused || o.kind != kind) continue;
                if (!week && o.day != targetDay) continue;
                if (!lf_bit(o.halfHours, targetSlot)) continue;
                // Options learnt before arrivals were held to the fit may
                // name an aircraft too large for the stand.
                const double halfSpan = gf_halfWingSpanNm(o.model);
                if (!lf_fitsStand(halfSpan, stand)) continue;
                if (room != std::numeric_limits<double>::infinity() && room < halfSpan) continue;
                ids.push_back(o.id);
            }
            if (ids.empty()) continue;

            int choice = ids.front();
            if (ids.size() >= 2 && random) {
                if (const int kept = lf_optionOfStaticHere(stand); kept != 0) {
                    choice = kept;
                } else {
                    lf_fisherYates(ids);
                    choice = ids.front();
                }
            }
            const auto chosen = std::find_if(stand.options.begin(), stand.options.end(), [choice](const StandOption& o) {
                return o.id == choice && !o.refused;
            });
            if (chosen == stand.options.end()) continue;
            StandOption& o = *chosen;
            if (lf_refused(o, sweep)) {
                o.refused = true;
                continue;
            }
            StaticCandidate c;
            c.standNumber = stand.number;
            c.fitOffset = fitOffset;
            c.airline = o.airline;
            c.model = o.model;
            c.callsign = o.callsign;
            c.coupledCallsign = o.coupledCallsign;
            c.registration = o.registration;
            c.stays = lf_stays(stand, o, now);
            sweep.push_back(std::move(c));
            lf_allocate(stand);
        }
    } catch (const std::exception& e) {
        gf_logMarkedF("exception in lf_searchStands, day: {}, offset {}: {}", lf_daySlotText(now), fitOffset, e.what());
    }
}

void lf_clearRefusals() {
    for (auto& stand : g_stands) {
        for (auto& o : stand.options) o.refused = false;
    }
}

}  // namespace skt

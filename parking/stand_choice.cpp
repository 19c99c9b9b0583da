// Stand choice for live aircraft: the user's stand, the stand a live
// aircraft stands at, and the likely stand of an arriving aircraft.
#include "parking/stand_choice.h"

#include "airportdata/park_airport_state.h"
#include "common/utilities.h"
#include "parking/parking_state.h"
#include "parking/stand_options.h"
#include "simlink/user_aircraft.h"
#include "traffic/flight_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace skt {

namespace {

// The last question and answer of gf_nearestStandName, under g_standsMutex.
struct NearestStandMemory {
    // Unset until the first search; an empty name beside a set position is a real answer, no stand
    // in reach, and is not searched for again.
    std::optional<LatLon> position;
    std::string name;
};
NearestStandMemory g_nearestStand;

// One pass of a candidate filler: a stand that passes the pass's tests is
// appended when its size class is not above the best so far and (unless the
// pass ignores it) its known flag not below; both bests then take its values.
class CandidatePass {
public:
    explicit CandidatePass(std::vector<StandCandidate>& candidates, bool compareKnown = true)
        : candidates_(candidates), compareKnown_(compareKnown) {}
    void offer(const ParkPosition& stand, int sizeClass, int known) {
        // Equals are kept, so the list can hold several. After a stand of class 2, known 0 and one
        // of class 1, known 1, a stand of class 0, known 0 is refused for its flag. Earlier,
        // poorer stands stay in the list, so lf_chooseCandidate still has to pick the best.
        if (sizeClass > bestSize_ || (compareKnown_ && known < bestKnown_)) return;
        bestSize_ = sizeClass;
        bestKnown_ = known;
        candidates_.push_back(StandCandidate{stand.id, sizeClass, known});
    }

private:
    std::vector<StandCandidate>& candidates_;
    bool compareKnown_;
    int bestSize_ = 100;
    int bestKnown_ = 0;
};

int lf_knownFlag(const ParkPosition& stand, const FlightData& aircraft) {
    return lf_hasRealOptionFor(stand.options, aircraft.callsign, aircraft) ? 1 : 0;
}

// A general stand of the first pass: of the wanted kind (gate or ramp), not
// cargo, no helipad, fitting and free.
void lf_considerStand(const ParkPosition& stand, WeekSlot point, bool gate, const FlightData& aircraft,
                      CandidatePass& pass) {
    if (stand.cargo || stand.helipad || stand.ramp == gate) return;
    if (!lf_fitsStand(aircraft, stand) || !lf_slotFree(stand.options, point)) return;
    pass.offer(stand, lf_sizeClass(aircraft, stand), lf_knownFlag(stand, aircraft));
}

// One pass over g_stands: stands for which take holds are offered with the
// fitting or the loose size class.
template <typename Take>
void lf_runPass(std::vector<StandCandidate>& candidates, const FlightData& aircraft, bool loose, bool compareKnown,
                Take take) {
    // This return turns a filler's sequence of passes into a fall-back order: once one pass has
    // found a stand, the laxer ones after it do nothing.
    if (!candidates.empty()) return;
    CandidatePass pass(candidates, compareKnown);
    for (const auto& stand : g_stands) {
        if (!take(stand)) continue;
        pass.offer(stand, loose ? lf_looseSizeClass(aircraft, stand) : lf_sizeClass(aircraft, stand),
                   lf_knownFlag(stand, aircraft));
    }
}

// Of two or more candidates (shuffled first while RANDOM is on) the best by
// known flag, then size class; of equals, the later one.
const StandCandidate* lf_chooseCandidate(std::vector<StandCandidate>& candidates) {
    if (candidates.empty()) return nullptr;
    if (candidates.size() >= 2 && g_randomEnabled.load()) {
        // Ties go to the later candidate, so shuffling gives equals a random winner; without it
        // the last of them in g_stands order wins.
        std::shuffle(candidates.begin(), candidates.end(), RandomDraws{});
    }
    const StandCandidate* best = &candidates.front();
    for (const auto& c : candidates) {
        // The known flag outweighs size: known 1 with class 3 beats known 0 with class 0.
        if (c.known > best->known || (c.known == best->known && c.sizeClass <= best->sizeClass)) best = &c;
    }
    return best;
}

}  // namespace

std::string gf_nearestStandName(LatLon position) {
    if (!g_userOnGround.load()) return {};
    std::lock_guard lock(g_standsMutex);
    if (g_stands.empty()) return {};
    auto& memory = g_nearestStand;
    if (memory.position && memory.position->lat == position.lat && memory.position->lon == position.lon) {
        return memory.name;
    }
    const ParkPosition* nearest = nullptr;
    double nearestNm = kUserStandNm;
    for (const auto& stand : g_stands) {
        const double d = gf_distanceNm(position, {stand.latitude, stand.longitude});
        // The null test admits a first stand at exactly 55 m, which d < nearestNm alone would
        // refuse. Of two equally near stands the earlier stays.
        if (d <= kUserStandNm && (nearest == nullptr || d < nearestNm)) {
            nearest = &stand;
            nearestNm = d;
        }
    }
    memory.position = position;
    memory.name = nearest != nullptr ? nearest->id : std::string();
    return memory.name;
}

void lf_forgetNearestStand() {
    std::lock_guard lock(g_standsMutex);
    g_nearestStand = NearestStandMemory{};
}

bool lf_fitsStand(const FlightData& aircraft, const ParkPosition& stand) {
    return lf_fitsStand(aircraft.halfSpanNm, stand);
}

// A half span of 18 m fits a radius of 16.5 m (1.5 m over) but not one of 16 m (2 m over).
bool lf_fitsStand(double halfSpanNm, const ParkPosition& stand) { return halfSpanNm - stand.radiusNm <= kFitSlackNm; }

int lf_sizeClass(const FlightData& aircraft, const ParkPosition& stand) {
    const double step = (aircraft.halfSpanNm <= kSmallStepHalfSpanNm ? 14.0 : 21.0) / kNmToMetres;
    // A smaller class means less wasted room. Half span 16 m at radius 40 m gives 24 / 14, class
    // 2; half span 30 m at radius 54 m gives 24 / 21, class 1. The overhang of a fitting stand, at
    // most 1.8 m, rounds to 0, so such a stand has no negative class.
    return static_cast<int>(std::lround((stand.radiusNm - aircraft.halfSpanNm) / step));
}

int lf_looseSizeClass(const FlightData& aircraft, const ParkPosition& stand) {
    // No step divides the difference, so among stands of real size the loose passes rank by the
    // known flag alone.
    return static_cast<int>(std::lround(std::fabs(aircraft.halfSpanNm - stand.radiusNm)));
}

// One scan runs two searches: for the nearest stand within maxNm and, until that has found one,
// for a known stand beyond it. The result points into g_stands, so it is good only until the
// stands are replaced.
ParkPosition* gf_closestFreeStand(LatLon position, const FlightData& aircraft, double maxNm, bool useKnownStands) {
    ParkPosition* best = nullptr;
    ParkPosition* tooSmall = nullptr;
    ParkPosition* known = nullptr;
    double bestNm = 900.0;
    double knownNm = 0.0;
    bool fallback = useKnownStands;
    for (auto& stand : g_stands) {
        if (stand.occupied) continue;
        const double d = gf_distanceNm(position, {stand.latitude, stand.longitude});
        const bool fits = lf_fitsStand(aircraft, stand);
        if (d <= maxNm && d < bestNm) {
            if (fits) {
                best = &stand;
                bestNm = d;
                fallback = false;
            } else if (d <= kTooSmallStandNm) {
                // best and tooSmall move together here, while a nearer fitting stand met later
                // moves only best; so the test best == tooSmall below enlarges just the stand
                // really chosen. A small stand at 5 m wins over a fitting one at 12 m.
                best = tooSmall = &stand;
                bestNm = d;
                fallback = false;
            }
        } else if (fallback && d <= kKnownStandNm && (known == nullptr || d < knownNm) && fits &&
                   lf_hasRealOptionFor(stand.options, aircraft.callsign, aircraft)) {
            known = &stand;
            knownNm = d;
        }
    }
    if (best == nullptr) best = known;
    if (best == nullptr) return nullptr;
    const bool rotorcraft = aircraft.category == kCategoryRotorcraft;
    // Only the chosen stand is tested, and no second search follows. The test comes before the
    // enlarging, so a stand of the wrong kind keeps its radius.
    if (best->helipad != rotorcraft) return nullptr;
    if (best == tooSmall) {
        // A half span of 17 m makes the radius 16 m, which is inside the 1.8 m slack, so the same
        // aircraft fits from now on.
        best->radiusNm = aircraft.halfSpanNm - 1.0 / kNmToMetres;
        best->radiusChanged = true;
        gf_addLearnedUpdate();
    }
    return best;
}

void lf_candidatesGeneral(WeekSlot point, bool gate, const FlightData& aircraft,
                          std::vector<StandCandidate>& candidates) {
    if (candidates.empty()) {
        CandidatePass pass(candidates);
        for (const auto& stand : g_stands) lf_considerStand(stand, point, gate, aircraft, pass);
    }
    lf_runPass(candidates, aircraft, true, true, [&](const ParkPosition& s) {
        return !s.cargo && !s.helipad && s.ramp != gate && lf_slotFree(s.options, point);
    });
}

// Cargo stands come first, even one that is too small before a fitting stand of another kind.
// Helipads stay barred in all passes.
void lf_candidatesCargo(WeekSlot point, const FlightData& aircraft, std::vector<StandCandidate>& candidates) {
    lf_runPass(candidates, aircraft, false, true, [&](const ParkPosition& s) {
        return s.cargo && !s.helipad && lf_fitsStand(aircraft, s) && lf_slotFree(s.options, point);
    });
    lf_runPass(candidates, aircraft, true, true, [&](const ParkPosition& s) {
        return s.cargo && !s.helipad && lf_slotFree(s.options, point);
    });
    lf_runPass(candidates, aircraft, false, true, [&](const ParkPosition& s) {
        return !s.helipad && lf_fitsStand(aircraft, s) && lf_slotFree(s.options, point);
    });
    lf_runPass(candidates, aircraft, true, true,
               [&](const ParkPosition& s) { return !s.helipad && lf_slotFree(s.options, point); });
}

void lf_candidatesRotorcraft(WeekSlot point, const FlightData& aircraft, std::vector<StandCandidate>& candidates) {
    lf_runPass(candidates, aircraft, false, true, [&](const ParkPosition& s) {
        return s.helipad && lf_fitsStand(aircraft, s) && lf_slotFree(s.options, point);
    });
    lf_runPass(candidates, aircraft, false, true, [&](const ParkPosition& s) {
        return s.ramp && lf_fitsStand(aircraft, s) && lf_slotFree(s.options, point);
    });
    // From here the schedule is ignored: a fitting helipad, then a fitting ramp, is taken even
    // when its slot is in use.
    lf_runPass(candidates, aircraft, true, false,
               [&](const ParkPosition& s) { return s.helipad && lf_fitsStand(aircraft, s); });
    lf_runPass(candidates, aircraft, true, false,
               [&](const ParkPosition& s) { return s.ramp && lf_fitsStand(aircraft, s); });
}

ParkPosition* lf_searchCandidateStands(WeekSlot point, const FlightData& aircraft, bool retry) {
    std::vector<StandCandidate> candidates;
    candidates.reserve(256);
    if (aircraft.category == kCategoryRotorcraft) {
        lf_candidatesRotorcraft(point, aircraft, candidates);
    } else if (aircraft.cargo) {
        lf_candidatesCargo(point, aircraft, candidates);
    } else if (aircraft.category == kCategoryLight || aircraft.category == kCategoryBuzjets ||
               aircraft.airline == "PVT") {
        lf_candidatesGeneral(point, false, aircraft, candidates);
    } else {
        // Airliners take a gate nine times in ten, and always in the US.
        const bool gateFirst = g_parkAirportIcao.get().starts_with('K') || gf_randomDraw() % 100 >= 10;
        lf_candidatesGeneral(point, gateFirst, aircraft, candidates);
        // By now lf_candidatesGeneral has run its loose pass too, so with gateFirst a gate too
        // small for the aircraft is taken before a fitting ramp.
        if (candidates.empty()) lf_candidatesGeneral(point, !gateFirst, aircraft, candidates);
    }
    const StandCandidate* chosen = lf_chooseCandidate(candidates);
    if (chosen == nullptr) {
        if (retry && g_stands.size() < kRetryStandCount) {
            return lf_searchCandidateStands(lf_nextHalfHour(point), aircraft, false);
        }
        return nullptr;
    }
    // Candidates carry a copied id and no pointer, so the stand is looked up again; where stands
    // share an id, the first one is returned.
    return lf_standByName(chosen->name);
}

ParkPosition* lf_standByName(std::string_view name) {
    const auto found = std::find_if(g_stands.begin(), g_stands.end(), [name](const auto& s) { return s.id == name; });
    return found == g_stands.end() ? nullptr : &*found;
}

void lf_markStandAllocated(ParkPosition& stand) {
    stand.allocated = true;
    for (auto& other : g_stands) {
        // Neighbours are listed by number, so every stand is checked against the list, and a
        // number without a stand has no effect.
        if (std::find(stand.neighbours.begin(), stand.neighbours.end(), other.number) != stand.neighbours.end()) {
            other.blocked = true;
        }
    }
}

}  // namespace skt

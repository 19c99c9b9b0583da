#pragma once
// Stands for live aircraft at the park airport: the stand the user stands at,
// the free stand a live aircraft actually stands at (its size, the helipad
// rule, and stands its schedule knows a little farther off), and the stand an
// arriving aircraft would most likely take, from its size, its kind and the
// stands' schedules. Also the lookup of a stand by name and the marking of an
// allocated stand with its neighbours blocked.
//
// All on the service thread, except gf_nearestStandName, which the SimConnect
// thread calls too: it reads g_stands and its remembered answer under
// g_standsMutex, which the service thread holds while it replaces or empties
// the stands.
#include "common/geodesy.h"
#include "common/time.h"
#include "stands/park_position.h"

#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct LiveAircraft;
struct FlightData;

// Thresholds of the stand code, in nautical miles.
inline constexpr double kUserStandNm = 55.0 / kNmToMetres;
inline constexpr double kFitSlackNm = 1.8 / kNmToMetres;       // half span may exceed the radius by this
inline constexpr double kTooSmallStandNm = 20.0 / kNmToMetres;  // a smaller stand this near is enlarged
inline constexpr double kKnownStandNm = 85.0 / kNmToMetres;     // reach of the known-stand fall-back
inline constexpr double kSmallStepHalfSpanNm = 0.009611230689557531;  // 17.8 m in single precision
inline constexpr int kRetryStandCount = 11;

// One candidate of the arrival search.
struct StandCandidate {
    std::string name;  // the stand's id
    int sizeClass = 0;
    int known = 0;     // 1: a real option of the stand knows the aircraft
};

// The name of the stand nearest the position within 55 m; empty when none is
// that near, no stands are loaded or the user is not on the ground. The same
// position as last time gets the same answer without a search.
std::string gf_nearestStandName(LatLon position);
// Forgets the remembered position and name (a new run, tests).
void lf_forgetNearestStand();

// The aircraft fits the stand: half span - radius <= 1.8 m.
// The same for a half span in nautical miles (a static's model).
bool lf_fitsStand(const FlightData& aircraft, const ParkPosition& stand);
bool lf_fitsStand(double halfSpanNm, const ParkPosition& stand);
// round((radius - half span) / step), the step 14 m up to a half span of
// 17.8 m, else 21 m.
int lf_sizeClass(const FlightData& aircraft, const ParkPosition& stand);
// round(|half span - radius|) in nautical miles: 0 for stands of real size.
int lf_looseSizeClass(const FlightData& aircraft, const ParkPosition& stand);

// The nearest free stand within maxNm that the aircraft fits, or a smaller one
// within 20 m (then enlarged to the half span - 1 m and counted as learned);
// with useKnownStands and nothing nearer, a fitting stand within 85 m whose
// real options know the aircraft's callsign or its airline and model.
// Helipads only for rotorcraft, rotorcraft only on helipads. Null when none.
ParkPosition* gf_closestFreeStand(LatLon position, const FlightData& aircraft, double maxNm, bool useKnownStands);

// The stand an arriving aircraft would most likely take at the point; null
// when none. Below 11 stands a search without result is repeated once for the
// next half-hour when retry is set.
ParkPosition* lf_searchCandidateStands(WeekSlot point, const FlightData& aircraft, bool retry);
// The fillers of the candidate list, each a sequence of passes that run
// while the passes before them found nothing.
void lf_candidatesGeneral(WeekSlot point, bool gate, const FlightData& aircraft,
                          std::vector<StandCandidate>& candidates);
void lf_candidatesCargo(WeekSlot point, const FlightData& aircraft, std::vector<StandCandidate>& candidates);
void lf_candidatesRotorcraft(WeekSlot point, const FlightData& aircraft, std::vector<StandCandidate>& candidates);

// The first stand of g_stands with that id (exact); null when none.
ParkPosition* lf_standByName(std::string_view name);
// allocated set, and blocked on every stand whose number is a neighbour.
void lf_markStandAllocated(ParkPosition& stand);

}  // namespace skt

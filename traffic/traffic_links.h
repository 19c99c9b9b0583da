#pragma once
// What the live-traffic intake needs from the subsystems built above it: the
// livery match, the park airport, the search and learning of its stands, and
// static parking. Each is a hook installed once at start-up, before the
// readers run, and read without a lock afterwards; tests install fakes.
// Without a hook a neutral value is used (no park airport, no livery, no
// stand, nothing learned). The aircraft database (aircraftdb/), the stands
// themselves (stands/) and the user aircraft of the simulator link lie below
// and are read directly (lf_userAircraft reads the latter), and the
// once-a-second user position goes straight to the RealTraffic link beside
// the tick (traffic/realtraffic_link.h).
//
// The traffic manager's hooks (livery choice, stands and static parking) are
// read on the service thread only.
#include "common/geodesy.h"
#include "common/time.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct LiveAircraft;

// Current park airport: position, elevation in feet and its codes.
struct ParkAirportFix {
    LatLon position;
    double elevationFt = 0.0;
    std::string icao;
    std::string iata;  // may be empty
};


// The last user-aircraft data: the traffic tick's copy of the simulator's
// answer (g_userPosition) and the on-ground flag.
struct UserAircraftFix {
    LatLon position;
    double altitudeFt = 0.0;
    bool onGround = false;
};

struct TrafficLinks {
    // The current park airport, none when there is none.
    std::function<std::optional<ParkAirportFix>()> parkAirport;
    // The park airport's file is loaded.
    std::function<bool()> airportFileLoaded;
    // Position of the nearest listed park airport, none when the list is empty.
    std::function<std::optional<LatLon>()> nearestParkAirport;

    // Sets liveryTitle (empty when nothing fits) and fsltlLivery.
    std::function<void(LiveAircraft& aircraft)> matchLiveAircraft;

    // Stands and static parking.
    std::function<std::string()> reservedStand;                   // the user's reserved stand name
    std::function<std::string(LatLon position)> nearestStandName;  // the stand the user stands at
    // Number of the closest free stand that fits, 0 when none.
    std::function<int(LatLon position, const LiveAircraft& aircraft, double maxNm, bool wide)> closestFreeStand;
    std::function<bool(int standNumber, const LiveAircraft& aircraft, bool leaving, WeekSlot slot, bool second)>
        addRealOption;
    std::function<void(bool oneMore)> balanceMaxPark;
    // The aircraft's id with the half-hour, replacing an earlier slot of that id.
    std::function<void(int id, int halfHour)> recordSoftLearnSlot;
    // An aircraft that ends away from a stand (or starts its take-off roll)
    // may leave a soft stand option for its arrival; anyHeight: also when it
    // was not on the ground.
    std::function<void(const LiveAircraft& aircraft, bool anyHeight)> learnSoftStandForArrival;
    // One more learned update of the park airport's stands (g_learnedUpdates);
    // returns the new count.
    std::function<int()> addLearnedUpdate;
    std::function<bool()> staticCandidatesWaiting;
    std::function<void()> placeNextStatic;
    std::function<void(int standNumber)> dropStaticCandidatesAt;
    // Fills the aircraft's two coupled callsigns from the stand schedule
    // entry of its callsign around that time, when there is one.
    std::function<void(WeekSlot slot, LiveAircraft& aircraft)> searchCoupledCallsigns;
    // Parking's part of the container reservation and of the restart reset.
    std::function<void()> reserveParking;
    std::function<void()> resetParking;
};

// Installs the hooks (start-up, tests). Not while a reader runs.
void gf_setTrafficLinks(TrafficLinks links);
const TrafficLinks& gf_trafficLinks();

std::optional<ParkAirportFix> lf_parkAirport();
bool lf_airportFileLoaded();
std::optional<LatLon> lf_nearestParkAirport();
UserAircraftFix lf_userAircraft();

void lf_matchLiveAircraft(LiveAircraft& aircraft);
std::string lf_reservedStand();
std::string lf_nearestStandName(LatLon position);
int lf_closestFreeStand(LatLon position, const LiveAircraft& aircraft, double maxNm, bool wide);
bool lf_addRealOption(int standNumber, const LiveAircraft& aircraft, bool leaving, WeekSlot slot, bool second);
void lf_balanceMaxPark(bool oneMore);
void lf_recordSoftLearnSlot(int id, int halfHour);
void lf_learnSoftStandForArrival(const LiveAircraft& aircraft, bool anyHeight);
int lf_addLearnedUpdate();
bool lf_staticCandidatesWaiting();
void lf_placeNextStatic();
void lf_dropStaticCandidatesAt(int standNumber);
void lf_searchCoupledCallsigns(WeekSlot slot, LiveAircraft& aircraft);
void lf_reserveParking();
void lf_resetParking();

}  // namespace skt

/*
 * Keeps one set of hooks and wraps each in a function that calls it when installed and otherwise
 * answers with a neutral value or does nothing, so callers need no test of their own.
 * gf_setTrafficLinks swaps the whole set, and the wrappers read it without a lock. lf_userAircraft
 * uses no hook: it reads the user aircraft's shared data directly. lf_addLearnedUpdate falls back
 * to a count of its own.
 */
#include "traffic/traffic_links.h"

#include "simlink/user_aircraft.h"

#include <mutex>

namespace skt {
namespace {
TrafficLinks g_links;
}  // namespace

// The new set replaces the old one whole: a hook left empty in the argument is gone afterwards,
// even if one was installed before.
void gf_setTrafficLinks(TrafficLinks links) { g_links = std::move(links); }
const TrafficLinks& gf_trafficLinks() { return g_links; }

std::optional<ParkAirportFix> lf_parkAirport() {
    return g_links.parkAirport ? g_links.parkAirport() : std::nullopt;
}

bool lf_airportFileLoaded() { return g_links.airportFileLoaded ? g_links.airportFileLoaded() : false; }

std::optional<LatLon> lf_nearestParkAirport() {
    return g_links.nearestParkAirport ? g_links.nearestParkAirport() : std::nullopt;
}

UserAircraftFix lf_userAircraft() {
    UserAircraftFix fix;
    {
        // Position and altitude are copied under one lock, so they come from the same answer. The
        // on-ground flag is read after it and may be slightly newer.
        std::lock_guard lock(g_userDataMutex);
        fix.position = LatLon{g_userPosition.latitude, g_userPosition.longitude};
        fix.altitudeFt = g_userPosition.altitude;
    }
    fix.onGround = g_userOnGround.load();
    return fix;
}

void lf_matchLiveAircraft(LiveAircraft& aircraft) {
    if (g_links.matchLiveAircraft) g_links.matchLiveAircraft(aircraft);
}

void lf_searchCoupledCallsigns(WeekSlot slot, LiveAircraft& aircraft) {
    if (g_links.searchCoupledCallsigns) g_links.searchCoupledCallsigns(slot, aircraft);
}

std::string lf_reservedStand() { return g_links.reservedStand ? g_links.reservedStand() : std::string(); }

std::string lf_nearestStandName(LatLon position) {
    return g_links.nearestStandName ? g_links.nearestStandName(position) : std::string();
}

int lf_closestFreeStand(LatLon position, const LiveAircraft& aircraft, double maxNm, bool wide) {
    return g_links.closestFreeStand ? g_links.closestFreeStand(position, aircraft, maxNm, wide) : 0;
}

bool lf_addRealOption(int standNumber, const LiveAircraft& aircraft, bool leaving, WeekSlot slot, bool second) {
    return g_links.addRealOption ? g_links.addRealOption(standNumber, aircraft, leaving, slot, second) : false;
}

void lf_balanceMaxPark(bool oneMore) {
    if (g_links.balanceMaxPark) g_links.balanceMaxPark(oneMore);
}

void lf_recordSoftLearnSlot(int id, int halfHour) {
    if (g_links.recordSoftLearnSlot) g_links.recordSoftLearnSlot(id, halfHour);
}

void lf_learnSoftStandForArrival(const LiveAircraft& aircraft, bool anyHeight) {
    if (g_links.learnSoftStandForArrival) g_links.learnSoftStandForArrival(aircraft, anyHeight);
}

int lf_addLearnedUpdate() {
    if (g_links.addLearnedUpdate) return g_links.addLearnedUpdate();
    // Without the parking side the updates are still counted for the window.
    static int updates = 0;
    // The first call returns 1. The counter has no lock and nothing here sets it back, so it runs
    // on across lf_resetParking.
    return ++updates;
}

bool lf_staticCandidatesWaiting() { return g_links.staticCandidatesWaiting ? g_links.staticCandidatesWaiting() : false; }

void lf_placeNextStatic() {
    if (g_links.placeNextStatic) g_links.placeNextStatic();
}

void lf_dropStaticCandidatesAt(int standNumber) {
    if (g_links.dropStaticCandidatesAt) g_links.dropStaticCandidatesAt(standNumber);
}

void lf_reserveParking() {
    if (g_links.reserveParking) g_links.reserveParking();
}

void lf_resetParking() {
    if (g_links.resetParking) g_links.resetParking();
}

}  // namespace skt

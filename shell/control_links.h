#pragma once
// What the window's controls do to the liveries, airport-data, parking and
// traffic sides. The state they only read or raise (the park-airport file is
// loaded, static parking is busy, the parking settings changed, the user's
// MAX_LIVE, the TBLO airport count) is read and written directly by the
// lf_ functions below. The actions are hooks the program installs once at
// start-up: they are the seams through which the window's tests see which
// action a control starts and in what order the restart's reset runs them
// (tests install fakes); an unset hook is neutral: nothing is emptied, no
// airport is known and no aircraft is touched.
//
// Threads: the window calls the first group on the user-interface thread.
// The hooks marked "service thread" touch the aircraft lists or the park
// airport list, which belong to the service thread: the window never calls
// them; it raises a request that the main loop serves in its next second
// (shell/main_loop.h), or the restart's reset calls them after every thread
// of the run has ended.
#include "common/geodesy.h"

#include <functional>
#include <optional>
#include <string>

namespace skt {

struct ControlLinks {
    // ---- Liveries (subsystem 3) ----
    // Restart reset only: the livery tables of the run emptied (g_lightModels,
    // g_buzjetModels, g_rotorcraftModels, g_regcodeSet, g_specialLiveries,
    // g_regcodeTitles, both g_modelTitles maps, g_paxAirlineModelTitles,
    // g_cargoAirlineModelTitles, g_liveryIndex).
    std::function<void()> emptyLiveryTables;
    // g_liveriesProcessed = false: the next run builds the livery index again.
    std::function<void()> clearLiveriesProcessed;

    // ---- Airport data (subsystem 4) ----
    // Restart reset only: g_airportScanSucceeded false, g_helipadCounter 1,
    // g_helipadPositions empty.
    std::function<void()> resetAirportScanState;
    // gf_findAirport in g_airports by exact code: the airport's position.
    std::function<std::optional<LatLon>(const std::string& code)> findAirport;

    // ---- Static parking (subsystem 5) ----
    // Service thread: gf_setDestinationParkAirport (that airport first in the
    // park airport list).
    std::function<void(const std::string& code, LatLon position)> setDestinationParkAirport;

    // ---- Traffic (subsystem 2) ----
    // Service thread: NAV_LIGHTS_SET with the value (gf_queueNavLights) for
    // every static aircraft present (state 2) and every live aircraft present
    // and parked (state 2, motion phase 6).
    std::function<void(bool on)> setNavLightsOfParked;
    // Service thread: gf_enforceMaxLive, live aircraft removed until MAX_LIVE holds.
    std::function<void()> enforceMaxLive;
};

// Installs the hooks (start-up, tests); not while the window handles a message.
void gf_setControlLinks(ControlLinks links);
const ControlLinks& gf_controlLinks();

// The hooks with their neutral values.
void lf_emptyLiveryTables();
void lf_clearLiveriesProcessed();
void lf_resetAirportScanState();
std::optional<LatLon> lf_findAirport(const std::string& code);
// The state read and raised directly: g_tbloAirportCount (airport files the
// last scan placed in the TBLO folder), g_tbloName, g_airportFileLoaded,
// g_staticParkingBusy, g_parkingParamsChanged = true, g_userMaxLive = value.
int lf_tbloAirportCount();
std::string lf_tbloName();
bool lf_parkingFileLoaded();
bool lf_staticParkingBusy();
void lf_raiseParkingParamsChanged();
void lf_setUserMaxLive(int value);
void lf_setDestinationParkAirport(const std::string& code, LatLon position);
void lf_setNavLightsOfParked(bool on);
void lf_enforceMaxLive();

}  // namespace skt

#pragma once
// What the start-up and the service runner need of the subsystems that are
// built beside the shell: the aircraft database and liveries, the airports
// database and add-on airports scan, the park airports and the destination
// box. One set, installed before the first run; every hook left unset is
// neutral (nothing is read, nothing is found), so a run goes on without the
// subsystem and tests can fake each one and see the order of the calls.
#include "common/geodesy.h"

#include <functional>
#include <optional>
#include <string>

namespace skt {

struct StartUpHooks {
    // Liveries and aircraft database.
    std::function<bool()> gf_readDbase;                 // once per process; true when read
    std::function<void(bool scan)> gf_scanLiveries;     // scan, or read the cache
    std::function<void()> gf_reserveMatchTables;        // each service run
    // Airport data.
    std::function<bool()> gf_readAirportsDatabase;      // once per process; true when airports are known
    std::function<void()> gf_scanAddonAirports;
    // The airport's position when the code (exact case) is known.
    std::function<std::optional<LatLon>(const std::string& code)> gf_findAirport;
    // Static parking.
    std::function<bool()> lf_readMyParkAirports;
    // The destination box: code and airport position in degrees.
    std::function<void(const std::string& code, double latitude, double longitude)> lf_setDestination;
};

// Installs the set (start-up of the process, tests); an empty set makes
// every hook neutral again.
void gf_setStartUpHooks(StartUpHooks hooks);
// A copy of the installed set, taken under its lock.
StartUpHooks gf_startUpHooks();

}  // namespace skt

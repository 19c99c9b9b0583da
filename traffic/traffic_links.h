#pragma once
// What the live-traffic intake needs from the subsystems around it: the
// aircraft database (category and half span of a model), the park airport
// (parking), the user aircraft (simulator link) and a few settings. Each is a
// hook installed once at start-up, before the readers run, and read without
// a lock afterwards; tests install fakes. Without a hook a neutral value is
// used (no park airport, no user position, the Light category).
#include "common/geodesy.h"

#include <functional>
#include <optional>
#include <string_view>

namespace skt {

// Current park airport: position and elevation in feet.
struct ParkAirportFix {
    LatLon position;
    double elevationFt = 0.0;
};

// The last user-aircraft data.
struct UserAircraftFix {
    LatLon position;
    double altitudeFt = 0.0;
    bool onGround = false;
};

struct TrafficLinks {
    std::function<int(std::string_view model)> modelCategory;      // 0..5
    std::function<double(std::string_view model)> halfWingSpanNm;
    // The current park airport, none when there is none.
    std::function<std::optional<ParkAirportFix>()> parkAirport;
    // The park airport's file is loaded.
    std::function<bool()> airportFileLoaded;
    // Position of the nearest listed park airport, none when the list is empty.
    std::function<std::optional<LatLon>()> nearestParkAirport;
    std::function<UserAircraftFix()> userAircraft;
};

// Installs the hooks (start-up, tests). Not while a reader runs.
void gf_setTrafficLinks(TrafficLinks links);
const TrafficLinks& gf_trafficLinks();

int lf_modelCategory(std::string_view model);
double lf_halfWingSpanNm(std::string_view model);
std::optional<ParkAirportFix> lf_parkAirport();
bool lf_airportFileLoaded();
std::optional<LatLon> lf_nearestParkAirport();
UserAircraftFix lf_userAircraft();

}  // namespace skt

#include "traffic/traffic_links.h"

namespace skt {
namespace {
TrafficLinks g_links;
}  // namespace

void gf_setTrafficLinks(TrafficLinks links) { g_links = std::move(links); }
const TrafficLinks& gf_trafficLinks() { return g_links; }

int lf_modelCategory(std::string_view model) {
    return g_links.modelCategory ? g_links.modelCategory(model) : 0;
}

double lf_halfWingSpanNm(std::string_view model) {
    return g_links.halfWingSpanNm ? g_links.halfWingSpanNm(model) : 0.0;
}

std::optional<ParkAirportFix> lf_parkAirport() {
    return g_links.parkAirport ? g_links.parkAirport() : std::nullopt;
}

bool lf_airportFileLoaded() { return g_links.airportFileLoaded ? g_links.airportFileLoaded() : false; }

std::optional<LatLon> lf_nearestParkAirport() {
    return g_links.nearestParkAirport ? g_links.nearestParkAirport() : std::nullopt;
}

UserAircraftFix lf_userAircraft() { return g_links.userAircraft ? g_links.userAircraft() : UserAircraftFix{}; }

}  // namespace skt

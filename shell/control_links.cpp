// The window's hooks into the other subsystems, each neutral until
// installed, and the state of those subsystems that the window reads and
// raises directly.
#include "shell/control_links.h"

#include "airportdata/park_airport_state.h"
#include "airportdata/scan_log.h"
#include "parking/parking_state.h"
#include "settings/settings.h"
#include "shell/start_up.h"

#include <utility>

namespace skt {
namespace {

ControlLinks g_links;

}  // namespace

void gf_setControlLinks(ControlLinks links) { g_links = std::move(links); }

const ControlLinks& gf_controlLinks() { return g_links; }

void lf_emptyLiveryTables() {
    if (g_links.emptyLiveryTables) g_links.emptyLiveryTables();
}

void lf_clearLiveriesProcessed() {
    if (g_links.clearLiveriesProcessed) g_links.clearLiveriesProcessed();
}

void lf_resetAirportScanState() {
    if (g_links.resetAirportScanState) g_links.resetAirportScanState();
}

std::optional<LatLon> lf_findAirport(const std::string& code) {
    return g_links.findAirport ? g_links.findAirport(code) : std::nullopt;
}

int lf_tbloAirportCount() { return g_tbloAirportCount.load(); }

std::string lf_tbloName() { return std::string(g_tbloName); }

bool lf_parkingFileLoaded() { return g_airportFileLoaded.load(); }

bool lf_staticParkingBusy() { return g_staticParkingBusy.load(); }

void lf_raiseParkingParamsChanged() { g_parkingParamsChanged = true; }

void lf_setUserMaxLive(int value) { g_userMaxLive = value; }

void lf_setDestinationParkAirport(const std::string& code, LatLon position) {
    if (g_links.setDestinationParkAirport) g_links.setDestinationParkAirport(code, position);
}

void lf_setNavLightsOfParked(bool on) {
    if (g_links.setNavLightsOfParked) g_links.setNavLightsOfParked(on);
}

void lf_enforceMaxLive() {
    if (g_links.enforceMaxLive) g_links.enforceMaxLive();
}

}  // namespace skt

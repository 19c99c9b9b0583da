#pragma once
// The choice of the park airport and the static parking step that the main
// loop runs every 16 seconds: finishing a calculation, loading the chosen
// airport's file, keeping the park airport list ordered by distance, choosing
// an airport (the one the user stands at, or the nearest listed one in sight
// when flying) and giving it up when it goes out of sight. Also the leave and
// the reset of all park-airport state. Service thread; gf_leaveParkAirport
// also runs on the exit thread once the readers have stopped.
#include "common/geodesy.h"
#include "parking/static_removals.h"

#include <atomic>
#include <functional>
#include <string>

namespace skt {

extern std::string g_parkAirportName;          // from the airports database
extern bool g_parkAirportLoadRequested;        // the next step loads and calculates
extern int g_parkFileQuality;                  // real quality factor of the loaded file
extern LatLon g_lastSortPosition;              // user position of the last list sort

void gf_staticParkingStep(bool show);
void lf_findParkAirport(LatLon position, bool show);
void lf_checkParkAirportInSight(LatLon position);
bool lf_setParkAirport(const std::string& icao);
// "" on success; else the error text. Never throws: a read that throws (a
// user error of the file, a file-system error) becomes its text.
std::string lf_loadParkAirport();
void lf_startParkingCalculation(bool show);
void gf_leaveParkAirport();
// Empties every park-airport state, also when the learned save throws.
void lf_resetParkAirport();

// What the step calls of the calculation (the real one unless a test puts its
// own in its place) and of the shell (MAX_LIVE as the user set it). The
// candidates waiting for placement are read and emptied directly.
struct ParkingStepHooks {
    std::function<void()> calculateStaticParking;
    std::function<void()> unlockParkingControls;
    // MAX_LIVE as the user set it, restored when the airport is left.
    std::function<int()> userMaxLive;
};
void gf_setParkingStepHooks(ParkingStepHooks hooks);

}  // namespace skt

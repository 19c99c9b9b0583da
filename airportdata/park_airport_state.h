#pragma once
// The state of the current park airport that the park-airport file readers
// fill and static parking uses: which airport, its elevation, and whether its
// file is loaded. Static parking chooses the airport and clears the state when
// it is left.
#include "common/guarded_text.h"

#include <atomic>
#include <string>

namespace skt {

// ICAO code of the park airport; empty while there is none. Other threads
// read it (the traffic reader), hence the guarded text.
extern GuardedText g_parkAirportIcao;

// Position in degrees and elevation in feet (service thread).
struct ParkAirportPosition {
    double latitude = 0.0;
    double longitude = 0.0;
    double elevationFt = 0.0;
};
extern ParkAirportPosition g_parkAirportPosition;

// What gf_readApf read from the park airport's file.
struct ParkAirportRecord {
    std::string airportName;
    std::string publisher;
    int altitude = 0;  // feet
    // The learned file gf_readApf looked for (lf_learnedFilePath of the source
    // and publisher), so that the learned save writes where the next load
    // reads; empty when the publisher is no usable folder name.
    std::string learnedPath;
    // The learned file loaded but was refused or failed part-way, so its
    // stands were not merged: a save would write only this visit's learning
    // over it, and is not made.
    bool learnedNotMerged = false;
};

// The park airport's file is loaded.
extern std::atomic<bool> g_airportFileLoaded;
// A per-airport parking setting was changed (in the window) since the load.
extern std::atomic<bool> g_parkingParamsChanged;

}  // namespace skt

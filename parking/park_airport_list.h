#pragma once
// The park airport list: the airports at which static aircraft may be
// placed, each with the stand where the user parks there (the reserved
// stand). Kept in airports\my_park_airports.txt, which the user may edit and
// the program rewrites (sorted, without duplicate lines) when the user parks
// at a stand or enters a new destination, and extended by every sub-folder of
// airports\my_thirdparty named like a known airport.
//
// Three threads use the list: the service thread reads and sorts it, the
// SimConnect thread stores the user's stand, the user-interface thread puts
// the destination first. g_myParkAirportsMutex guards the list and its file;
// while it is held only the log lock is taken, so messages for the window
// are shown after it is released.
#include "common/geodesy.h"

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct MyParkAirport {
    std::string icao;          // as written in the file (trimmed)
    std::string stand;         // the user's stand there; may be empty
    double latitude = 0.0;     // degrees, from the airports database
    double longitude = 0.0;
    double distanceNm = 0.0;   // from the user; 0 when made
};

extern std::list<MyParkAirport> g_myParkAirports;
extern std::mutex g_myParkAirportsMutex;

inline constexpr std::string_view kMyParkAirportsName = "my_park_airports.txt";
inline constexpr std::size_t kManyParkAirports = 3000;

// What one reading of the list collects besides the entries: false once a
// line named an unknown airport or an error occurred, and the messages to
// show when the list's lock is released.
struct ParkAirportListReading {
    bool ok = true;
    std::vector<std::string> messages;
};

// Empties the list and fills it from the file and the my_thirdparty folders;
// false when a code was unknown or an error occurred (logged). Start-up and
// "Re-read" (service thread).
bool lf_readMyParkAirports();
// One line of the file into the list (the caller holds the lock).
void lf_parseMyParkAirportLine(const std::string& line, ParkAirportListReading& reading);
// The airports of the sub-folders of airports\my_thirdparty that the list
// lacks (the caller holds the lock).
void lf_addThirdPartyParkAirports();
// An entry has this code (takes the lock).
bool lf_isParkAirportListed(std::string_view code);

// Writes the first entry (code and stand) into the file: its line is
// rewritten, or one is added; the file is written whole, sorted, without
// duplicate lines. Only a file that does not exist is created anew; one that
// cannot be read is left alone. false when nothing was written (logged).
bool gf_saveMyParkAirport();
// The first entry's code and stand into one line of the file; true when the
// line is the first entry's (code and stand in: the entry; the line in/out).
bool lf_updateMyParkAirportStand(std::string& line, std::string_view code, std::string_view stand);

// Re-reads the list and, with apply, takes over a changed reserved stand of
// the park airport; message: what to show. false when the re-read failed.
bool gf_recheckParkAirports(bool apply, std::string& message);
// Puts the airport first: an entry of the code is moved to the front as it is
// (the file stays); else a new entry without stand goes to the front and is
// saved. User-interface thread.
void gf_setDestinationParkAirport(std::string_view icao, double latitude, double longitude);

// The SimConnect thread's part of the user's stand: when the first entry is
// the park airport and its stand differs, it takes the name and is saved.
void gf_saveParkAirportStand(const std::string& standName);
// The first entry's position (the nearest listed airport); none when the list
// is empty.
std::optional<LatLon> gf_nearestParkAirportPosition();

}  // namespace skt

#pragma once
// The airports database: code, IATA code, position and elevation of every
// airport of the simulator, read once from input\airports_msfs.xml, and the
// airport names of input\airports_msfs_names.xml, read for the add-on
// airports scan only.
#include "common/geodesy.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skt {

struct Airport {
    std::string code;       // ICAO code, the key
    std::string iata;       // may be empty
    double latitude = 0.0;  // degrees
    double longitude = 0.0;
    float altitude = 0.0F;  // feet
};

// Sorted by code (byte order); filled once at start-up, read-only afterwards.
extern std::vector<Airport> g_airports;
extern bool g_airportsLoaded;
// ICAO -> name, only while an add-on airports scan runs.
extern std::unordered_map<std::string, std::string> g_airportNames;

// Reads airports_msfs.xml into g_airports unless it was read; true when the
// table is not empty. Every failure is UserErrorException 88 with the text of
// the error, and the table stays as it was (empty). Codes that cannot be
// file names are skipped and logged.
bool gf_readAirportsDatabase();
// The names file; true when any name was read. No error when it is missing.
bool lf_readAirportNames();
// Where the two files are (input, or another folder in tests).
void gf_setAirportsInputFolder(const std::string& folder);

// The first airport of exactly this code; empty when there is none.
std::optional<Airport> gf_findAirport(std::string_view code);
// The airport within 5 nm of a position on the ground; of two such airports
// met in code order, the nearer one unless the earlier one's park-airport
// file has a stand nearer to the position.
std::optional<Airport> gf_closestAirport(double latitude, double longitude);
// "EGLL (LHR)", "EGLL" without IATA code, "?" for an empty code.
std::string gf_airportDisplayName(const Airport& airport);
// "-EGLL-" or "-egll-" in the path.
bool lf_pathHasIcaoTag(std::string_view path, const Airport& airport);

}  // namespace skt

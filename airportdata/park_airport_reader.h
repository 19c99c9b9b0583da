#pragma once
// Loading the park airport's file into g_stands: download or local file,
// parameters, stands, the learned merge, numbering, overlapping stands, the
// quality factors, and what the log and the window's parking lines show.
// A lighter reader gives the distance to the nearest stand of any airport's
// file, for the choice between two neighbouring airports.
#include "airportdata/park_airport_state.h"
#include "common/geodesy.h"
#include "stands/park_position.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct Airport;

// Real factor in the low 32 bits, soft factor in the high 32 bits, each 0..100
// or -1 when unknown; all bits set when no stand has an option.
using QualityResult = std::uint64_t;
constexpr QualityResult gf_makeQuality(int real, int soft) {
    return (static_cast<QualityResult>(static_cast<std::uint32_t>(soft)) << 32) | static_cast<std::uint32_t>(real);
}
constexpr int gf_realQuality(QualityResult q) { return static_cast<int>(static_cast<std::uint32_t>(q)); }
constexpr int gf_softQuality(QualityResult q) { return static_cast<int>(static_cast<std::uint32_t>(q >> 32)); }

// "" on success; else the reason ("no stands found" after a complete read).
// Throws UserErrorException 65 (no altitude) and 94 (a repeated stand id).
// The caller has emptied g_stands; g_standsMutex is held while they are rebuilt.
std::string gf_readApf(const std::string& source, ParkAirportRecord& parkAirport, QualityResult& quality);

QualityResult lf_QualityFactor();
QualityResult lf_QualityFactor(const std::vector<ParkPosition>& stands);

// Each stand's neighbours: the numbers of the stands whose circles overlap it
// (radius a + radius b > 1.1 x distance), ascending. A sweep over the stands
// in latitude order, so a large airport costs no comparison of every pair.
void lf_linkOverlappingStands();
void lf_linkOverlappingStands(std::vector<ParkPosition>& stands);

// Two blanks when both are unknown; "{:2}/{:2}" real and soft below 45; else "{:2}".
std::string lf_formatQualityFactor(QualityResult quality);

// Distance in nm from the position to the nearest stand in the airport's file,
// whose id goes to standId; 100 when no stand can be read. The stands of a
// downloaded file are kept per code for the run (one download per airport).
double gf_readDestApfForClosestStand(const Airport& airport, LatLon position, std::string& standId);
// Forgets the kept stands (a new run, tests).
void lf_forgetDownloadedStands();

// Local copies of downloaded files.
inline constexpr std::string_view kParkAirportCopy = "airports\\park_airport.xml";
inline constexpr std::string_view kClosestStandCopy = "airport.xml";

}  // namespace skt

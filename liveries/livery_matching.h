#pragma once
// The livery an aircraft wears: through numbered steps from its exact
// registration down to any installed model of its category, as far as
// MATCHING_DEPTH allows. Special liveries go only to their registrations,
// and a title the simulator refused is never handed out again. The live
// matches are counted per step for the summary in the log.
//
// Service thread only (traffic tick, static parking); the summary also runs
// on the exit thread after traffic work has stopped.
#include "traffic/flight_records.h"

#include <array>
#include <string_view>
#include <vector>

namespace skt {

extern std::array<int, 6> g_matchesPerStep;  // steps 1..6, never reset
extern bool g_matchTablesReserved;

// Sets the title (empty: no match) and the FSLTL flag of a live aircraft.
void gf_matchLiveAircraft(FlightData& aircraft);
// A static aircraft at the stand with that id and cargo flag; true when it
// has a title afterwards. Takes the stand's cargo flag before step 2.
bool gf_matchStaticAircraft(FlightData& aircraft, std::string_view standId, bool standCargo);
// Once per process: room for the special liveries and the category lists.
void gf_reserveMatchTables();
void gf_writeMatchingSummary();

bool lf_matchRegcode(FlightData& aircraft);
bool lf_matchAirlineModel(FlightData& aircraft, std::string_view airline, std::string_view model);
bool lf_matchModel(FlightData& aircraft, std::string_view model);
// A title of the list that is neither special nor refused; none when all are.
void lf_pickRandomTitle(FlightData& aircraft, const std::vector<std::string_view>& titles);
bool lf_isRefusedTitle(std::string_view title);

}  // namespace skt

#pragma once
// AI flight plans: a live aircraft with a known origin and destination gets a
// small AceXML .pln file in the orig_dest folder, whose path is handed to the
// simulator. Also two small reports about liveries.
#include "traffic/flight_records.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skt {

// g_appDataFolder / "orig_dest", set by gf_createFlightPlanFolder.
extern std::filesystem::path g_flightPlanFolder;
// noMatchKey of every live aircraft for which livery matching found nothing.
extern std::set<std::string> g_noMatchFound;

// Creates the application-data folder and orig_dest in it when missing;
// whether orig_dest exists afterwards. File-system errors are thrown.
bool gf_createFlightPlanFolder();
// Removes the folder with its files; true when it is gone. Errors are logged.
bool gf_removeFlightPlanFolder();

// "{objectId}.pln".
std::filesystem::path lf_flightPlanPath(unsigned objectId);

// The plan's bytes: IFR for Buzjets, Large and Heavy, else VFR. None when
// origin or destination is no plain airport code, which could break the XML.
std::optional<std::string> lf_flightPlanText(const FlightData& aircraft);
// Writes the plan, replacing an older one; false when nothing was written.
bool lf_writeFlightPlan(const std::filesystem::path& path, const FlightData& aircraft);

// "\nNo match found for: ", the set in order and an empty line, to Log.txt
// while LOG is on.
void gf_logNoMatchFound();
// Each text prefixed by two blanks.
std::vector<std::string> lf_failedLiveryLines(const std::vector<std::string>& texts);

}  // namespace skt

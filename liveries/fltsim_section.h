#pragma once
// One [fltsim.N] section of an ordinary aircraft.cfg turned into at most one
// livery: its title, airline, registration and cargo flag from the keys
// title, icao_airline, atc_parking_types and atc_id. Sections that must not
// become liveries are skipped; those that cannot are reported in
// g_incompleteSections (or g_invalidAirlines) with the file's folder and the
// section's header line.
#include "liveries/cfg_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// section: the header line first; empty and "//" lines at its end are
// removed. The title is reserved among the file's titles only when every
// other test has passed.
std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string>& section);
// The same on views of the file's text (the lines are not copied).
std::optional<ScannedLivery> lf_procesFltSimSection(CfgScanContext& context, std::vector<std::string_view>& section);

// Cargo when the parking types name CARGO and not GATE.
bool lf_isCargoParking(std::string_view parkingTypes);

}  // namespace skt

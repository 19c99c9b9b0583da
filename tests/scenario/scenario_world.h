#pragma once
// The bundled default scenario of a whole-program run: one airport of the
// stand-in world (London Heathrow, a handful of stands in its park-airport
// file), the user aircraft parked at its first stand, a few installed AI
// liveries in a Community folder, and the traffic RealTraffic reports around
// it (an arrival that lands, taxis and parks; a departure that pushes back,
// taxis and takes off; an over-flight), as a timeline the RealTraffic peer
// sends. scripts/run, the native end-to-end test and the one under wine all
// run on what writeScenario writes, and the checks read its scenario.json.
#include <filesystem>
#include <string>

namespace skt::scenario {

// Writes the scenario below root:
//   program/         the program's folder: docs, input/airports_msfs.xml,
//                    airports/my_thirdparty/EGLL.xml, SimConnect_scenario.txt
//   sim/             the simulator's packages folder: Community (the AI
//                    liveries, written as real packages write aircraft.cfg) and Official2024
//   traffic.json     the peer's timeline: {"qnh": n, "lines": [{"t": s, ...aircraft fields}]}
//   scenario.json    what the checks expect: airport, stands, liveries, roles
// Files already there are written over; the folders are made.
void writeScenario(const std::filesystem::path& root);

}  // namespace skt::scenario

#pragma once
// The SimConnect object id of a live aircraft, for users who need it in
// another add-on: a lookup of one typed callsign, shown next to its edit box,
// and Callsign2ObjectId.txt, every live aircraft in the simulator with its
// object id, rewritten every 62 seconds.
#include "traffic/aircraft_objects.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace skt {

// Object id of the aircraft the lookup found, 0 when none (service thread).
extern std::uint32_t g_lookupObjectId;
// Where the report goes: Callsign2ObjectId.txt (tests point it elsewhere).
extern std::filesystem::path g_callsignReportPath;

void gf_lookUpCallsign();
// Written whole (temporary file, then renamed): other programs read it. When
// that fails the file keeps its old content and the next turn tries again.
// false when it could not be written.
bool gf_writeCallsign2ObjectId();
// "{} {:9} {} {}: {} {}" of a live aircraft in state 2.
std::string lf_callsignLine(const LiveAircraft& aircraft);

// The lookup forgotten: id 0, the shown text emptied, and the typed callsign
// replaced by the text (emptied when the text is empty) when either is not empty.
void lf_clearLookup(const std::string& newCallsign);

}  // namespace skt

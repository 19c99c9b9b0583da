#pragma once
// RealTraffic may report one flight twice, the second time with a trailing
// "_" on its callsign: a ghost. Only one of the two may fly. A ghost removed
// for its twin is remembered for the run, so later records of it make no
// aircraft. Service thread.
#include <string_view>

namespace skt {

// Removes the ghost of the callsign (the first live aircraft called
// callsign + "_" that is not being removed), remembering its callsign.
void lf_removeGhost(std::string_view callsign);
// The callsign ends in "_" and a live aircraft not being removed has it
// without the "_".
bool lf_hasGhostTwin(std::string_view callsign);
// The callsign without its last character (empty for an empty one).
std::string_view lf_withoutLast(std::string_view callsign);

}  // namespace skt

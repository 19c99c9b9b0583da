#pragma once
// Turning candidates into static aircraft, one per creation slot, and keeping
// live parked plus static aircraft within the max park count as live
// aircraft arrive. Service thread.
#include <string>
#include <string_view>

namespace skt {

struct StaticCandidate;

void gf_placeNextStatic();
void gf_balanceMaxPark(int extra);
void lf_removeLongestParkedLive(int n);

// The name a static gets from a callsign: trailing "_" dropped and a "*"
// added unless it ends in one; empty when nothing is left.
std::string lf_staticNameOf(std::string_view callsign);
// The static name of a candidate: its arrival callsign when it stays, else
// its coupled callsign (the callsign when that is empty), without trailing
// "_" and ending in "*"; without callsign the airline and the serial.
std::string lf_staticName(const StaticCandidate& candidate, int serial);
// The serial of the next static aircraft: 1 .. 9999, then 0.
int lf_nextStaticSerial();
// A live aircraft parked at the stand: the candidates waiting for it go.
void gf_dropStaticCandidatesAt(int standNumber);
// Room for the candidates, stayers, kept statics and removals (once, when
// the traffic containers are reserved).
void gf_reserveStaticParking();

}  // namespace skt

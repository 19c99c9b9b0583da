#pragma once
// Turning candidates into static aircraft, one per creation slot, and keeping
// live parked plus static aircraft within the max park count as live
// aircraft arrive. Service thread.

namespace skt {

void gf_placeNextStatic();
void gf_balanceMaxPark(int extra);
void lf_removeLongestParkedLive(int n);

}  // namespace skt

#pragma once
// The static parking calculation: which stands of the park airport get a
// static aircraft and which aircraft, from the stands' schedule options that
// hold now or in the half-hours before, real options before soft ones, up to
// the wanted count. Also serves the renewal with live stayers taken out, and
// the lock of the parking controls while statics are calculated or placed.
// Service thread.
#include "common/time.h"
#include "parking/static_parking.h"

#include <vector>

namespace skt {

void gf_lockParkingControls();
void lf_unlockParkingControls();
void lf_calculateStaticParking();
int lf_wantedStaticCount();
void lf_fillCandidates(WeekSlot now, int wanted, int existing);
bool lf_fitStands(WeekSlot now, int kind, int wanted, std::vector<StaticCandidate>& sweep);
void lf_searchStands(WeekSlot now, int kind, int fitOffset, std::vector<StaticCandidate>& sweep);
void lf_dropLastCandidates(int n);
void lf_shuffleAndTrimCandidates(int n, std::vector<StaticCandidate>& sweep);
void lf_markReservedStands();
WeekSlot lf_logWeekTime();
void lf_takeLiveNames();

}  // namespace skt

#pragma once
// How well the parked aircraft fit the time: the half-hours from the slot an
// aircraft was parked for to now, and the window's averages of it over the
// static and the parked live aircraft. Service thread.
#include "common/time.h"

namespace skt {

// Half-hours from the slot to now; the week wraps from Sunday to Monday, and a
// slot after now (or Monday against Sunday) counts 0.
int lf_halfHoursToNow(WeekSlot since, WeekSlot now);
// Static aircraft present or being removed; with update (and WEEK off)
// g_staticFitAverage is refreshed.
int gf_countStaticParkedFit(bool update);
// Live aircraft parked and present; with update g_liveFitAverage is refreshed.
int gf_countLiveParkedFit(bool update);

}  // namespace skt

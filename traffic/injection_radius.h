#pragma once
// The injection radius: live aircraft farther from the user aircraft never
// enter the simulator. LATERAL_RANGE holds it in nautical miles; while
// AUTO_RANGE is on the program chooses it from the user aircraft's height and
// its distance to the nearest park airport. The radius values themselves
// (g_injectionRadiusNm, g_injectionRadiusM) live with the settings.
#include <atomic>

namespace skt {

// AUTO_RANGE is on and the radius is exactly 10 nm: traffic lines more than
// 3000 feet above the park airport are dropped then.
extern std::atomic<bool> g_autoRangeNear;
// The user's own LATERAL_RANGE, kept while AUTO_RANGE is on.
extern std::atomic<int> g_manualRange;

// Chooses the radius from the user aircraft: 10 nm on the ground, 100 above
// AUTO_RANGE_ABOVE_HEIGHT, 40 above AIRPORT_HEIGHT, else by the distance d to
// the nearest park airport: 10 up to 7 nm, round(d) + 3 below 37, else 40.
void gf_autoRange();

// Radius = nm, and LATERAL_RANGE's current value = nm within its range.
void gf_setInjectionRange(int nm);

// Both radius values from nm (metres = nm x 1852).
void gf_storeInjectionRadius(double nm);

}  // namespace skt

// The parking renewal at a large park airport: 1,000 linked stands with a
// week of options each, MAX_FIT 47, a few hundred statics present (placed
// from Wednesday's options, some left from the day before) and live
// callsigns that remove some of them and refuse their options, as the
// service thread runs it every 20 minutes. Reports the statics, the
// candidates left to place and the removals.
#include "static_parking_fixture.h"

#include "common/utilities.h"
#include "parking/parking_renewal.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace skt;

std::vector<AircraftObject> makeStatics(int stands, int every) {
    std::vector<AircraftObject> statics;
    const WeekSlot now = g_nowWeekSlot.load();
    for (int i = 0; i < stands; i += every) {
        const StandOption& o = g_stands[static_cast<std::size_t>(i)].options[4];  // Wednesday's real option
        AircraftObject s;
        s.id = static_cast<int>(statics.size()) + 1;
        s.objectId = static_cast<std::uint32_t>(1000 + s.id);
        s.airline = o.airline;
        s.model = o.model;
        s.registration = o.registration;
        s.coupledCallsign1 = o.callsign;
        s.coupledCallsign2 = o.coupledCallsign;
        s.callsign = o.callsign + "*";
        s.standNumber = i + 1;
        s.standLatitude = g_stands[static_cast<std::size_t>(i)].latitude;
        s.standLongitude = g_stands[static_cast<std::size_t>(i)].longitude;
        // Placed for the last half-hour its option held up to now; options
        // later in the day give statics left from yesterday.
        const int first = bench::firstSlotOf(i, 3);
        s.parkedSince = first <= gf_weekSlotHalfHour(now) ? gf_makeWeekSlot(3, std::min(first + 2, gf_weekSlotHalfHour(now)))
                                                         : lf_targetSlot(now, 30 + i % 17);
        s.simState = kPresent;
        statics.push_back(s);
    }
    return statics;
}

void BM_adjustParking(benchmark::State& state) {
    const int stands = static_cast<int>(state.range(0));
    const int every = static_cast<int>(state.range(1));
    bench::buildStands(stands);
    g_randomEnabled = true;
    g_MAX_FIT.current = 47;
    g_CUSTOM_PARKING_PERCENTAGE.current = 50;
    g_realFitReached = 47;
    g_nowWeekSlot = gf_makeWeekSlot(3, 20);
    const std::vector<AircraftObject> statics = makeStatics(stands, every);
    std::size_t candidates = 0, removals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_staticAircraft = statics;
        g_removeQueue.clear();
        bench::collectLiveNames(stands / 20);
        state.ResumeTiming();
        gf_adjustParking();
        candidates = g_staticCandidates.size();
        removals = g_removeQueue.size();
        benchmark::DoNotOptimize(g_staticCandidates.data());
    }
    state.counters["statics"] = static_cast<double>(statics.size());
    state.counters["candidates"] = static_cast<double>(candidates);
    state.counters["removed"] = static_cast<double>(removals);
    g_stands.clear();
    g_staticAircraft.clear();
    g_removeQueue.clear();
    lf_clearStaticParkingState();
}
BENCHMARK(BM_adjustParking)->Args({1000, 3})->Args({1000, 4})->Unit(benchmark::kMillisecond);

}  // namespace

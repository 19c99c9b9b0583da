// One live aircraft matched against an index of 30,000 liveries: 127
// airlines, 25 models, 4,096 special liveries and some refused titles, as a
// large installation holds them. A hit at step 2 (airline and model) and the
// worst case, an aircraft that goes through every step to a category pick at
// step 6, whose list is mostly special liveries. The tick is 10 ms; the
// target for the worst case is below 100 us.
#include "bench/support/livery_tables.h"
#include "common/utilities.h"
#include "liveries/livery_matching.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <benchmark/benchmark.h>

namespace {

skt::FlightData aircraft(const char* airline, const char* model, const char* registration, int category) {
    skt::FlightData a;
    a.airline = airline;
    a.model = model;
    a.registration = registration;
    a.callsign = "BNC123";
    a.category = category;
    a.id = 20001;
    return a;
}

void matchLoop(benchmark::State& state, skt::FlightData a, int expectedStep) {
    skt::bench::buildLiveryTables();
    skt::g_LOG.current = false;
    skt::g_randomEnabled = true;
    skt::g_MATCHING_DEPTH.current = 4;
    const auto before = skt::g_matchesPerStep;
    for (auto _ : state) {
        a.liveryTitle = {};
        skt::gf_matchLiveAircraft(a);
        benchmark::DoNotOptimize(a.liveryTitle.data());
    }
    const auto after = skt::g_matchesPerStep;
    if (after[static_cast<std::size_t>(expectedStep - 1)] - before[static_cast<std::size_t>(expectedStep - 1)] !=
        static_cast<int>(state.iterations())) {
        state.SkipWithError("not matched at the expected step");
    }
}

void BM_hitAtStep2(benchmark::State& state) { matchLoop(state, aircraft("A10", "B738", "", skt::kCategoryLarge), 2); }

// Three registration keys missed, both airlines at step 2, both alternative
// loops, the generic twice, the model alone, then the category pick.
void BM_worstCaseToStep6(benchmark::State& state) {
    matchLoop(state, aircraft("A07", "PA28", "PHABC", skt::kCategoryLight), 6);
}

BENCHMARK(BM_hitAtStep2)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_worstCaseToStep6)->Unit(benchmark::kNanosecond);

}  // namespace

// The static parking calculation at a large park airport: 1,000 stands in a
// grid, each overlapping the stands beside it, with a week of real and soft
// options per stand, MAX_FIT 47 and a few hundred live callsigns to refuse,
// as the service thread runs it when the airport has been loaded.
#include "static_parking_fixture.h"

#include "common/time.h"
#include "common/utilities.h"
#include "parking/static_calculation.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

namespace {

using skt::bench::buildStands;
using skt::bench::collectLiveNames;

void BM_calculateStaticParking(benchmark::State& state) {
    const int stands = static_cast<int>(state.range(0));
    buildStands(stands, state.range(1) != 0);
    skt::g_randomEnabled = true;
    skt::g_MAX_FIT.current = 47;
    skt::g_nowWeekSlot = skt::gf_makeWeekSlot(3, 20);
    std::size_t candidates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        skt::lf_clearRefusals();
        collectLiveNames(stands / 4);
        state.ResumeTiming();
        skt::lf_calculateStaticParking();
        candidates = skt::g_staticCandidates.size();
        benchmark::DoNotOptimize(skt::g_staticCandidates.data());
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    skt::g_stands.clear();
    skt::lf_clearStaticParkingState();
}
BENCHMARK(BM_calculateStaticParking)
    ->ArgNames({"stands", "nothingHolds"})
    ->ArgsProduct({{100, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

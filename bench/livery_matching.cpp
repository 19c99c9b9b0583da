// One live aircraft matched against an index of 30,000 liveries: 127
// airlines, 25 models, 4,096 special liveries and some refused titles, as a
// large installation holds them. A hit at step 2 (airline and model) and the
// worst case, an aircraft that goes through every step to a category pick at
// step 6, whose list of 1,000 titles is 90 % special liveries, and the same
// titles as the generic liveries of that model at step 4. The tick is 10 ms; the target for the worst
// single call is below 100 us.
#include "bench/support/livery_tables.h"
#include "common/utilities.h"
#include "liveries/livery_matching.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

double lf_threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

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

// Each call is timed alone: the tick has room for the slowest, so the
// figures are the worst single call and the 99.9th percentile, on the wall
// clock and in the thread's CPU time (which leaves out the time the shared
// machine gave to others; the hit at step 2 shows that noise).
void matchLoop(benchmark::State& state, skt::FlightData a, int expectedStep) {
    skt::bench::buildLiveryTables();
    skt::g_LOG.current = false;
    skt::g_randomEnabled = true;
    skt::g_MATCHING_DEPTH.current = 4;
    const auto before = skt::g_matchesPerStep;
    std::vector<double> micros, cpuMicros;
    micros.reserve(1 << 20);
    cpuMicros.reserve(1 << 20);
    for (auto _ : state) {
        a.liveryTitle = {};
        const double cpuStart = lf_threadCpuMicros();
        const auto start = std::chrono::steady_clock::now();
        skt::gf_matchLiveAircraft(a);
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = lf_threadCpuMicros();
        benchmark::DoNotOptimize(a.liveryTitle.data());
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        cpuMicros.push_back(cpuEnd - cpuStart);
    }
    const auto after = skt::g_matchesPerStep;
    if (after[static_cast<std::size_t>(expectedStep - 1)] - before[static_cast<std::size_t>(expectedStep - 1)] !=
        static_cast<int>(state.iterations())) {
        state.SkipWithError("not matched at the expected step");
        return;
    }
    std::sort(micros.begin(), micros.end());
    std::sort(cpuMicros.begin(), cpuMicros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p999_us"] = micros[micros.size() * 999 / 1000];
    state.counters["max_us"] = micros.back();
    state.counters["cpu_p999_us"] = cpuMicros[cpuMicros.size() * 999 / 1000];
    state.counters["cpu_p9999_us"] = cpuMicros[cpuMicros.size() * 9999 / 10000];
    state.counters["cpu_max_us"] = cpuMicros.back();
}

void BM_hitAtStep2(benchmark::State& state) { matchLoop(state, aircraft("A10", "B738", "", skt::kCategoryLarge), 2); }

// Three registration keys missed, both airlines at step 2, both alternative
// loops, the generic twice, the model alone, then the category pick.
void BM_worstCaseToStep6(benchmark::State& state) {
    matchLoop(state, aircraft("A07", "PA28", "PHABC", skt::kCategoryLight), 6);
}

// The generic liveries of the model (step 4): the same 1,000 titles.
void BM_genericListMostlySpecial(benchmark::State& state) {
    matchLoop(state, aircraft("A07", "C172", "", skt::kCategoryLight), 4);
}

BENCHMARK(BM_hitAtStep2)->Unit(benchmark::kNanosecond)->Iterations(200000);
BENCHMARK(BM_worstCaseToStep6)->Unit(benchmark::kNanosecond)->Iterations(200000);
BENCHMARK(BM_genericListMostlySpecial)->Unit(benchmark::kNanosecond)->Iterations(200000);

}  // namespace

// The static parking calculation at a large park airport: 1,000 stands in a
// grid, each overlapping the stands beside it, with a week of real and soft
// options per stand, MAX_FIT 47 and a few hundred live callsigns to refuse,
// as the service thread runs it when the airport has been loaded.
#include "airportdata/park_position.h"
#include "common/time.h"
#include "common/utilities.h"
#include "parking/stand_options.h"
#include "parking/static_calculation.h"
#include "settings/settings.h"
#include "traffic/incoming_traffic.h"
#include "traffic/udp_readers.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <mutex>
#include <string>

namespace {

constexpr int kColumns = 40;

skt::StandOption option(int id, int day, int firstSlot, int kind, const std::string& tail) {
    skt::StandOption o;
    o.airline = (id % 3 == 0) ? "DLH" : (id % 3 == 1 ? "BAW" : "AFR");
    o.model = (id % 2 == 0) ? "A320" : "B738";
    o.registration = "D-" + tail;
    o.callsign = "C" + tail;
    o.coupledCallsign = "K" + tail;
    o.id = id;
    o.day = day;
    o.kind = kind;
    for (int s = firstSlot; s < firstSlot + 3; ++s) o.halfHours |= std::uint64_t{1} << (s % 48);
    return o;
}

// nothingHolds: no option falls into the day back from now (Wednesday 10:00),
// so both passes sweep all 48 half-hours: the upper bound.
void buildStands(int count, bool nothingHolds) {
    skt::g_stands.clear();
    skt::g_stands.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        skt::ParkPosition stand;
        stand.id = fmt::format("S{}", i);
        stand.number = i + 1;
        stand.latitude = 51.46 + (i / kColumns) * 0.00054;
        stand.longitude = -0.49 + (i % kColumns) * 0.00087;
        stand.radiusNm = 25.0 / skt::kNmToMetres;
        if (i % kColumns != 0) stand.neighbours.push_back(i);           // the stand to the left
        if (i % kColumns != kColumns - 1 && i + 1 < count) stand.neighbours.push_back(i + 2);  // to the right
        // A week: one real option per day, held at a time of day that
        // differs from stand to stand, and a soft option per day beside it.
        for (int d = 1; d <= 7; ++d) {
            const int day = nothingHolds && (d == 2 || d == 3) ? d + 2 : d;
            const int first = (i * 7 + d * 11) % 48;
            stand.options.push_back(option(d, day, first, skt::kRealOption, fmt::format("R{}D{}", i, d)));
            stand.options.push_back(option(7 + d, day, first + 20, skt::kSoftOption, fmt::format("F{}D{}", i, d)));
        }
        skt::g_stands.push_back(std::move(stand));
    }
}

void collectLiveNames(int count) {
    skt::g_trafficReader.startCollectingCallsigns();
    std::lock_guard lock(skt::g_incomingMutex);
    for (int i = 0; i < count; ++i) skt::g_trafficReader.liveCallsigns.insert(fmt::format("CR{}D3", i * 3));
}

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

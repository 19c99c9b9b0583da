// One traffic tick with a busy sky: 300 live aircraft (airborne, taxiing,
// parked, and candidates waiting for their first sample), 256 static
// aircraft, the ground data of a full range reply every 20th tick, and two
// records merged into known aircraft every tick. Reports the median, the
// 99th percentile and the largest tick time in microseconds, and the heap
// allocations per tick (a tick that makes no aircraft and logs nothing
// should make none).
//
// Every 100th tick is the cycle that carries the second tick: it also runs
// the per-second checks of the main loop (replacement check, the user check
// on the ground or in the air in turn, live against static) in their worst
// case, a full scan that removes nothing. Their cost and the whole cycle's
// are reported apart. Argument 0 lays the statics out on an apron near the
// user; argument 1 is the worst case: every static and every taxiing
// aircraft on the user's latitude, so no pair is skipped before the
// haversine.
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_results.h"
#include "simlink/user_aircraft.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/incoming_traffic.h"
#include "traffic/replacements.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"
#include "traffic/user_collisions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};

}  // namespace

// Counted global allocation: malloc and free behind new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace skt;

constexpr int kAirborne = 200;
constexpr int kTaxiing = 40;
constexpr int kParked = 40;
constexpr int kCandidates = 20;
constexpr int kStatics = 256;

PositionSample lf_sample(int i, std::int64_t due, bool airborne) {
    PositionSample s;
    s.latitude = 51.0 + (i % 50) * 0.01;
    s.longitude = -0.5 + (i / 50) * 0.01;
    s.altitude = airborne ? 3000.0 + i * 10.0 : 0.0;
    s.airborne = airborne;
    s.groundSpeed = airborne ? 250.0 : 15.0;
    s.track = 90.0;
    s.dueTick = due;
    return s;
}

void lf_buildSky() {
    gf_resetTraffic();
    const std::int64_t now = g_tickCount.load();
    int id = 20000;
    std::uint32_t objectId = 5000;
    auto add = [&](int kind) {
        FlightData data;
        data.callsign = "TST" + std::to_string(id);
        data.model = "A320";
        data.airline = "TST";
        data.origin = "EGLL";
        data.destination = "LFPG";
        data.id = id;
        const bool airborne = kind == 0;
        LiveAircraft& a = gf_appendLive(LiveAircraft(lf_sample(id, now + 50, airborne), std::move(data), 1.0e9));
        if (kind == 3) {
            a.samples.front().dueTick = now + 1000000;  // waits for its first sample
        } else {
            for (int k = 1; k < 20; ++k) a.samples.push_back(lf_sample(id, now + 50 + k * 300, airborne));
            gf_setSimState(a, kPresent);
            gf_setObjectId(a, objectId++);
            a.onGround = !airborne;
            a.setPhase(kind == 0 ? kPhaseAirborne : kind == 1 ? kPhaseGround : kPhaseParked);
            if (kind == 2) {
                for (std::size_t k = 0; k < a.samples.size(); ++k) a.samples[k].stop = true;
            }
        }
        ++id;
    };
    for (int i = 0; i < kAirborne; ++i) add(0);
    for (int i = 0; i < kTaxiing; ++i) add(1);
    for (int i = 0; i < kParked; ++i) add(2);
    for (int i = 0; i < kCandidates; ++i) add(3);
    for (int i = 0; i < kStatics; ++i) {
        FlightData data;
        data.callsign = "S" + std::to_string(i) + "*";
        data.id = i + 1;
        AircraftObject s = initStaticAircraft(std::move(data), 0, 51.47, -0.46, 0.0, false);
        s.simState = kPresent;
        s.objectId = objectId++;
        g_staticAircraft.push_back(std::move(s));
    }
}

// What the SimConnect thread queues for a range reply: the ground data of
// every live object near the user.
void lf_queueRangeReply() {
    std::lock_guard lock(g_simEventMutex);
    for (const auto& a : g_liveAircraft) {
        if (a.objectId != 0) {
            g_simEvents.push_back(SimEvent{a.objectId, a.onGround ? 1 : 0, 0, GROUND_DATA, 80.0, a.onGround ? 2.0 : 900.0});
        }
    }
}

// The per-second work of the traffic side, as the main loop runs it. Every
// static is compared: the user moves a little each second, the taxiing
// aircraft count as moved, and a new live id is examined.
void lf_secondChecks(int second) {
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = 51.6 + second * 1e-9;
        g_userPosition.longitude = -0.46;
        g_userPosition.altitude = 30000.0;  // nobody at its level: nothing removed
        g_userPosition.altitudeAgl = 30000.0;
        g_userHalfSpan = 0.0097;
    }
    gf_replacementCheck();
    if (second % 2 == 0) {
        gf_avoidUserCollisionGround();
    } else {
        gf_avoidUserCollisionAirAll();
    }
    gf_liveVersusStaticCheck();
}

// Statics on an apron (or on one latitude line), 18 m half spans everywhere.
void lf_layOut(bool worst) {
    for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
        AircraftObject& st = g_staticAircraft[i];
        st.halfSpanNm = 0.0097;
        if (worst) {
            st.standLatitude = 51.6;
            st.standLongitude = -0.46 + 0.001 * static_cast<double>(i + 1);
        } else {
            st.standLatitude = 51.6 + 0.0002 * static_cast<double>(i % 16);
            st.standLongitude = -0.46 + 0.0005 * static_cast<double>(i / 16 + 1);
        }
    }
    for (auto& a : g_liveAircraft) a.halfSpanNm = 0.0097;
}

void lf_prepareSecond(int t, bool worst) {
    g_newLiveIds.push_back(20000 + (t / 100) % (kAirborne + kTaxiing + kParked));
    for (auto& a : g_liveAircraft) {
        a.lastStaticCheckPosition = LatLon{0.0, 0.0};
        if (worst && a.motionPhase == kPhaseGround) {
            a.simPosition.latitude = 51.6;
            a.simPosition.longitude = 3.5;
        }
    }
}

void BM_TrafficTick(benchmark::State& state) {
    constexpr int kTicks = 30000;
    g_LOG.current = false;
    g_callsignReportPath = std::filesystem::temp_directory_path() / "skt_bench_Callsign2ObjectId.txt";
    TrafficLinks links;
    links.isKnownModel = [](std::string_view) { return true; };
    links.modelCategory = [](std::string_view) { return 2; };
    gf_setTrafficLinks(std::move(links));
    gf_initTrafficContainers();
    gf_reserveCommandQueues();
    gf_setAcceptTraffic(true);

    std::vector<double> micros;
    micros.reserve(kTicks);
    std::vector<double> secondCycles;
    std::vector<double> secondChecks;
    secondCycles.reserve(kTicks / 100 + 1);
    secondChecks.reserve(kTicks / 100 + 1);
    long allocations = 0;
    std::vector<double> timestamps(kAirborne + kTaxiing + kParked, 1.0e9);
    for (auto _ : state) {
        g_tickCount = 1000000;
        lf_buildSky();
        lf_layOut(state.range(0) == 1);
        micros.clear();
        secondCycles.clear();
        secondChecks.clear();
        allocations = 0;
        int next = 0;
        for (int t = 0; t < kTicks; ++t) {
            // Two records of known aircraft, each three seconds after the last of its aircraft.
            for (int k = 0; k < 2; ++k) {
                const int index = next++ % static_cast<int>(timestamps.size());
                const LiveAircraft* a = gf_liveById(20000 + index);
                if (a == nullptr) continue;
                TrafficRecord r;
                r.id = static_cast<std::uint32_t>(20000 + index);
                r.ident.callsign = a->callsign;
                r.ident.model = a->model;
                r.ident.origin = a->origin;
                r.ident.destination = a->destination;
                timestamps[static_cast<std::size_t>(index)] += 3.0;
                r.timestamp = timestamps[static_cast<std::size_t>(index)];
                r.sample = lf_sample(index, 0, a->motionPhase == kPhaseAirborne);
                r.sample.track = 90.0 + (t % 7);
                gf_queueIncomingRecord(r);
            }
            if (g_tickCount.load() % 20 == 1) lf_queueRangeReply();
            const bool secondTick = t % 100 == 99;
            if (secondTick) lf_prepareSecond(t, state.range(0) == 1);
            const long before = g_allocations.load();
            g_counting = true;
            const auto start = std::chrono::steady_clock::now();
            gf_trafficTick();
            const auto ticked = std::chrono::steady_clock::now();
            if (secondTick) lf_secondChecks(t / 100);
            const auto end = std::chrono::steady_clock::now();
            g_counting = false;
            allocations += g_allocations.load() - before;
            micros.push_back(std::chrono::duration<double, std::micro>(ticked - start).count());
            if (secondTick) {
                secondCycles.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                secondChecks.push_back(std::chrono::duration<double, std::micro>(end - ticked).count());
            }
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    std::sort(secondCycles.begin(), secondCycles.end());
    std::sort(secondChecks.begin(), secondChecks.end());
    state.counters["second_cycle_p50_us"] = secondCycles[secondCycles.size() / 2];
    state.counters["second_cycle_p99_us"] = secondCycles[secondCycles.size() * 99 / 100];
    state.counters["second_cycle_max_us"] = secondCycles.back();
    state.counters["second_checks_p50_us"] = secondChecks[secondChecks.size() / 2];
    state.counters["second_checks_max_us"] = secondChecks.back();
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(micros.size());
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    gf_resetTraffic();
    gf_setTrafficLinks({});
}
BENCHMARK(BM_TrafficTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

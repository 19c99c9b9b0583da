// One traffic tick with a busy sky in full motion: 300 live aircraft
// (airborne ones flying straight or turning and climbing or descending
// through 10000 ft, taxiing ones driving a square with corners flown as
// curves, parked ones, and candidates waiting for their first sample), 256
// static aircraft, the ground data of a full range reply every 20th tick, and
// two records merged into known aircraft every tick, each continuing its
// aircraft's track 30 s ahead. Reports the median, the 99th percentile and
// the largest tick time in microseconds, and the heap allocations per tick (a
// tick that makes no aircraft and logs nothing should make none).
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
#include <cmath>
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

// Where aircraft i is at tick t: airborne ones fly at 250 kt, every other one
// turning at a rate that makes a circle in six minutes, and climbing or
// descending through 10000 ft; taxiing ones drive a square of 30-second sides
// at 15 kt; parked ones stand.
PositionSample lf_trackAt(int i, std::int64_t t, int kind) {
    const double seconds = static_cast<double>(t) / 100.0;
    PositionSample s;
    const double baseLat = 51.0 + (i % 50) * 0.01;
    const double baseLon = -0.5 + (i / 50) * 0.01;
    s.dueTick = t;
    if (kind == 0) {
        const double speed = 250.0;
        const double nmPerSecond = speed / 3600.0;
        const bool turning = i % 2 == 1;
        double heading = 1.5707963267948966;
        LatLon p{baseLat, baseLon};
        if (turning) {
            const double rate = 6.283185307179586 / 360.0;  // radians per second
            const double radius = nmPerSecond / rate;       // nm
            heading -= rate * seconds;  // the circle is flown anticlockwise
            p.lat -= (std::cos(rate * seconds) * radius) / 60.0;
            p.lon += (std::sin(rate * seconds) * radius) / 60.0 / std::cos(baseLat * 0.017453292519943295);
        } else {
            p.lon += nmPerSecond * std::fmod(seconds, 1800.0) / 60.0 / std::cos(baseLat * 0.017453292519943295);
        }
        s.latitude = p.lat;
        s.longitude = p.lon;
        const double phase = std::fmod(seconds + i * 7.0, 240.0);
        s.verticalSpeed = phase < 120.0 ? 1500.0 : -1500.0;
        s.altitude = 9000.0 + (phase < 120.0 ? phase : 240.0 - phase) * 25.0;  // 9000 .. 12000 ft
        s.airborne = true;
        s.groundSpeed = speed;
        s.trueAirspeed = speed;
        s.track = std::fmod(heading * 57.29577951308232, 360.0);
        return s;
    }
    if (kind == 1) {
        const double speed = 15.0;
        const double side = speed / 3600.0 * 30.0 / 60.0;  // degrees of latitude per 30 s
        const double cycle = std::fmod(seconds + i * 3.0, 120.0);
        const int leg = static_cast<int>(cycle / 30.0);
        const double f = (cycle - leg * 30.0) / 30.0;
        const double scale = 1.0 / std::cos(baseLat * 0.017453292519943295);
        double north = 0.0, east = 0.0;
        switch (leg) {
        case 0: north = f * side; break;
        case 1: north = side; east = f * side; break;
        case 2: north = side * (1.0 - f); east = side; break;
        default: east = side * (1.0 - f); break;
        }
        s.latitude = baseLat + north;
        s.longitude = baseLon + east * scale;
        s.groundSpeed = speed;
        s.trueAirspeed = speed;
        s.track = leg * 90.0;
        return s;
    }
    s.latitude = baseLat;
    s.longitude = baseLon;
    s.stop = kind == 2;
    return s;
}

int lf_kindOf(int index) { return index < kAirborne ? 0 : index < kAirborne + kTaxiing ? 1 : index < kAirborne + kTaxiing + kParked ? 2 : 3; }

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
        data.category = 2;
        data.halfSpanNm = 0.0097;
        data.turnStepBase = data.turnStep = lf_turnStepOf(2);
        data.maxClimbPerTick = lf_maxClimbPerTickOf(2);
        data.pushbackSpeed = lf_pushbackSpeedOf(2);
        data.staticCgFt = 8.0;
        data.staticPitch = 0.01;
        const int index = id - 20000;
        LiveAircraft& a = gf_appendLive(LiveAircraft(lf_trackAt(index, now, kind), std::move(data), 1.0e9));
        if (kind == 3) {
            a.samples.front().dueTick = now + 1000000;  // waits for its first sample
        } else {
            // The samples of the last 30 s are queued, 3 s apart.
            for (int k = 1; k <= 10; ++k) a.samples.push_back(lf_trackAt(index, now + k * 300, kind));
            gf_setSimState(a, kPresent);
            gf_setObjectId(a, objectId++);
            a.onGround = kind != 0;
            const PositionSample& h = a.samples.front();
            a.simPosition.latitude = h.latitude;
            a.simPosition.longitude = h.longitude;
            a.simPosition.altitude = h.altitude;
            a.simPosition.trueHeading = h.track * 0.017453292519943295;
            a.heightAboveGround = h.altitude;
            a.setPhase(kind == 0 ? kPhaseAirborne : kind == 1 ? kPhaseGround : kPhaseParked);
            if (kind == 2) {
                a.standLatitude = h.latitude;
                a.standLongitude = h.longitude;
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
    {
        std::lock_guard lock(g_simConnectMutex);
        g_clientEvents.reserve(4096);
    }
    gf_setAcceptTraffic(true);

    std::vector<double> micros;
    micros.reserve(kTicks);
    std::vector<double> secondCycles;
    std::vector<double> secondChecks;
    secondCycles.reserve(kTicks / 100 + 1);
    secondChecks.reserve(kTicks / 100 + 1);
    long allocations = 0;
    const int known = kAirborne + kTaxiing + kParked;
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
                const int index = next++ % known;
                const LiveAircraft* a = gf_liveById(20000 + index);
                if (a == nullptr) continue;
                TrafficRecord r;
                r.id = static_cast<std::uint32_t>(20000 + index);
                r.ident.callsign = a->callsign;
                r.ident.model = a->model;
                r.ident.origin = a->origin;
                r.ident.destination = a->destination;
                // Received now, flown 30 s later.
                const std::int64_t due = g_tickCount.load() + 3000;
                r.timestamp = 1.0e9 + static_cast<double>(due) / 100.0;
                r.sample = lf_trackAt(index, due, lf_kindOf(index));
                gf_queueIncomingRecord(r);
            }
            if (g_tickCount.load() % 20 == 1) lf_queueRangeReply();
            {
                // What the frames send: the client events leave the queue.
                std::lock_guard lock(g_simConnectMutex);
                g_clientEvents.clear();
            }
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
    int airborne = 0, ground = 0, parked = 0, curves = 0;
    for (const auto& a : g_liveAircraft) {
        if (a.simState != kPresent) continue;
        airborne += a.motionPhase == kPhaseAirborne ? 1 : 0;
        ground += a.motionPhase == kPhaseGround ? 1 : 0;
        parked += a.motionPhase == kPhaseParked ? 1 : 0;
        curves += a.turnCurve.isSet() ? 1 : 0;
    }
    state.counters["airborne_end"] = airborne;
    state.counters["taxiing_end"] = ground;
    state.counters["parked_end"] = parked;
    state.counters["curves_end"] = curves;
    gf_resetTraffic();
    gf_setTrafficLinks({});
}
BENCHMARK(BM_TrafficTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

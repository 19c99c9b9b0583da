// The per-second live-against-static check at a large airport: n static
// aircraft on a grid of stands (40 columns about 100 m apart, rows about
// 130 m apart) and n live aircraft taxiing among them, each halfway between
// four stands, near enough to be compared with them but too far to remove
// any, so every call does its whole work. Beside it, in the same iteration,
// the baseline: every taxiing aircraft against every static, as the check
// did before it used a grid. n, 2n and 4n at the same density show the growth.
#include "common/log.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"
#include "traffic/user_collisions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace skt;

constexpr int kColumns = 40;
constexpr double kLonStep = 0.0015;
constexpr double kLatStep = 0.0012;
constexpr double kHalfSpanNm = 0.0097;

void lf_buildAirport(int n) {
    gf_resetTraffic();
    for (int i = 0; i < n; ++i) {
        FlightData data;
        data.id = i + 1;
        data.callsign = "S" + std::to_string(i) + "*";
        AircraftObject s = initStaticAircraft(std::move(data), i + 1, 51.4 + (i / kColumns) * kLatStep,
                                              -0.5 + (i % kColumns) * kLonStep, 90.0, false);
        s.halfSpanNm = kHalfSpanNm;
        s.simState = kPresent;
        s.objectId = static_cast<std::uint32_t>(5000 + i);
        g_staticAircraft.push_back(std::move(s));
    }
    for (int i = 0; i < n; ++i) {
        FlightData data;
        data.id = 20000 + i;
        data.callsign = "T" + std::to_string(i);
        PositionSample sample;
        sample.latitude = 51.4 + (i / kColumns + 0.5) * kLatStep;
        sample.longitude = -0.5 + (i % kColumns + 0.5) * kLonStep;
        LiveAircraft& a = gf_appendLive(LiveAircraft(sample, std::move(data), 1.0e9));
        gf_setSimState(a, kPresent);
        gf_setObjectId(a, static_cast<std::uint32_t>(100000 + i));
        a.onGround = true;
        a.setPhase(kPhaseGround);
        a.halfSpanNm = kHalfSpanNm;
        a.simPosition.latitude = sample.latitude;
        a.simPosition.longitude = sample.longitude;
    }
}

// The check as it was: each taxiing aircraft that moved against every static.
void lf_pairwiseCheck() {
    for (auto& l : g_liveAircraft) {
        if (!l.onGround || (l.motionPhase != kPhaseGround && l.motionPhase != kPhaseArriving) ||
            l.simState != kPresent || l.takeOffMode || l.rollOut) {
            continue;
        }
        if (l.simPosition.latitude == l.lastStaticCheckPosition.lat &&
            l.simPosition.longitude == l.lastStaticCheckPosition.lon) {
            continue;
        }
        l.lastStaticCheckPosition = {l.simPosition.latitude, l.simPosition.longitude};
        for (auto& s : g_staticAircraft) {
            if (avoidCollisionWithStatic(l, s)) break;
        }
    }
}

void lf_forgetChecks() {
    for (auto& a : g_liveAircraft) a.lastStaticCheckPosition = LatLon{0.0, 0.0};
}

void BM_liveVersusStatic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    g_LOG.current = true;  // as in the program; nothing is removed, so nothing is logged
    lf_buildAirport(n);
    std::vector<double> checks, pairwise;
    for (auto _ : state) {
        lf_forgetChecks();
        const auto baseStart = std::chrono::steady_clock::now();
        lf_pairwiseCheck();
        const auto start = std::chrono::steady_clock::now();
        lf_forgetChecks();
        const auto restart = std::chrono::steady_clock::now();
        gf_liveVersusStaticCheck();
        const auto end = std::chrono::steady_clock::now();
        pairwise.push_back(std::chrono::duration<double, std::micro>(start - baseStart).count());
        checks.push_back(std::chrono::duration<double, std::micro>(end - restart).count());
    }
    const bool removed = std::any_of(g_staticAircraft.begin(), g_staticAircraft.end(),
                                     [](const AircraftObject& s) { return s.simState != kPresent; });
    gf_resetTraffic();
    if (removed) {
        state.SkipWithError("a static was removed: the layout is not the worst case");
        return;
    }
    std::sort(checks.begin(), checks.end());
    std::sort(pairwise.begin(), pairwise.end());
    state.counters["check_us_median"] = checks[checks.size() / 2];
    state.counters["check_us_max"] = checks.back();
    state.counters["pairwise_us_median"] = pairwise[pairwise.size() / 2];
    state.counters["ratio_median"] = checks[checks.size() / 2] / pairwise[pairwise.size() / 2];
}
BENCHMARK(BM_liveVersusStatic)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

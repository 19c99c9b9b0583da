// The per-aircraft, per-tick geodesy of the motion code.
#include "common/geodesy.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using skt::LatLon;

// A spread of positions so that the trigonometry does not see one input only.
const std::array<LatLon, 8> kPositions{{{51.4700, -0.4543},
                                        {40.6413, -73.7781},
                                        {-33.9461, 151.1772},
                                        {35.5494, 139.7798},
                                        {1.3644, 103.9915},
                                        {64.1300, -21.9406},
                                        {-22.8100, -43.2506},
                                        {25.2532, 55.3657}}};

void BM_distanceNm(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const LatLon a = kPositions[i % kPositions.size()];
        const LatLon b = kPositions[(i + 3) % kPositions.size()];
        benchmark::DoNotOptimize(skt::gf_distanceNm(a, b));
        ++i;
    }
}
BENCHMARK(BM_distanceNm);

void BM_destinationPoint(benchmark::State& state) {
    std::size_t i = 0;
    double bearing = 0.0;
    for (auto _ : state) {
        const LatLon start = kPositions[i % kPositions.size()];
        benchmark::DoNotOptimize(skt::gf_destinationPoint(start, bearing, 42.0));  // 10 ms at 250 kt
        bearing += 0.1;
        if (bearing > skt::kTwoPi) bearing -= skt::kTwoPi;
        ++i;
    }
}
BENCHMARK(BM_destinationPoint);

void BM_taxiCurvePositionAt(benchmark::State& state) {
    skt::TaxiCurve curve;
    curve.originLat = 51.4700;
    curve.originLon = -0.4543;
    curve.endNorth = 80.0;
    curve.endEast = 120.0;
    curve.controlEast = 10.0;
    curve.controlNorth = 90.0;
    double progress = 0.0;
    LatLon position;
    double heading = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.positionAt(progress, position, heading));
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(heading);
        progress += 0.001;
        if (progress > 1.0) progress = 0.0;
    }
}
BENCHMARK(BM_taxiCurvePositionAt);

}  // namespace

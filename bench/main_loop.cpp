// The main loop's cycle on the real clock: mean period and jitter (standard
// deviation of the period, and the largest deviation) over one second of
// cycles, with a traffic tick of a given cost in microseconds of busy work.
#include "common/stop_door.h"
#include "shell/main_loop.h"
#include "shell/run_services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using skt::SteadyClock;

class TimedTick : public skt::RunServices {
public:
    TimedTick(int cycles, std::chrono::microseconds work) : cycles_(cycles), work_(work) {
        stamps.reserve(static_cast<std::size_t>(cycles) + 1);
    }
    bool simRunning() override { return true; }
    void trafficTick() override {
        const auto start = SteadyClock::now();
        stamps.push_back(start);
        if (static_cast<int>(stamps.size()) > cycles_) skt::g_stopRequested = true;
        while (SteadyClock::now() - start < work_) {
        }
    }
    std::vector<SteadyClock::time_point> stamps;

private:
    int cycles_;
    std::chrono::microseconds work_;
};

void BM_MainLoopPeriod(benchmark::State& state) {
    constexpr int kCycles = 100;
    const std::chrono::microseconds work(state.range(0));
    double sum = 0.0;
    double sumSquares = 0.0;
    double worst = 0.0;
    long periods = 0;
    for (auto _ : state) {
        const auto services = std::make_shared<TimedTick>(kCycles, work);
        skt::gf_setRunServices(services);
        skt::gf_resetRunForTesting();
        skt::mainLoop();
        skt::g_stopRequested = false;
        for (std::size_t i = 1; i < services->stamps.size(); ++i) {
            const double ms =
                std::chrono::duration<double, std::milli>(services->stamps[i] - services->stamps[i - 1]).count();
            sum += ms;
            sumSquares += ms * ms;
            worst = std::max(worst, std::abs(ms - 10.0));
            ++periods;
        }
    }
    skt::gf_setRunServices(nullptr);
    if (periods == 0) return;
    const double mean = sum / static_cast<double>(periods);
    state.counters["period_ms"] = mean;
    state.counters["jitter_ms"] = std::sqrt(std::max(0.0, sumSquares / static_cast<double>(periods) - mean * mean));
    state.counters["worst_ms"] = worst;
}
// Up to ticks of nearly the whole period.
BENCHMARK(BM_MainLoopPeriod)->Arg(0)->Arg(2000)->Arg(8000)->Arg(9500)->Arg(9900)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Throughput of the traffic-line parser on the reader thread: one datagram
// split into fields and turned into a queued record.
#include "common/clock.h"
#include "settings/settings.h"
#include "traffic/incoming_traffic.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

using namespace skt;

const std::string kAirborneLine =
    "rt,4000123,51.50000,-0.10000,5000,640,1000,270.5,250,BAW123,A320,G-EUYA,EGLL,LFPG,1764569340.50,X,,"
    "adsb_icao,,,260,,,5.0,,271.0,,,A3";

void lf_prepare(const std::string& line) {
    // The line's data time counts only near the PC clock.
    gf_setPcClockForTesting([] { return std::int64_t{1764569340}; });
    gf_setTrafficLinks({});
    g_injectionRadiusNm = 40.0;
    g_trafficReader.setUserPosition({51.45, -0.05});
    std::memcpy(g_trafficReader.buffer.data(), line.data(), line.size());
    g_trafficReader.buffer[line.size()] = '\0';
    g_trafficReader.datagram = std::string_view(g_trafficReader.buffer.data(), line.size());
}

void lf_clearQueue() {
    std::lock_guard lock(g_incomingMutex);
    g_incomingTraffic.clear();
}

void BM_ProcessLineQueued(benchmark::State& state) {
    lf_prepare(kAirborneLine);
    gf_setAcceptTraffic(true);
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_trafficReader.processDatagram());
        if (++n % 10000 == 0) {
            state.PauseTiming();
            lf_clearQueue();
            state.ResumeTiming();
        }
    }
    lf_clearQueue();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProcessLineQueued);

void BM_ProcessLineOutsideRadius(benchmark::State& state) {
    std::string line = kAirborneLine;
    line.replace(line.find("51.50000"), 8, "55.50000");
    lf_prepare(line);
    for (auto _ : state) benchmark::DoNotOptimize(g_trafficReader.processDatagram());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProcessLineOutsideRadius);

void BM_ProcessLineInvalidField(benchmark::State& state) {
    std::string line = kAirborneLine;
    line.replace(line.find(",250,"), 5, ",-25,");  // a negative ground speed: an exception per line
    lf_prepare(line);
    gf_setAcceptTraffic(true);
    for (auto _ : state) benchmark::DoNotOptimize(g_trafficReader.processDatagram());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProcessLineInvalidField);

}  // namespace

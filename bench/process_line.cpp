// Throughput of the traffic-line parser on the reader thread: one datagram
// split into fields and turned into a queued record, beside the bare split
// and number reading of the same line, which no parser can beat.
//
// The queued benchmarks let the traffic tick take the records off the queue
// as it does (under the lock, moved out of the front, two at a time), so that
// the queue stays as short as the tick keeps it in the running program and no
// pile of records that the tick would have taken long ago is in the figure.
// The pile benchmark queues N lines before the tick takes them all: its time
// per line must stay the same as N doubles.
#include "common/clock.h"
#include "settings/settings.h"
#include "traffic/incoming_traffic.h"
#include "traffic/traffic_links.h"
#include "traffic/udp_readers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// The traffic tick's take: under the lock, at most two records, each moved
// out of the front of the queue.
std::size_t lf_takeAsTheTick() {
    std::size_t taken = 0;
    std::lock_guard lock(g_incomingMutex);
    for (int i = 0; i < 2 && !g_incomingTraffic.empty(); ++i) {
        TrafficRecord record = std::move(g_incomingTraffic.front());
        g_incomingTraffic.pop_front();
        benchmark::DoNotOptimize(record);
        ++taken;
    }
    return taken;
}

// The queue emptied by the tick's takes; how many records it held.
std::size_t lf_drainAsTheTick() {
    std::size_t taken = 0;
    while (const std::size_t two = lf_takeAsTheTick()) taken += two;
    return taken;
}

// Lines parsed between two drains of the queue.
constexpr int kDrainEvery = 256;

void lf_addMin(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The floor: the same datagram split at its commas into views, as the reader
// splits it, and every number the parser reads taken by std::from_chars.
double lf_splitAndReadNumbers(std::string_view datagram, std::vector<std::string_view>& fields) {
    static constexpr std::size_t kNumbers[] = {14, 2, 3, 25, 1, 8, 4, 7, 5, 23, 20};
    fields.clear();
    std::size_t start = 0;
    while (start < datagram.size()) {
        const auto comma = datagram.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(datagram.substr(start));
            break;
        }
        fields.push_back(datagram.substr(start, comma - start));
        start = comma + 1;
    }
    double sum = 0.0;
    for (const std::size_t i : kNumbers) {
        double value = 0.0;
        std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), value);
        sum += value;
    }
    return sum;
}

void BM_SplitAndFromChars(benchmark::State& state) {
    const std::string_view datagram(kAirborneLine);
    std::vector<std::string_view> fields;
    fields.reserve(64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lf_splitAndReadNumbers(datagram, fields));
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SplitAndFromChars)->Apply(lf_addMin);

// One line to a queued record. Every 256 lines, with the clock stopped, the
// tick takes them all, two at a time: the queue stays as short as the tick
// keeps it, and the tick's own work is not in the figure.
void BM_ProcessLineQueued(benchmark::State& state) {
    lf_prepare(kAirborneLine);
    lf_clearQueue();
    gf_setAcceptTraffic(true);
    std::size_t n = 0;
    std::size_t taken = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_trafficReader.processDatagram());
        if (++n % kDrainEvery == 0) {
            state.PauseTiming();
            taken += lf_drainAsTheTick();
            state.ResumeTiming();
        }
    }
    taken += lf_drainAsTheTick();
    if (taken != n) state.SkipWithError("a line was not queued");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProcessLineQueued)->Apply(lf_addMin);

// The parser against its floor on a shared machine: blocks of 256 lines of
// each, one after the other, timed by hand, so that a change of load falls on
// both alike; the tick drains the queue between the blocks, untimed. Reports
// the time per line of each (the minimum and the median over the blocks) and
// their ratios.
void BM_ProcessLineOverSplit(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    lf_prepare(kAirborneLine);
    lf_clearQueue();
    gf_setAcceptTraffic(true);
    const std::string_view datagram(kAirborneLine);
    std::vector<std::string_view> fields;
    fields.reserve(64);
    std::vector<double> lineNs;
    std::vector<double> splitNs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kDrainEvery; ++i) {
            benchmark::DoNotOptimize(lf_splitAndReadNumbers(datagram, fields));
            benchmark::DoNotOptimize(fields.data());
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kDrainEvery; ++i) benchmark::DoNotOptimize(g_trafficReader.processDatagram());
        const auto t2 = Clock::now();
        if (lf_drainAsTheTick() != static_cast<std::size_t>(kDrainEvery)) state.SkipWithError("a line was not queued");
        splitNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kDrainEvery);
        lineNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kDrainEvery);
    }
    lf_clearQueue();
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double lineMin = *std::min_element(lineNs.begin(), lineNs.end());
    const double splitMin = *std::min_element(splitNs.begin(), splitNs.end());
    state.counters["line_ns_min"] = lineMin;
    state.counters["split_ns_min"] = splitMin;
    state.counters["ratio_of_min"] = lineMin / splitMin;
    state.counters["ratio_of_median"] = median(lineNs) / median(splitNs);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDrainEvery * 2);
}
BENCHMARK(BM_ProcessLineOverSplit);

// The queue alone: one parsed record queued and taken by the tick.
void BM_QueueAndTakeRecord(benchmark::State& state) {
    lf_prepare(kAirborneLine);
    lf_clearQueue();
    gf_setAcceptTraffic(true);
    benchmark::DoNotOptimize(g_trafficReader.processDatagram());
    TrafficRecord record;
    {
        std::lock_guard lock(g_incomingMutex);
        record = g_incomingTraffic.front();
    }
    lf_clearQueue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gf_queueIncomingRecord(record));
        benchmark::DoNotOptimize(lf_takeAsTheTick());
    }
    lf_clearQueue();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_QueueAndTakeRecord)->Apply(lf_addMin);

// N lines queued while the tick takes none, then all taken: the time per
// line must not grow with N (up to the queue's limit of 20,000).
void BM_ProcessLinePile(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    lf_prepare(kAirborneLine);
    lf_clearQueue();
    gf_setAcceptTraffic(true);
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines; ++i) benchmark::DoNotOptimize(g_trafficReader.processDatagram());
        if (lf_drainAsTheTick() != lines) state.SkipWithError("a line was not queued");
    }
    lf_clearQueue();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProcessLinePile)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Apply(lf_addMin);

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

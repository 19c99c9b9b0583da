// The add-on airports scan over a Community folder of 5,000 BGL files from
// the test writer (10 % with an airport of 300 stands, half of them linked
// sim add-ons, half generated), against reading the bytes the scan needs:
// the header and section table of every file and the airport files whole,
// on the same number of threads, after a walk of the folders as the scan
// walks them. The scan's iterations time that baseline too and print the
// ratio. Warm cache: the tree is written once and read before the first
// iteration; both trees are removed at the end.
#include "aircraftdb/aircraft_database.h"
#include "airportdata/airport_links.h"
#include "airportdata/airports_scan.h"
#include "airportdata/bgl_files.h"
#include "airportdata/scan_log.h"
#include "common/scan_slots.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "support/bgl_writer.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace skt::test;

// SKT_BENCH_BGL_FILES sets another count, to see the growth when the work doubles.
const int kFiles = [] {
    const char* count = std::getenv("SKT_BENCH_BGL_FILES");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 5000;
}();
constexpr int kFilesPerPackage = 50;
constexpr int kStands = 300;

struct Tree {
    fs::path program;
    fs::path community;
    std::vector<fs::path> files;
    std::vector<bool> airport;
};

std::string icaoOf(int n) {
    std::string code = "K";
    for (int i = 0; i < 3; ++i) {
        code += static_cast<char>('A' + n % 26);
        n /= 26;
    }
    return code;
}

// output: the airports carry valid codes and give pointer and park-airport
// files; otherwise the same bytes with codes that are not valid, so the scan
// reads and walks everything and writes nothing.
Tree buildTree(bool output) {
        Tree t;
        t.program = fs::temp_directory_path() / fmt::format("skt-bench-airscan-{}-{}", getpid(), output ? "out" : "read");
        fs::remove_all(t.program);
        t.community = t.program / "sim" / "Community";
        fs::create_directories(t.program / "airports" / "my_thirdparty");
        fs::create_directories(t.program / "airports" / "my_simaddon");
        // Scenery without airports: an object section of 8 KB.
        BglSection objects;
        objects.type = 0x25;
        objects.subsections = {{std::string(8192, '\x11'), 1, 0, -1}};
        const auto plain = bglFile({objects});
        for (int i = 0; i < kFiles; ++i) {
            const bool withAirport = i % 10 == 0;
            const int package = i / kFilesPerPackage;
            const bool sim = package % 2 == 0;
            const auto folder = t.community / fmt::format("{}-pkg{}", sim ? "asobo-airport" : "maker", package) / "scenery";
            fs::create_directories(folder);
            std::string bytes = plain;
            if (withAirport) {
                std::vector<BglParking> entries;
                for (int s = 0; s < kStands; ++s) {
                    entries.push_back({10, 1 + static_cast<unsigned>(s % 8), static_cast<unsigned>(s + 1), 20.0F,
                                       90.0F, 40.0 + i * 0.001 + s * 1e-5, -80.0 + s * 1e-5});
                }
                bytes = bglFileOf({bglAirport(icaoOf(i / 10), 30000, {bglParkingRecord(entries)},
                                              output ? 0U : ((22U * 38 + 5) * 38 + 25) * 32)});
                if (sim) skt::g_simaddon20Airports.insert(icaoOf(i / 10));
            }
            const auto path = folder / fmt::format("file{}.bgl", i);
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            t.files.push_back(path);
            t.airport.push_back(withAirport);
        }
        return t;
}

// The two trees (about 46 MB each) are removed when the program ends.
struct Trees {
    Tree withOutput = buildTree(true);
    Tree readOnly = buildTree(false);
    ~Trees() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(withOutput.program, ec);
        fs::remove_all(readOnly.program, ec);
    }
};

const Tree& tree(bool output) {
    static const Trees trees;
    return output ? trees.withOutput : trees.readOnly;
}

void setUp(const Tree& t) {
    fs::current_path(t.program);
    skt::gf_setMaxScanTasks(std::thread::hardware_concurrency());
    skt::g_airportLinks.downloadFile = [](const std::string&, const fs::path&) { return false; };
    skt::g_airportLinks.downloadBaseUrl = [](bool) { return std::string("none://"); };
    skt::g_publishers = {{"Maker", "no-such-maker"}};
}

// CPU time of the whole process (every thread), in ms: on a loaded machine
// the wall time of many short handovers between threads is mostly waiting.
double lf_processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// What the scan must read, read on as many threads as the scan runs tasks.
std::uint64_t lf_readBytes(const Tree& t, std::size_t threads) {
        std::atomic<std::size_t> next{0};
        std::atomic<std::uint64_t> bytes{0};
        std::vector<std::thread> workers;
        for (std::size_t w = 0; w < threads; ++w) {
            workers.emplace_back([&] {
                std::vector<char> buffer(1 << 16);
                for (auto i = next++; i < t.files.size(); i = next++) {
                    auto file = skt::platform::openFile(t.files[i], "rb");
                    if (!file) continue;
                    std::size_t n = std::fread(buffer.data(), 1, t.airport[i] ? buffer.size() : 4096, file.get());
                    bytes += n;
                    if (t.airport[i]) {
                        // The task opens it again and reads it whole.
                        file = skt::platform::openFile(t.files[i], "rb");
                        while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) bytes += n;
                    }
                }
            });
        }
        for (auto& w : workers) w.join();
        return bytes.load();
}

void BM_readScanBytes(benchmark::State& state) {
    const auto& t = tree(true);
    setUp(t);
    const auto threads = static_cast<std::size_t>(skt::g_maxScanTasks.load());
    for (auto _ : state) benchmark::DoNotOptimize(lf_readBytes(t, threads));
    state.counters["threads"] = static_cast<double>(threads);
}

// The walk as the scan makes it, on one thread: links followed, every
// entry's path as text, its kind, the skipped words and the extension.
std::size_t lf_walkAsTheScan(const Tree& t) {
    std::size_t candidates = 0;
    fs::recursive_directory_iterator it(
        t.community, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied);
    std::error_code ec;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto& entry = *it;
        const auto text = skt::gf_pathToUtf8(entry.path());
        std::error_code statusError;
        const bool folder = entry.is_directory(statusError);
        if (skt::lf_isSkippedScanPath(text)) {
            if (folder) it.disable_recursion_pending();
            continue;
        }
        if (folder || !entry.is_regular_file()) continue;
        if (skt::lf_isBglExtension(skt::gf_pathToUtf8(entry.path().extension()))) ++candidates;
    }
    return candidates;
}
BENCHMARK(BM_readScanBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The directory walk alone (single thread, as the scan's walk): what the
// scan does beyond reading the bytes.
void BM_walkTree(benchmark::State& state) {
    const auto& t = tree(true);
    setUp(t);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lf_walkAsTheScan(t));
    }
}
BENCHMARK(BM_walkTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_airportsScan(benchmark::State& state) {
    const auto& t = tree(state.range(0) != 0);
    setUp(t);
    const std::vector<std::string> roots = {t.community.string()};
    const auto threads = static_cast<std::size_t>(skt::g_maxScanTasks.load());
    std::vector<double> ratios, cpuRatios;
    double baseMs = 0.0, scanMs = 0.0;
    for (auto _ : state) {
        // The baseline in the same iteration: the walk, then the bytes.
        const double baseCpu = lf_processCpuMs();
        const auto baseStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lf_walkAsTheScan(t));
        benchmark::DoNotOptimize(lf_readBytes(t, threads));
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = lf_processCpuMs();
        skt::lf_runAirportScan(roots);
        const auto end = std::chrono::steady_clock::now();
        const double endCpu = lf_processCpuMs();
        const double base = std::chrono::duration<double, std::milli>(start - baseStart).count();
        const double scan = std::chrono::duration<double, std::milli>(end - start).count();
        baseMs += base;
        scanMs += scan;
        ratios.push_back(scan / base);
        cpuRatios.push_back((endCpu - startCpu) / (startCpu - baseCpu));
    }
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_ratio_median"] = cpuRatios[cpuRatios.size() / 2];
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["scan_ms"] = scanMs / n;
    state.counters["walk_plus_bytes_ms"] = baseMs / n;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    std::printf("airports scan %s: %.1f ms, walk plus bytes %.1f ms, ratio %.2f, process CPU ratio %.2f (medians of %zu)\n",
                state.range(0) != 0 ? "writing" : "nothing written", scanMs / n, baseMs / n,
                ratios[ratios.size() / 2], cpuRatios[cpuRatios.size() / 2], ratios.size());
    state.counters["airports"] = skt::g_scanAirportsFound.load();
    state.counters["files"] = skt::g_scanFilesRead.load();
}
// 1: 500 airports linked or generated (250 pointer files, 250 park-airport
// files of 300 stands written); 0: the same reading, nothing to write.
BENCHMARK(BM_airportsScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

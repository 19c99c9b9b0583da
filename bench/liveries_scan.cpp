// The liveries scan against the cost of its bytes: a generated package of
// about 3,000 aircraft.cfg files with some 24,000 liveries, walked and parsed
// with the scan's thread count, next to finding and reading the same files
// with the same threads; and the read of the cache file that holds the same
// liveries, next to reading its bytes. The whole start-up scan (walk,
// database corrections, sort, reports, cache, index and the other tables)
// from the files and from the cache is measured against the same two
// baselines. The files sit in the page cache after the first round. The main
// prints each ratio, for the walk and parse also of the process CPU time.
#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/data_fetchers.h"
#include "common/display.h"
#include "common/scan_pool.h"
#include "common/scan_slots.h"
#include "common/utf.h"
#include "liveries/folder_walk.h"
#include "liveries/liveries_cache.h"
#include "liveries/livery_processing.h"
#include "liveries/scan_driver.h"
#include "liveries/scan_report_lists.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// SKT_BENCH_CFG_FILES sets another count, to see the growth when the work doubles.
const int kFiles = [] {
    const char* count = std::getenv("SKT_BENCH_CFG_FILES");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 3000;
}();
constexpr int kSectionsPerFile = 8;
const std::vector<std::string> kModels{"B738", "A320", "A321", "E190", "CRJ7", "B77W", "B744", "A20N"};
const std::vector<std::string> kAirlines{"KLM", "DLH", "BAW", "AFR", "UAL", "DAL", "AAL", "SWA", "RYR", "EZY"};

struct Tree {
    fs::path base;      // the working folder (output/ for the cache)
    fs::path package;   // the walked folder
    std::uintmax_t bytes = 0;
    std::uintmax_t cacheBytes = 0;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// An AIG-like file: a version block, the sections with the keys packages
// write, the [GENERAL] block with the type.
std::string cfgText(int file, std::mt19937& random) {
    const std::string& model = kModels[file % kModels.size()];
    std::string text = "[VERSION]\r\nmajor = 1\r\nminor = 0\r\n\r\n";
    for (int s = 0; s < kSectionsPerFile; ++s) {
        const std::string& airline = kAirlines[random() % kAirlines.size()];
        const std::string title = fmt::format("AIG {} {} {} livery {}-{}", model, airline, "Scan bench", file, s);
        text += fmt::format("[FLTSIM.{}]\r\n", s);
        text += fmt::format("title = \"{}\" ; Variation name\r\n", title);
        text += fmt::format("model = \"\"\r\ntexture = \"{}-{}\"\r\n", airline, s);
        text += fmt::format("icao_airline = \"{}\" ; operator\r\n", airline);
        text += fmt::format("atc_id = \"PH-{:03}{}\" ; tail number\r\n", file % 1000, static_cast<char>('A' + s));
        text += "atc_id_enable = 1\r\natc_id_color = \"0xffffffff\"\r\natc_id_font = \"\"\r\n";
        text += fmt::format("atc_airline = \"{}\"\r\natc_flight_number = \"{}\"\r\n", airline, 100 + s);
        text += s % 4 == 0 ? "atc_parking_types = \"CARGO\"\r\n" : "atc_parking_types = \"GATE,RAMP\"\r\n";
        text += fmt::format("ui_manufacturer = \"Boeing\"\r\nui_type = \"{}\"\r\nui_variation = \"{}\"\r\n", model, title);
        text += "ui_typerole = \"Commercial Airliner\"\r\nui_createdby = \"Bench\"\r\n";
        text += "description = \"A livery written for the scan benchmark, about as long as real ones are.\"\r\n\r\n";
    }
    text += fmt::format("[GENERAL]\r\natc_type = \"BOEING\"\r\natc_model = \"{}\"\r\n", model);
    text += fmt::format("icao_type_designator = \"{}\"\r\nicao_manufacturer = \"BOEING\"\r\n", model);
    text += "category = \"airplane\"\r\npilot = \"Pilot_Male_Uniform\"\r\n";
    return text;
}

Tree& tree() {
    static Tree built = [] {
        Tree t;
        t.base = fs::temp_directory_path() / fmt::format("skt-liveries-bench-{}", ::getpid());
        t.package = t.base / "aig-aitraffic-oci-beta";
        std::mt19937 random(20261226);
        for (int file = 0; file < kFiles; ++file) {
            std::string text = cfgText(file, random);
            if (file % 10 == 0) {
                text = utf16le(text);
            } else if (file % 10 == 1) {
                text = "\xEF\xBB\xBF" + text;
            }
            t.bytes += text.size();
            const fs::path folder = t.package / "SimObjects" / "Airplanes" /
                                    fmt::format("AIG_{}_{}", kModels[file % kModels.size()], file);
            writeFile(folder / "aircraft.cfg", text);
            fs::create_directories(folder / "texture.KLM-0");
        }
        fs::create_directories(t.base / "output");
        fs::current_path(t.base);
        for (const auto& model : kModels) skt::g_dbaseAircraftModels.insert(model);
        for (const auto& model : {"B738", "A320", "A321", "E190", "CRJ7", "A20N"}) skt::g_dbaseLargeModels.insert(model);
        for (const auto& model : {"B77W", "B744"}) skt::g_dbaseHeavyModels.insert(model);
        for (const auto& airline : kAirlines) skt::g_icaoAirlines.insert(airline);
        skt::gf_setMaxScanTasks(std::thread::hardware_concurrency());
        // No update server: the AIG list is not fetched.
        skt::gf_setDataFetchersForTesting({[](const fs::path&) { return false; }, [](const fs::path&) { return false; }});
        // One walk fills the cache file.
        skt::lf_walkLiveryFolder(1, t.package);
        skt::lf_writeLiveriesScanned();
        t.cacheBytes = fs::file_size(skt::g_liveriesScannedPath);
        skt::g_liveries.clear();
        skt::lf_clearScanCollections();
        return t;
    }();
    return built;
}

std::string readWhole(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
        std::fclose(file);
    }
    return bytes;
}

// CPU time of the whole process (every scan thread), in ms: the wall ratio
// hides parsing work on a quiet machine, which has cores to spare.
double lf_processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double g_parseCpuMs = 0.0;  // per iteration, of the last run
double g_readCpuMs = 0.0;

void BM_walkAndParse(benchmark::State& state) {
    const Tree& t = tree();
    std::size_t liveries = 0;
    const double cpuStart = lf_processCpuMs();
    for (auto _ : state) {
        skt::g_liveries.clear();
        skt::lf_clearScanCollections();
        skt::lf_walkLiveryFolder(1, t.package);
        liveries = skt::g_liveries.size();
    }
    g_parseCpuMs = (lf_processCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = g_parseCpuMs;
    state.counters["liveries"] = static_cast<double>(liveries);
    state.counters["threads"] = skt::g_maxScanTasks.load();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

// The same files found by a walk of the same tree and read whole on a pool
// of the same size, collected in the same order.
void BM_findAndReadBytes(benchmark::State& state) {
    const Tree& t = tree();
    std::size_t total = 0;
    const double cpuStart = lf_processCpuMs();
    for (auto _ : state) {
        skt::ScanPool pool(skt::g_maxScanTasks.load());
        std::deque<std::future<std::size_t>> pending;
        total = 0;
        for (const auto& entry : fs::recursive_directory_iterator(t.package)) {
            if (!entry.is_regular_file() || entry.path().filename() != "aircraft.cfg") continue;
            pending.push_back(pool.submit([path = entry.path()] { return readWhole(path).size(); }));
            if (pending.size() > static_cast<std::size_t>(skt::g_maxScanTasks.load())) {
                total += pending.front().get();
                pending.pop_front();
            }
        }
        for (auto& future : pending) total += future.get();
    }
    g_readCpuMs = (lf_processCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = g_readCpuMs;
    if (total != t.bytes) state.SkipWithError("the byte counts differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

void BM_readCache(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state) {
        skt::lf_readLiveriesScanned();
        benchmark::DoNotOptimize(skt::g_liveries.data());
    }
    state.counters["liveries"] = static_cast<double>(skt::g_liveries.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.cacheBytes));
}

void BM_readCacheBytes(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state) benchmark::DoNotOptimize(readWhole(skt::g_liveriesScannedPath).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.cacheBytes));
}

// The start-up's full scan, as gf_scanLiveries runs it, from the files and
// from the cache; the tables of the previous round are emptied untimed.
void BM_startUpScanFromFiles(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        skt::gf_emptyLiveryTables();
        skt::lf_clearScanCollections();
        state.ResumeTiming();
        skt::lf_scanOrReadLiveries(true, {skt::gf_pathToUtf8(t.package)});
    }
    state.counters["liveries"] = static_cast<double>(skt::g_liveryCount.load());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

void BM_startUpScanFromCache(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        skt::gf_emptyLiveryTables();
        state.ResumeTiming();
        skt::lf_scanOrReadLiveries(false, {});
    }
    state.counters["liveries"] = static_cast<double>(skt::g_liveryCount.load());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.cacheBytes));
}

BENCHMARK(BM_walkAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_findAndReadBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_readCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_readCacheBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_startUpScanFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_startUpScanFromCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints the runs and remembers each one's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Tree& t = tree();
    std::printf("tree: %d files, %ju bytes; cache %ju bytes; %d threads\n", kFiles, t.bytes, t.cacheBytes,
                skt::g_maxScanTasks.load());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&reporter](const char* a, const char* b) {
        const auto x = reporter.times.find(a), y = reporter.times.find(b);
        return x == reporter.times.end() || y == reporter.times.end() ? 0.0 : x->second / y->second;
    };
    std::printf("walk and parse / find and read bytes: %.2f\n",
                ratio("BM_walkAndParse/min_time:2.000/real_time", "BM_findAndReadBytes/min_time:2.000/real_time"));
    if (g_readCpuMs > 0.0) {
        std::printf("walk and parse / find and read bytes, process CPU: %.2f (%.1f ms / %.1f ms)\n",
                    g_parseCpuMs / g_readCpuMs, g_parseCpuMs, g_readCpuMs);
    }
    std::printf("cache read / cache bytes: %.2f\n",
                ratio("BM_readCache/min_time:1.000/real_time", "BM_readCacheBytes/min_time:1.000/real_time"));
    std::printf("start-up scan from files / find and read bytes: %.2f\n",
                ratio("BM_startUpScanFromFiles/min_time:2.000/real_time",
                      "BM_findAndReadBytes/min_time:2.000/real_time"));
    std::printf("start-up scan from cache / cache bytes: %.2f\n",
                ratio("BM_startUpScanFromCache/min_time:1.000/real_time", "BM_readCacheBytes/min_time:1.000/real_time"));
    benchmark::Shutdown();
    std::error_code error;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(t.base, error);
    return 0;
}

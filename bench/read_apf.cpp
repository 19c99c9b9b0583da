// Loading a large park airport: 1,000 stands with ten options each, and a
// learned file that adds an option to every stand, read by gf_readApf as the
// service thread does when static parking chooses the airport, against a
// baseline in the same iteration: pugixml parsing both files and reading
// every attribute (the timing covers both; the counters give each alone).
#include "airportdata/airport_file.h"
#include "airportdata/park_airport_reader.h"
#include "airportdata/park_airport_state.h"
#include "stands/park_position.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

std::string meta() {
    return "<meta><info name=\"author\" value=\"bench\"/><info name=\"version\" value=\"1\"/>"
           "<info name=\"date\" value=\"Dec 01, 2025\"/></meta>\n";
}

void writeFiles(const fs::path& program, int stands) {
    fs::create_directories(program / "airports" / "my_thirdparty");
    fs::create_directories(program / "airports" / "learned" / "thirdparty" / "Bench");
    std::string park = meta() +
                       "<parameters><parameter name=\"airport_name\" value=\"Bench\"/>"
                       "<parameter name=\"publisher\" value=\"Bench\"/><parameter name=\"altitude\" value=\"83\"/>"
                       "</parameters>\n<parkpositions>\n";
    std::string learned = meta() + "<parameters><parameter name=\"airport_name\" value=\"Bench\"/></parameters>\n"
                                   "<parkpositions>\n";
    for (int i = 0; i < stands; ++i) {
        // A grid of 40 columns, about 60 m apart, stands 20 to 35 m in radius.
        const double lat = 51.46 + (i / 40) * 0.00054, lon = -0.49 + (i % 40) * 0.00087;
        park += fmt::format("<parkpos id=\"S{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"90.0\" "
                            "radius=\"{:.1f}\" cargo=\"false\" ramp=\"false\">",
                            i, lat, lon, 20.0 + (i % 4) * 5.0);
        for (int k = 0; k < 10; ++k) {
            park += fmt::format("<opt reg=\"\" airl=\"A{}\" type=\"B738\" day=\"{}\" hh=\"{},{},{}\" cs=\"X{}:Y{}\"/>",
                                k, k % 7 + 1, k, k + 1, k + 2, i, k);
        }
        park += "</parkpos>\n";
        learned += fmt::format("<parkpos id=\"S{}\"><opt reg=\"\" airl=\"L1\" type=\"A320\" soft=\"true\" day=\"2\" "
                               "hh=\"20,21\" cs=\"L{}\"/></parkpos>\n",
                               i, i);
    }
    park += "</parkpositions>\n";
    learned += "</parkpositions>\n";
    std::ofstream(program / "airports" / "my_thirdparty" / "EGLL.xml", std::ios::binary) << park;
    std::ofstream(program / "airports" / "learned" / "thirdparty" / "Bench" / "EGLL.xml", std::ios::binary) << learned;
}

// What any reader of the two files must do: parse both with pugixml and read
// every attribute of every element as text and as a number.
std::size_t lf_rawParse(const fs::path& park, const fs::path& learned) {
    std::size_t seen = 0;
    for (const auto* path : {&park, &learned}) {
        pugi::xml_document document;
        if (!document.load_file(path->c_str())) return 0;
        const auto walk = [&seen](pugi::xml_node node, auto& self) -> void {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                seen += std::strlen(a.value()) + (a.as_double() != 0.0 ? 1 : 0);
            }
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) self(child, self);
        };
        walk(document, walk);
    }
    return seen;
}

// The load beside its baseline in every iteration: the ratio is of one run.
void BM_readApf(benchmark::State& state) {
    const auto saved = fs::current_path();
    const auto program = fs::temp_directory_path() / fmt::format("skt-bench-apf-{}", std::random_device{}());
    writeFiles(program, static_cast<int>(state.range(0)));
    fs::current_path(program);
    skt::g_parkAirportIcao.set("EGLL");
    const fs::path park = program / "airports" / "my_thirdparty" / "EGLL.xml";
    const fs::path learned = program / "airports" / "learned" / "thirdparty" / "Bench" / "EGLL.xml";
    std::vector<double> loads, raws;
    for (auto _ : state) {
        const auto rawStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lf_rawParse(park, learned));
        const auto start = std::chrono::steady_clock::now();
        skt::g_stands.clear();
        skt::ParkAirportRecord record;
        skt::QualityResult quality = 0;
        const auto error = skt::gf_readApf("airports\\my_thirdparty\\EGLL.xml", record, quality);
        const auto end = std::chrono::steady_clock::now();
        if (!error.empty() || skt::g_stands.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(skt::g_stands.data());
        raws.push_back(std::chrono::duration<double, std::milli>(start - rawStart).count());
        loads.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    fs::current_path(saved);
    fs::remove_all(program);
    if (loads.empty()) return;
    std::sort(loads.begin(), loads.end());
    std::sort(raws.begin(), raws.end());
    state.counters["load_ms_median"] = loads[loads.size() / 2];
    state.counters["raw_parse_ms_median"] = raws[raws.size() / 2];
    state.counters["ratio_median"] = loads[loads.size() / 2] / raws[raws.size() / 2];
    state.counters["ratio_min"] = loads.front() / raws.front();
}

// Neighbours alone, over the stands read above.
void BM_linkOverlappingStands(benchmark::State& state) {
    std::vector<skt::ParkPosition> stands;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        stands.emplace_back("S", std::vector<skt::StandOption>{},
                            skt::StandPlace{51.46 + (i / 40) * 0.00054, -0.49 + (i % 40) * 0.00087, 0.0},
                            20.0 + (i % 4) * 5.0, true, true, true);
        stands.back().number = i + 1;
    }
    for (auto _ : state) {
        for (auto& s : stands) s.neighbours.clear();
        skt::lf_linkOverlappingStands(stands);
        benchmark::DoNotOptimize(stands.data());
    }
}

}  // namespace

BENCHMARK(BM_readApf)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_linkOverlappingStands)->Arg(1000)->Unit(benchmark::kMicrosecond);

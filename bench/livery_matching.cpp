// One live aircraft matched against an index of 30,000 liveries: 127
// airlines, 25 models, 4,096 special liveries and some refused titles, as a
// large installation holds them. A hit at step 2 (airline and model) and the
// worst case, an aircraft that goes through every step to a category pick at
// step 6, whose list is mostly special liveries. The tick is 10 ms; the
// target for the worst case is below 100 us.
#include "common/utilities.h"
#include "liveries/aircraft_database.h"
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/regcode_files.h"
#include "liveries/regcode_titles.h"
#include "liveries/scan_driver.h"
#include "liveries/similar_models.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

constexpr int kAirlines = 127;
constexpr int kSpecial = 4096;

const std::vector<std::string> kLarge{"B738", "A320", "A321", "A319", "E190", "CRJ7", "A20N", "B38M", "E195", "A21N",
                                      "B737", "B739", "AT76", "DH8D", "E175", "CRJ9", "A318"};
const std::vector<std::string> kHeavy{"B77W", "B744", "B789", "A359", "A333", "B763"};
const std::vector<std::string> kLight{"C172", "PA28"};

void buildIndex() {
    using namespace skt;
    for (const auto& m : kLarge) g_dbaseLargeModels.insert(m);
    for (const auto& m : kHeavy) g_dbaseHeavyModels.insert(m);
    for (const auto* list : {&kLarge, &kHeavy, &kLight}) {
        for (const auto& m : *list) g_dbaseAircraftModels.insert(m);
    }
    g_similarTypeGroups = {{"A318", "A319", "A320", "A321"}, {"B737", "B738", "B739"}, {"A20N", "A21N"}};
    std::vector<LiveryData> liveries;
    int n = 0;
    for (int a = 0; a < kAirlines; ++a) {
        const std::string airline = fmt::format("A{:02}", a);
        for (std::size_t m = 0; m < kLarge.size() + kHeavy.size(); ++m) {
            if ((a + static_cast<int>(m)) % 3 == 0) continue;  // not every airline flies every model
            const std::string& model = m < kLarge.size() ? kLarge[m] : kHeavy[m - kLarge.size()];
            for (int t = 0; t < 15; ++t) {
                liveries.push_back({airline, model, fmt::format("{} {} livery {} #{}", airline, model, t, n++),
                                    t == 0 ? fmt::format("R-{:05}", n) : std::string{}, 1, t % 7 == 0});
            }
        }
    }
    // A thousand liveries of one light model, nine in ten of them special.
    std::vector<RegcodeDefinition> special;
    for (int t = 0; t < 1000; ++t) {
        liveries.push_back({"ZZZ", "C172", fmt::format("C172 private {}", t), {}, 1, false});
        if (t % 10 != 0) special.push_back({fmt::format("C172 private {}", t), {fmt::format("P-{:04}", t)}, true});
    }
    for (std::size_t i = 0; special.size() < kSpecial; i += 7) {
        special.push_back({liveries[i].title, {fmt::format("S-{:05}", i)}, true});
    }
    lf_sortAndRemoveDuplicates(liveries);
    g_liveries = std::move(liveries);
    lf_buildLiveryIndex();
    lf_buildAirlineModelTables();
    lf_writeInlineRegcodeClashes();
    lf_applyRegcodeDefinitions(std::move(special));
    lf_buildModelTables();
    lf_buildSimilarModels();
    for (int c = 0; c < 6; ++c) lf_reportCategory(c);
    // Some refused titles; the registration's database record with an operator.
    for (int r = 0; r < 15; ++r) g_failedLiveries.push_back(fmt::format("A05 B738 livery {} #x", r));
    g_dbaseRegcodes.emplace("PH-ABC", RegcodeEntry{"A07", "PA28", "A08", false});
    std::printf("index: %zu liveries, %zu special, %zu refused\n", g_liveries.size(), g_specialLiveries.size(),
                g_failedLiveries.size());
    g_liveries.clear();
}

skt::FlightData aircraft(const char* airline, const char* model, const char* registration, int category) {
    skt::FlightData a;
    a.airline = airline;
    a.model = model;
    a.registration = registration;
    a.callsign = "BNC123";
    a.category = category;
    a.id = 20001;
    return a;
}

void matchLoop(benchmark::State& state, skt::FlightData a, int expectedStep) {
    static const bool built = (buildIndex(), true);
    benchmark::DoNotOptimize(built);
    skt::g_LOG.current = false;
    skt::g_randomEnabled = true;
    skt::g_MATCHING_DEPTH.current = 4;
    const auto before = skt::g_matchesPerStep;
    for (auto _ : state) {
        a.liveryTitle = {};
        skt::gf_matchLiveAircraft(a);
        benchmark::DoNotOptimize(a.liveryTitle.data());
    }
    const auto after = skt::g_matchesPerStep;
    if (after[static_cast<std::size_t>(expectedStep - 1)] - before[static_cast<std::size_t>(expectedStep - 1)] !=
        static_cast<int>(state.iterations())) {
        state.SkipWithError("not matched at the expected step");
    }
}

void BM_hitAtStep2(benchmark::State& state) { matchLoop(state, aircraft("A10", "B738", "", skt::kCategoryLarge), 2); }

// Three registration keys missed, both airlines at step 2, both alternative
// loops, the generic twice, the model alone, then the category pick.
void BM_worstCaseToStep6(benchmark::State& state) {
    matchLoop(state, aircraft("A07", "PA28", "PHABC", skt::kCategoryLight), 6);
}

BENCHMARK(BM_hitAtStep2)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_worstCaseToStep6)->Unit(benchmark::kNanosecond);

}  // namespace

// The benchmarks' matching tables: see livery_tables.h.
#include "bench/support/livery_tables.h"

#include "aircraftdb/aircraft_database.h"
#include "common/utilities.h"
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/pickable_titles.h"
#include "liveries/regcode_files.h"
#include "liveries/regcode_titles.h"
#include "liveries/scan_driver.h"
#include "liveries/similar_models.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace skt::bench {
namespace {

constexpr std::size_t kSpecial = 4096;

const std::vector<std::string> kLight{"C172", "PA28"};

void lf_build() {
    // Half wing spans in nm: 36 m for the large models, 65 m for the heavy ones.
    for (const auto& m : largeModels()) {
        g_dbaseLargeModels.insert(m);
        g_wingspans[m] = 0.0097;
    }
    for (const auto& m : heavyModels()) {
        g_dbaseHeavyModels.insert(m);
        g_wingspans[m] = 0.0175;
    }
    g_maxHalfSpan = 0.0175;
    for (const auto* list : {&largeModels(), &heavyModels(), &kLight}) {
        for (const auto& m : *list) g_dbaseAircraftModels.insert(m);
    }
    g_similarTypeGroups = {{"A318", "A319", "A320", "A321"}, {"B737", "B738", "B739"}, {"A20N", "A21N"}};
    const auto& large = largeModels();
    const auto& heavy = heavyModels();
    std::vector<LiveryData> liveries;
    int n = 0;
    for (int a = 0; a < kAirlines; ++a) {
        const std::string airline = fmt::format("A{:02}", a);
        for (std::size_t m = 0; m < large.size() + heavy.size(); ++m) {
            if ((a + static_cast<int>(m)) % 3 == 0) continue;  // not every airline flies every model
            const std::string& model = m < large.size() ? large[m] : heavy[m - large.size()];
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
    lf_buildPickableTitles();
    lf_buildSimilarModels();
    for (int c = 0; c < 6; ++c) lf_reportCategory(c);
    // Some refused titles; the registration's database record with an operator.
    for (int r = 0; r < 15; ++r) g_failedLiveries.push_back(fmt::format("A05 B738 livery {} #x", r));
    g_dbaseRegcodes.emplace("PH-ABC", RegcodeEntry{"A07", "PA28", "A08", false});
    std::printf("index: %zu liveries, %zu special, %zu refused\n", g_liveries.size(), g_specialLiveries.size(),
                g_failedLiveries.size());
    g_liveries.clear();
}

}  // namespace

const std::vector<std::string>& largeModels() {
    static const std::vector<std::string> models{"B738", "A320", "A321", "A319", "E190", "CRJ7",
                                                 "A20N", "B38M", "E195", "A21N", "B737", "B739",
                                                 "AT76", "DH8D", "E175", "CRJ9", "A318"};
    return models;
}

const std::vector<std::string>& heavyModels() {
    static const std::vector<std::string> models{"B77W", "B744", "B789", "A359", "A333", "B763"};
    return models;
}

void buildLiveryTables() {
    // The build saves settings (categories without liveries are switched off)
    // and writes the regcode reports: into a folder of its own, never into
    // the folder the benchmark was started in.
    static const bool built = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / fmt::format("skt-bench-tables-{}", std::random_device{}());
        fs::create_directories(folder);
        const fs::path savedFolder = fs::current_path();
        const fs::path savedAppData = g_appDataFolder;
        fs::current_path(folder);
        gf_setAppDataFolder(folder);
        lf_build();
        gf_setAppDataFolder(savedAppData);
        fs::current_path(savedFolder);
        fs::remove_all(folder);
        return true;
    }();
    (void)built;
}

}  // namespace skt::bench

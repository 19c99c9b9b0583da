// The livery index and the tables derived from it, with the start-up reports
// of what is installed per category.
#include "liveries/livery_index.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "liveries/livery_data.h"
#include "platform/controls.h"
#include "settings/parameter.h"
#include "settings/settings.h"
#include "traffic/flight_records.h"

#include <algorithm>
#include <utility>

namespace skt {

TextMap<TextMap<std::vector<TitleEntry>>> g_liveryIndex;
TextMap<TextMap<TitleViews>> g_paxAirlineModelTitles;
TextMap<TextMap<TitleViews>> g_cargoAirlineModelTitles;
std::array<TextMap<TitleViews>, 2> g_modelTitles;
std::vector<std::string> g_lightModels;
std::vector<std::string> g_buzjetModels;
std::vector<std::string> g_rotorcraftModels;

namespace {

// Title -> the same title in the index. Keys and values view the index, so
// a title is found in one hash lookup instead of a walk of every entry.
std::unordered_map<std::string_view, std::string_view> g_titleLookup;

// Sorting has to come first, because std::unique removes only equal neighbours.
void lf_sortUnique(std::vector<std::string>& models) {
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
}

// The setting a category without liveries switches off; none for 1, 2, 3.
CheckBoxParameter* lf_categorySetting(int category) {
    switch (category) {
        case kCategoryRotorcraft: return &g_HELICOPTERS;
        case kCategoryHighPerf: return &g_HIGH_PERF_AIRCRAFT;
        case kCategoryLight: return &g_LIGHT_AIRCRAFT;
        default: return nullptr;
    }
}

void lf_logSwitchedOff(int category, std::string_view key) {
    if (category == kCategoryRotorcraft) {
        gf_log("{} temporary switched off because you do not have Helicopters installed", key);
    } else if (category == kCategoryHighPerf) {
        gf_log("{} temporary switched off because you do not have High Perf aircraft installed", key);
    } else {
        gf_log("{} temporary switched off because you do not have light aircraft installed", key);
    }
}

// For the other categories the null result makes lf_logModelList log the models without storing
// them.
std::vector<std::string>* lf_categoryList(int category) {
    switch (category) {
        case kCategoryLight: return &g_lightModels;
        case kCategoryBuzjets: return &g_buzjetModels;
        case kCategoryRotorcraft: return &g_rotorcraftModels;
        default: return nullptr;
    }
}

}  // namespace

// Walks the list once and collects runs: titles holds the current model's entries, models the
// current airline's finished models. A change of model or airline stores what was collected, so
// entries of one airline and model must be neighbours in g_liveries. Airlines already in the index
// are passed over, so a rebuild needs lf_clearLiveryIndexTables first.
void lf_buildLiveryIndex() {
    std::string airline;
    std::string model;
    std::vector<TitleEntry> titles;
    titles.reserve(128);
    TextMap<std::vector<TitleEntry>> models;
    const auto flushTitles = [&] {
        // Without this, a skipped run or a change of airline would store a model with no titles.
        if (titles.empty()) return;
        titles.shrink_to_fit();
        models.try_emplace(model, std::move(titles));
        // try_emplace leaves its argument untouched when the key exists, so the reset is what
        // guarantees an empty list for the next run.
        titles = {};
        titles.reserve(128);
    };
    // The airline's last model is still in titles at this point, so it is stored before the models
    // move into the index.
    const auto flushModels = [&] {
        flushTitles();
        if (models.empty()) return;
        g_liveryIndex.try_emplace(airline, std::move(models));
        models = {};
    };
    for (const LiveryData& livery : g_liveries) {
        // Both flushes use the old model and airline as keys, so the new names are assigned only
        // after them. When just the airline changes, flushModels stores the titles under the
        // unchanged model.
        if (livery.model != model) {
            flushTitles();
            model = livery.model;
        }
        if (livery.airline != airline) {
            flushModels();
            airline = livery.airline;
        }
        // A run that comes back after another one is not added (insertion
        // never replaces): its titles are left out of the index entirely.
        const auto known = g_liveryIndex.find(airline);
        // The model is looked up only while titles is empty, that is, at the start of a run or
        // throughout a skipped one. With the models B738, A320, B738 of one airline, the third run
        // finds B738 already stored and is left out.
        if (known != g_liveryIndex.end() || (titles.empty() && models.count(model) != 0)) continue;
        titles.push_back({livery.title, livery.cargo});  // the in-line codes still read the list
        titles.back().title.shrink_to_fit();
    }
    // No change of airline follows the last run, so it is stored here.
    flushModels();
    // The index is complete: the views taken now stay valid as long as it lives.
    g_titleLookup.clear();
    // The views could not be taken while the lists grew: a short title lies inside its string
    // object, which moves when the vector reallocates. A title that occurs twice keeps the first
    // entry met.
    for (const auto& [airlineKey, modelMap] : g_liveryIndex) {
        for (const auto& [modelKey, entries] : modelMap) {
            for (const TitleEntry& entry : entries) g_titleLookup.try_emplace(entry.title, entry.title);
        }
    }
}

// Splits each list of the index by the cargo flag, so lf_buildLiveryIndex must have run. A model
// with three pax titles and one cargo title appears in both tables, one with pax titles alone only
// in the pax table.
void lf_buildAirlineModelTables() {
    for (const auto& [airline, modelMap] : g_liveryIndex) {
        TextMap<TitleViews> pax;
        TextMap<TitleViews> cargo;
        for (const auto& [model, entries] : modelMap) {
            TitleViews paxTitles;
            TitleViews cargoTitles;
            for (const TitleEntry& entry : entries) (entry.cargo ? cargoTitles : paxTitles).push_back(entry.title);
            // Empty lists are not stored: lf_pickRandomTitle indexes into the list it gets without
            // testing its size.
            if (!cargoTitles.empty()) {
                cargoTitles.shrink_to_fit();
                cargo.try_emplace(model, std::move(cargoTitles));
            }
            if (!paxTitles.empty()) {
                paxTitles.shrink_to_fit();
                pax.try_emplace(model, std::move(paxTitles));
            }
        }
        if (!cargo.empty()) g_cargoAirlineModelTitles.try_emplace(airline, std::move(cargo));
        if (!pax.empty()) g_paxAirlineModelTitles.try_emplace(airline, std::move(pax));
    }
}

// Gathers the titles of a model across all airlines: the index is flattened into records, these
// are sorted by model, and each run of equal models becomes one list per table. The records and
// the stored lists hold views, so the index must already be complete.
void lf_buildModelTables() {
    struct Record {
        std::string_view model;
        std::string_view title;
        bool cargo;
    };
    std::vector<Record> records;
    for (const auto& [airline, modelMap] : g_liveryIndex) {
        for (const auto& [model, entries] : modelMap) {
            for (const TitleEntry& entry : entries) records.push_back({model, entry.title, entry.cargo});
        }
    }
    // Only the model is compared, so the order of titles within a model is not defined; nothing
    // may rely on it.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.model < b.model; });
    TitleViews pax;
    TitleViews cargo;
    pax.reserve(15000);
    cargo.reserve(15000);
    std::string_view current;
    const auto flush = [&] {
        if (!cargo.empty()) {
            // Copied rather than moved: the stored list gets its own small buffer, while the large
            // working one keeps its capacity for the next model.
            TitleViews stored(cargo.begin(), cargo.end());
            g_modelTitles[1].try_emplace(std::string(current), std::move(stored));
        }
        if (!pax.empty()) {
            TitleViews stored(pax.begin(), pax.end());
            g_modelTitles[0].try_emplace(std::string(current), std::move(stored));
        }
        cargo.clear();
        pax.clear();
    };
    for (const Record& record : records) {
        if (record.model != current) {
            flush();
            current = record.model;
        }
        (record.cargo ? cargo : pax).push_back(record.title);
    }
    // Stores the last model, which no later record would flush; with no records it does nothing.
    flush();
}

// Appends to categoryList without clearing it, so a second call for the same category would add
// the models again. 45 models give lines of 20, 20 and 5.
void lf_logModelList(const std::vector<std::string>& models, std::vector<std::string>* categoryList) {
    std::string line = "  ";
    int inLine = 0;
    for (const std::string& model : models) {
        line += model;
        line += ',';
        if (categoryList != nullptr) categoryList->push_back(model);
        if (++inLine == 20) {
            line.pop_back();
            gf_logString(line);
            line = "  ";
            inLine = 0;
        }
    }
    // With exactly 20 or 40 models the last full line is already out, and no blank one follows.
    if (inLine > 0) {
        line.pop_back();
        gf_logString(line);
    }
}

void lf_reportGenericLiveries() {
    const auto generic = g_liveryIndex.find(g_genericAirline);
    if (generic == g_liveryIndex.end()) {
        gf_log("No generic liveries");
        return;
    }
    std::vector<std::string> models;
    // The keys of the map are unique but in no useful order; sorting makes the logged list
    // readable.
    for (const auto& [model, entries] : generic->second) models.push_back(model);
    lf_sortUnique(models);
    gf_log("{} model{} have a generic livery", models.size(), gf_plural(models.size()));
    lf_logModelList(models, nullptr);
}

// Reads g_modelTitles, so lf_buildModelTables must have run. The totals count titles, not models:
// two models with three pax titles each give 6.
void lf_reportCategory(int category) {
    std::size_t paxPairs = 0;
    std::size_t cargoPairs = 0;
    std::vector<std::string> models;
    for (int table = 0; table < 2; ++table) {
        for (const auto& [model, titles] : g_modelTitles[static_cast<std::size_t>(table)]) {
            if (gf_modelCategory(model) != category) continue;
            // A model with both pax and cargo titles is added twice here; lf_sortUnique below
            // reduces it to one.
            models.push_back(model);
            (table == 0 ? paxPairs : cargoPairs) += titles.size();
        }
    }
    CheckBoxParameter* const setting = lf_categorySetting(category);
    const std::string_view name = categoryName(category);
    if (paxPairs == 0 && cargoPairs == 0) {
        gf_log("Category {}: No livery found", name);
        if (setting != nullptr) {
            // A setting that is already off is neither saved nor reported again, but its check box
            // is disabled in either case.
            if (setting->current.load()) {
                setting->current = false;
                gf_saveBoolParameter(*setting);
                lf_logSwitchedOff(category, setting->name);
            }
            platform::enableControl(setting->hwnd, false);
        }
        return;
    }
    std::string line = fmt::format("Category {}: {} pax liverie{}", name, paxPairs, gf_plural(paxPairs));
    if (cargoPairs > 0) line += fmt::format(" and {} cargo liverie{}", cargoPairs, cargoPairs > 1 ? "s" : "");
    gf_logString(line);
    if (!models.empty()) {
        lf_sortUnique(models);
        lf_logModelList(models, lf_categoryList(category));
    }
    // This only makes the check box usable again; a setting that was switched off stays off.
    if (setting != nullptr) platform::enableControl(setting->hwnd, true);
}

// Returns the view stored in the index rather than the argument, so the result stays valid after
// the caller's text is gone, for as long as the index lives.
std::string_view lf_findLiveryByTitle(std::string_view title) {
    const auto found = g_titleLookup.find(title);
    return found == g_titleLookup.end() ? std::string_view{} : found->second;
}

// Asks the unsplit index, so pax or cargo makes no difference to the answer.
bool lf_hasAirlineModel(std::string_view airline, std::string_view model) {
    const auto found = g_liveryIndex.find(airline);
    return found != g_liveryIndex.end() && found->second.find(model) != found->second.end();
}

bool lf_hasModel(std::string_view model) {
    return g_modelTitles[0].find(model) != g_modelTitles[0].end() ||
           g_modelTitles[1].find(model) != g_modelTitles[1].end();
}

std::vector<std::string> lf_indexedAirlines() {
    std::vector<std::string> airlines;
    airlines.reserve(g_liveryIndex.size());
    // A key shorter than three characters is returned whole. Longer keys that share their first
    // three characters give the same entry more than once.
    for (const auto& [airline, models] : g_liveryIndex) airlines.push_back(airline.substr(0, 3));
    return airlines;
}

void lf_clearLiveryIndexTables() {
    // Views first, then what they view.
    g_titleLookup = {};
    g_paxAirlineModelTitles = {};
    g_cargoAirlineModelTitles = {};
    g_modelTitles = {};
    // clear() keeps the capacity of these vectors, which matters because gf_reserveMatchTables
    // reserves it only once.
    g_lightModels.clear();
    g_buzjetModels.clear();
    g_rotorcraftModels.clear();
    g_liveryIndex = {};
}

}  // namespace skt

// Keyed by the address of the table's list: the tables are node-based maps
// that are not changed between their build and gf_emptyLiveryTables, so the
// address of a list stays its own until the tables go, and these go first.
#include "liveries/pickable_titles.h"

#include "liveries/regcode_titles.h"

#include <deque>
#include <unordered_map>

namespace skt {

namespace {

bool g_pickableBuilt = false;
// Every list of the tables: itself, or its titles without the special liveries.
std::unordered_map<const TitleViews*, const TitleViews*> g_pickable;
std::deque<TitleViews> g_withoutSpecial;  // a deque keeps its elements in place

void lf_addList(const TitleViews& titles) {
    TitleViews kept;
    bool special = false;
    for (const std::string_view title : titles) {
        if (lf_isSpecialLivery(title)) {
            special = true;
        } else {
            kept.push_back(title);
        }
    }
    if (!special) {
        g_pickable.emplace(&titles, &titles);
        return;
    }
    g_withoutSpecial.push_back(std::move(kept));
    g_pickable.emplace(&titles, &g_withoutSpecial.back());
}

}  // namespace

void lf_buildPickableTitles() {
    lf_clearPickableTitles();
    for (const auto* table : {&g_paxAirlineModelTitles, &g_cargoAirlineModelTitles}) {
        for (const auto& [airline, models] : *table) {
            for (const auto& [model, titles] : models) lf_addList(titles);
        }
    }
    for (const auto& table : g_modelTitles) {
        for (const auto& [model, titles] : table) lf_addList(titles);
    }
    g_pickableBuilt = true;
}

void lf_clearPickableTitles() {
    g_pickable = {};
    g_withoutSpecial = {};
    g_pickableBuilt = false;
}

const TitleViews* lf_pickableTitles(const TitleViews& titles) {
    if (!g_pickableBuilt) return nullptr;
    const auto found = g_pickable.find(&titles);
    return found == g_pickable.end() ? nullptr : found->second;
}

}  // namespace skt

// The similar-model tables and their two lookups.
#include "liveries/similar_models.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "traffic/flight_records.h"

#include <algorithm>

namespace skt {

// Turns the groups of similar aircraft types into lists of installed alternatives, one table for
// all airlines together and one per airline, and hands those lists out in random order. The
// airline table is filtered from the general one, so the general one must be complete first.
// Lookups return references into the tables or to two shared lists, so a caller sees later
// shuffles and must not add to the shared empty list.
TextMap<std::vector<std::string>> g_similarModels;
TextMap<TextMap<std::vector<std::string>>> g_airlineSimilarModels;
std::vector<std::string> g_emptyModelList;
std::vector<std::string> g_categoryPickList;

void lf_buildSimilarModels() {
    std::vector<std::string> texts;
    for (const auto& group : g_similarTypeGroups) {
        for (const std::string& member : group) {
            std::string text = member;
            for (const std::string& other : group) {
                // Compares addresses, so a member skips itself by its place in the group. The
                // member need not be installed itself: with only B installed, the group A, B, C
                // gives "A,B" and "C,B", while plain "B" is dropped below for having no comma.
                if (&other != &member && lf_hasModel(other)) {
                    text += ',';
                    text += other;
                }
            }
            if (text.find(',') != std::string::npos) texts.push_back(std::move(text));
        }
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (const std::string& text : texts) {
        std::vector<std::string> parts = gf_splitByComma(text);
        if (parts.empty()) continue;
        std::string key = std::move(parts.front());
        parts.erase(parts.begin());
        // The first text in sort order wins for a model found in several groups: of "A,B" and
        // "A,C" only B is kept, the lists are not merged. Entries from an earlier build would stay
        // too, so the tables must be cleared before a rebuild.
        g_similarModels.try_emplace(std::move(key), std::move(parts));
    }
    for (const std::string& airline : lf_indexedAirlines()) {
        TextMap<std::vector<std::string>> alternatives;
        for (const auto& [model, similar] : g_similarModels) {
            // An airline that has the model itself gets no entry for it, so the airline lookup
            // then returns the empty list.
            if (lf_hasAirlineModel(airline, model)) continue;
            std::vector<std::string> installed;
            for (const std::string& other : similar) {
                if (lf_hasAirlineModel(airline, other)) installed.push_back(other);
            }
            if (!installed.empty()) alternatives.try_emplace(model, std::move(installed));
        }
        if (!alternatives.empty()) g_airlineSimilarModels.try_emplace(airline, std::move(alternatives));
    }
    gf_log("{} similar model definitions", g_similarModels.size());
}

std::vector<std::string>& lf_similarModelsOrCategoryPick(std::string_view model) {
    if (const auto found = g_similarModels.find(model); found != g_similarModels.end()) {
        gf_shuffleStrings(found->second);
        return found->second;
    }
    const std::vector<std::string>* list = nullptr;
    switch (gf_modelCategory(model)) {
        case kCategoryLight: list = &g_lightModels; break;
        case kCategoryBuzjets: list = &g_buzjetModels; break;
        case kCategoryRotorcraft: list = &g_rotorcraftModels; break;
        default: return g_emptyModelList;
    }
    // The index below needs at least one element to choose from.
    if (list->empty()) return g_emptyModelList;
    const auto index = static_cast<std::size_t>(gf_randomIndex(static_cast<std::int64_t>(list->size())));
    if ((*list)[index].empty()) return g_emptyModelList;
    g_categoryPickList.clear();
    g_categoryPickList.push_back((*list)[index]);
    return g_categoryPickList;
}

std::vector<std::string>& lf_airlineSimilarModels(std::string_view airline, std::string_view model) {
    const auto byAirline = g_airlineSimilarModels.find(airline);
    if (byAirline == g_airlineSimilarModels.end()) return g_emptyModelList;
    const auto found = byAirline->second.find(model);
    if (found == byAirline->second.end()) return g_emptyModelList;
    gf_shuffleStrings(found->second);
    return found->second;
}

// References handed out by the lookups into the two tables must not be used after this.
void lf_clearSimilarModels() {
    g_similarModels = {};
    g_airlineSimilarModels = {};
    g_categoryPickList.clear();  // keeps the capacity reserved at start-up
}

}  // namespace skt

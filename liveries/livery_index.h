#pragma once
// The installed liveries as matching reads them: by airline and model, split
// into pax and cargo, by model alone, and the installed models of the light,
// buzjet and rotorcraft categories. g_liveryIndex owns every title string of
// the program; every other table, and the title an aircraft carries, is a
// view into it. So the index is built once, never changed while views exist,
// and emptied only together with everything that views it
// (gf_emptyLiveryTables, liveries/livery_processing.h).
//
// Built on the service thread at start-up and read there afterwards, without
// locks.
#include "aircraftdb/aircraft_database.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skt {

// A hash map keyed by text that is searched with string views too.
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;
using TitleViews = std::vector<std::string_view>;

struct TitleEntry {
    std::string title;
    bool cargo = false;
};

extern TextMap<TextMap<std::vector<TitleEntry>>> g_liveryIndex;  // airline -> model -> entries
extern TextMap<TextMap<TitleViews>> g_paxAirlineModelTitles;
extern TextMap<TextMap<TitleViews>> g_cargoAirlineModelTitles;
extern std::array<TextMap<TitleViews>, 2> g_modelTitles;  // [0] pax, [1] cargo, by model
extern std::vector<std::string> g_lightModels;
extern std::vector<std::string> g_buzjetModels;
extern std::vector<std::string> g_rotorcraftModels;

// From g_liveries (sorted by airline, then model); an airline or model that
// comes back after another run is not added again. Also builds the title
// lookup of lf_findLiveryByTitle.
void lf_buildLiveryIndex();
void lf_buildAirlineModelTables();
void lf_buildModelTables();
void lf_reportGenericLiveries();
// Logs the category's liveries and models and fills its model list; with no
// livery its setting (when it has one) is switched off and saved, and its
// check box disabled.
void lf_reportCategory(int category);
// Two blanks, then up to 20 models a line, separated by ','.
void lf_logModelList(const std::vector<std::string>& models, std::vector<std::string>* categoryList);

// The stored title equal to the text (exact case); empty when none.
std::string_view lf_findLiveryByTitle(std::string_view title);
bool lf_hasAirlineModel(std::string_view airline, std::string_view model);
bool lf_hasModel(std::string_view model);
// The first three characters of every airline key, in the map's order.
std::vector<std::string> lf_indexedAirlines();

// Empties the tables of this file (part of gf_emptyLiveryTables).
void lf_clearLiveryIndexTables();

}  // namespace skt

#pragma once
// Similar models: when no livery of an aircraft's own model is installed,
// matching tries the models the database groups with it of which a livery
// is installed, in general or for the aircraft's airline; for light aircraft,
// business jets and rotorcraft also any installed model of the category.
// Built once per run after the livery index; read by matching on the
// service thread. The lists are handed out by reference and shuffled in place.
#include "liveries/livery_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace skt {

extern TextMap<std::vector<std::string>> g_similarModels;
extern TextMap<TextMap<std::vector<std::string>>> g_airlineSimilarModels;
extern std::vector<std::string> g_emptyModelList;
extern std::vector<std::string> g_categoryPickList;

void lf_buildSimilarModels();
// Valid until the next call.
std::vector<std::string>& lf_similarModelsOrCategoryPick(std::string_view model);
std::vector<std::string>& lf_airlineSimilarModels(std::string_view airline, std::string_view model);

// Empties the two tables and the pick (part of gf_emptyLiveryTables).
void lf_clearSimilarModels();

}  // namespace skt

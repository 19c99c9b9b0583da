#pragma once
// The titles that the random pick may hand out, per title list of the
// matching tables: a list that holds special liveries keeps, beside it, its
// titles that are not special, in their order. When five random picks of a
// list were all special liveries or refused titles, the pick then draws from
// that list at once instead of testing every title of the list against the
// special liveries. Built after the special liveries and the model tables,
// emptied with the tables it views (gf_emptyLiveryTables).
#include "liveries/livery_index.h"

namespace skt {

// From the airline-and-model and the model tables and the special liveries.
void lf_buildPickableTitles();
void lf_clearPickableTitles();
// The titles of the table's list that are not special liveries (the list
// itself when it holds none); nullptr before lf_buildPickableTitles and for a
// list that is not one of the tables'.
const TitleViews* lf_pickableTitles(const TitleViews& titles);

}  // namespace skt

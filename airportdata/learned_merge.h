#pragma once
// Merging an airport's learned file into the stands read from its own file:
// the per-airport settings snapshot, a hand-made file that replaces every
// stand, stands made by hand, and the learned stand changes and options.
//
// The stands change only when the learned file is merged whole: the merge
// works on a copy and swaps it in at the end. A learned file that does not
// load, is refused or fails part-way is copied to its ".0" name (EGLL.0.xml)
// as it was; one that does not load is replaced by its last good copy
// ("<name>.bak") when that loads. One that loads but is refused or fails
// is never replaced by a save (the load tells the save through
// learnedNotMerged); one that does not load at all holds nothing to keep
// beyond that copy.
#include "airportdata/park_airport_state.h"
#include "stands/park_position.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace skt {

// path: the learned-file text of lf_learnedFilePath. Failures are logged.
// false when a learned file (or its last good copy) loaded but was refused
// or not merged whole; true when it was merged or none could be loaded.
bool lf_readLearned(const std::string& path, const ParkAirportRecord& parkAirport,
                    std::vector<ParkPosition>& stands, bool& handmade);

// false when the stand's id is not learnedId; else radius and cargo changes
// and the options the stand does not hold yet are applied, true.
bool mergeLearnedStand(pugi::xml_node parkpos, std::string_view learnedId, ParkPosition& stand);

// MAX_FIT = n within 0..47, MAX_FIT_FL = MAX_FIT x 0.5 + 0.5, shown and logged.
void lf_setMaxFit(int n);

// "EGLL.xml" to "EGLL.0.xml": ".0" before the last dot of the name.
std::string lf_unloadableCopyPath(const std::string& path);

}  // namespace skt

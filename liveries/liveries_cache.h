#pragma once
// output/LiveriesScanned.xml: the liveries of the last scan, in the order the
// livery index receives them, read at every start that does not scan. It
// keeps everything of a livery but its folder priority.
#include "liveries/livery_data.h"

#include <pugixml.hpp>

namespace skt {

// Writes g_liveries, whole or not at all; nothing when the list is empty.
void lf_writeLiveriesScanned();
// Appends <liv airl type [cargo] title [atcid]/>.
void lf_writeLiveryElement(pugi::xml_node liveries, const LiveryData& livery);
// Replaces g_liveries with the file's liveries (priority 0). Throws
// UserErrorException 51 (missing, unreadable or not well-formed), 52 (no
// <liveries>) or 533 (no <liv> in it).
void lf_readLiveriesScanned();

}  // namespace skt

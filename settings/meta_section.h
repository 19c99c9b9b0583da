#pragma once
// The meta section that opens the program's own XML data files (park-airport
// files, the liveries cache): who wrote the file, in which version, when, and
// for which simulator.
#include "settings/settings.h"

#include <pugixml.hpp>

#include <string_view>

namespace skt {

// Appends <meta> with the records author, version, date, copyright, MSFS to
// the node (a document or an element). true when all five were appended; the
// first failed append ends it.
bool gf_writeMetaSection(pugi::xml_node node);
// Appends <info name="..." value="..."/> to the meta element; true when both attributes were added.
bool lf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value);
// True when the top-level meta element holds author, date and version (read
// into the meta records, in that order, stopping at the first missing one);
// else logs "===> meta data incorrect?".
bool gf_checkMetaSection(const pugi::xml_document& document);
// The first info record of the record's name below the top-level meta element:
// current = its value (empty without one), true. Not found: current empty, false.
bool lf_readMetaInfo(const pugi::xml_document& document, StringParameter& record);

}  // namespace skt

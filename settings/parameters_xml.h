#pragma once
// parameters.xml: loading every setting at start-up, writing each change at
// once, and the small XML helpers other files of the program use.
//
// The file is written whole or not at all, one save at a time (one lock around
// each load, change and write). Every file written is also kept as
// parameters.xml.bak, the last good copy; a file that cannot be read is set
// aside as parameters.xml.bad and the settings come from the .bak before they
// fall back to the defaults, so a torn write never wipes the user's livery
// folders, nor a change made earlier in the same run.
#include "settings/settings.h"

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// Builds the six lists, loads them, checks the version, clamps LATERAL_RANGE
// to 2..100 and sets the injection radius from it.
void lf_loadAllParameters();
void lf_loadParameters(const LoadLists& lists);
// PROGRAM_VERSION against the program's own version (first start, update, downgrade).
void lf_checkVersionUpdate();

// True when the key contains "lfolder".
bool lf_isLiveryFolderKey(std::string_view key);

// The first parameter element of that key below the top-level parameters
// element; empty when none. The key is compared as a value, never built into a query.
pugi::xml_node gf_findParameterElement(const pugi::xml_document& document, std::string_view key);

// Appends <parameter name="..." value="..."/> as the last child of a document
// or element; true when both attributes were added.
bool gf_appendParameterElement(pugi::xml_node parent, std::string_view name, std::string_view value);
bool gf_appendBoolParameterElement(pugi::xml_node parent, std::string_view name, bool value);
bool gf_appendIntParameterElement(pugi::xml_node parent, std::string_view name, int value);

// The node's first attribute of that name, empty when none.
std::string gf_attributeAsString(pugi::xml_node node, const char* attribute);
// The leading number of that attribute as the C library's strtod reads it;
// 0 when the attribute is missing or holds no number.
double gf_attributeAsDouble(pugi::xml_node node, const char* attribute);
// True when that attribute starts with '1', 't', 'T', 'y' or 'Y'.
bool gf_attributeAsBool(pugi::xml_node node, const char* attribute);

// Loads an XML file from its bytes (wide paths work on Windows). false when
// the file is missing, unreadable, empty of elements or not well-formed; the
// reason goes into error when given.
bool gf_loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document, std::string* error = nullptr);

// The last good copy of parameters.xml and where an unreadable file is set aside.
std::filesystem::path gf_parametersBackupPath();
std::filesystem::path gf_parametersBadPath();

}  // namespace skt

#pragma once
// The aircraft and airline database: valid model codes and their size
// categories, similar models, airline codes, wing spans, model fixes,
// scenery publishers, the airports whose parking files the update server
// holds, and one record per known registration. It comes from the update
// server as one XML file with its codes scrambled (aircraftdb/code_scrambling.h),
// is read once per process on the service thread before anything else reads
// it, and is only read afterwards, without a lock, also by scan tasks.
#include "aircraftdb/regcode_entry.h"

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skt {

// An ordered set that is searched with string views too.
using CodeSet = std::set<std::string, std::less<>>;

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using RegcodeTable = std::unordered_map<std::string, RegcodeEntry, TransparentStringHash, std::equal_to<>>;

// A thirdparty scenery publisher and its archived airports, each item an ICAO
// code followed by the stand count of its parking file ("EHAM123").
struct ThirdPartyEntry {
    std::string publisher;
    std::vector<std::string> airports;
};

extern CodeSet g_dbaseAircraftModels;          // the valid models
extern CodeSet g_dbaseHighPerformanceModels;   // category 4
extern CodeSet g_dbaseHeavyModels;             // category 3
extern CodeSet g_dbaseLargeModels;             // category 2
extern CodeSet g_dbaseBuzjetModels;            // category 1
extern CodeSet g_dbaseRotorcraftModels;        // category 5
extern CodeSet g_dbaseCargoTypes;
extern std::vector<std::vector<std::string>> g_similarTypeGroups;  // each sorted
extern CodeSet g_icaoAirlines;
extern CodeSet g_cargoOperators;
// The publisher's name first, then its other names and patterns.
extern std::vector<std::vector<std::string>> g_publishers;
extern std::map<std::string, double, std::less<>> g_wingspans;  // half wing span, nm
extern double g_maxHalfSpan;                                   // nm, 0 until read
extern std::array<double, 6> g_defaultHalfSpans;               // nm per category
extern std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>> g_modelFixes;
extern CodeSet g_simaddon20Airports;
extern std::vector<ThirdPartyEntry> g_thirdparties20;
extern std::vector<ThirdPartyEntry> g_thirdparties24;
extern RegcodeTable g_dbaseRegcodes;

// input/temp2.xml: where the fetched database is unpacked.
std::filesystem::path gf_dbaseFilePath();

// Fetches the database (gf_updateDbase) and reads it into the tables; true
// when read. Raises SysErrorException 23 when the fetch fails,
// UserErrorException 60 when the file is no XML document, 61 when a required
// section gives no value, SysErrorException 299 / 288 for a failure inside
// the publishers / wing spans. A read starts from empty tables, so a retry
// after a failure holds nothing twice. temp2.xml is deleted after a read.
bool gf_readDbase();
// The same without the fetch, for a file already in place.
bool lf_readDbaseFile(const std::filesystem::path& path);
// Empties every table of the database and what is derived from it.
void lf_clearDbaseTables();

// The trimmed comma-list values of attribute of every item of the section;
// UserErrorException 61 when none.
void lf_readSectionList(const pugi::xml_document& document, const char* section, CodeSet& target, const char* item,
                        const char* attribute);
// `types` of every item, descrambled as models.
void lf_readModelSet(const pugi::xml_document& document, const char* section, CodeSet& target, const char* item);
// `codes` of every ICAO item, descrambled as airline codes.
void lf_readAirlineSet(const pugi::xml_document& document, const char* section, CodeSet& target);
void lf_readSimaddonAirports(const pugi::xml_document& document);
void lf_readThirdParties(const pugi::xml_document& document, const char* section, std::vector<ThirdPartyEntry>& target,
                         const char* item);
// The attribute descrambled as a model; empty for an empty attribute.
std::string lf_readModelAttribute(pugi::xml_node node, const char* attribute);
// Descrambles every code as a model; a code whose stored form is refused is
// dropped with a marked log line that names the section.
void lf_descrambleModelList(std::vector<std::string>& list, std::string_view section);
void lf_sortStrings(std::vector<std::string>& list);
std::vector<std::string> lf_splitCommaList(std::string_view text);
void lf_storePublishers(const std::vector<std::string>& names);

// false for an empty code.
bool gf_isKnownModel(std::string_view model);
bool lf_isIcaoAirline(std::string_view code);

}  // namespace skt

#pragma once
// Registration codes to installed liveries: the table behind the first step
// of matching, from the codes written in the liveries themselves, then the
// AIG list, then the user's files (each later source wins), and the special
// liveries that only their own registrations get. Built with the livery
// index at start-up; every title is a view into the index.
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/regcode_files.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace skt {

extern TextMap<std::string_view> g_regcodeTitles;
extern TitleViews g_specialLiveries;  // once per special definition naming it
extern std::vector<std::string> g_offlineRegcodeLines;
extern const std::filesystem::path g_offlineRegcodesPath;  // output/info/OfflineRegcodes.txt

// true when the title is one of g_specialLiveries (one hash lookup).
bool lf_isSpecialLivery(std::string_view title);

// The in-line codes of g_liveries; clashes go to InlineRegcodes.txt.
void lf_writeInlineRegcodeClashes();
void lf_addInlineRegcode(std::vector<std::string>& clashes, const LiveryData& livery);
// The AIG list, then the user's files; the outcome goes to OfflineRegcodes.txt.
void lf_processRegcodeFiles();
void lf_processAigRegcodes(const std::filesystem::path& path);
void lf_processMyRegcodes();
void lf_applyRegcodeDefinitions(std::vector<RegcodeDefinition>&& definitions);

struct RegcodeCounters {
    int added = 0;
    int replaced = 0;
};
void lf_addRegcode(RegcodeCounters& counters, std::string_view title, const std::string& code);

// Empties the tables of this file (part of gf_emptyLiveryTables).
void lf_clearRegcodeTables();

}  // namespace skt

#pragma once
// The body of one scan task: one aircraft.cfg of an AI aircraft package read
// into the liveries of its numbered [fltsim.N] sections, in file order. The
// file must number its headers 0, 1, 2 ... without gaps, and all its liveries
// share one model (its first icao_type_designator, else the default aircraft
// its base_container names). Whatever the file cannot give goes to the report
// lists (liveries/scan_report_lists.h) or the log.
#include "liveries/livery_data.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// What one task knows about its file while it cuts it into sections.
struct CfgScanContext {
    std::filesystem::path path;
    std::string pathText;  // UTF-8, for the reports
    std::string folder;    // pathText up to its last '\' or '/'; empty without one
    int priority = 0;
    std::string model;
    bool inSection = false;
    std::vector<std::string> section;  // the header line first
    // The ordinary reader's section: views of the file's text (TextLines).
    std::vector<std::string_view> sectionLines;
    TitleReservations fileTitles;      // titles of this file's liveries
    ScanTaskResult result;
};
// Fills path, pathText, folder and priority; reserves the section buffer.
void lf_initCfgScanContext(CfgScanContext& context, const std::filesystem::path& path, int priority);
// The text up to the last separator ('\' or '/'), empty without one.
std::string lf_folderOfPathText(std::string_view pathText);

// Releases one scan slot when it goes out of scope: every task body holds one
// from its first statement, so the slot is freed once on every path.
class ScanSlotRelease {
public:
    ScanSlotRelease() = default;
    ~ScanSlotRelease();
    ScanSlotRelease(const ScanSlotRelease&) = delete;
    ScanSlotRelease& operator=(const ScanSlotRelease&) = delete;
};

// The ordinary task body. Releases its scan slot (taken by the caller).
ScanTaskResult lf_searchLiveriesinFile(const std::filesystem::path& path, int priority);

// Reads the lines (TextLines, common/text_lines.h) into strings; false
// (logged) when the file cannot be opened or read. The list is reserved from
// the file's size.
bool lf_readCfgLines(const std::filesystem::path& path, std::vector<std::string>& lines);
// A first reserve for the lines of a file of that many bytes.
std::size_t lf_estimatedLineCount(std::uintmax_t bytes);

// false when the file's numbering rejects it; a file without any header is
// filed in g_noFltsimFiles and still read on.
bool lf_checkFltsimNumbering(const std::vector<std::string>& lines, std::string_view path);
bool lf_checkFltsimNumbering(const std::vector<std::string_view>& lines, std::string_view path);
// One step of the check; true when number is not the expected one (reported
// in g_invalidCfgFiles, ok cleared).
bool lf_checkConsecutiveFltsim(int& expected, bool& ok, std::string_view path, int number);

// The model of the file (known, or fixed), or empty (reported).
std::string lf_modelOfFile(std::string_view path, const std::vector<std::string>& lines);
std::string lf_modelOfFile(std::string_view path, const std::vector<std::string_view>& lines);
std::string lf_modelFromBaseContainer(std::string_view path, const std::vector<std::string>& lines);
std::string lf_modelFromBaseContainer(std::string_view path, const std::vector<std::string_view>& lines);
// The code when it is a known model, the fixed code (g_fixLines) when it has
// a fix, else empty (g_invalidModels).
std::string lf_validModel(std::string_view code, std::string_view path);

// Gathers one line into sectionLines; a finished section goes to
// lf_procesFltSimSection. The line's text must last until the section is
// handed over.
void lf_collectSectionLine(CfgScanContext& context, std::string_view line);
// Hands the gathered section over and empties the buffer.
void lf_handOverSection(CfgScanContext& context);

}  // namespace skt

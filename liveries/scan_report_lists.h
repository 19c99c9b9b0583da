#pragma once
// The lists the scan tasks fill with what they could not use or had to
// correct, each under a mutex of its own; after the scan they are written to
// the report files (liveries/scan_reports.h) and emptied.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct ScanReportList {
    std::mutex mutex;
    std::vector<std::string> lines;

    void append(std::string line);
    // A copy taken under the lock (tests, and readers after the scan).
    std::vector<std::string> snapshot();
    void clear();
};

extern ScanReportList g_noFltsimFiles;       // AircraftCfgWithNoFltsimSection.txt
extern ScanReportList g_invalidCfgFiles;     // InvalidAircraftCfgFiles.txt
extern ScanReportList g_invalidModels;       // InvalidAircraftCodes.txt
extern ScanReportList g_fixLines;            // Fixes.txt, in order of arrival
extern ScanReportList g_invalidAirlines;     // InvalidAirlineCodes.txt
extern ScanReportList g_incompleteSections;  // IncompleFltsimSections.txt
// Filled on the service thread after the scan (AirlineModelConversions.txt).
extern std::vector<std::string> g_conversionLines;

void lf_addScanReportLine(ScanReportList& list, std::string line);
// A section that gives no livery, into g_incompleteSections.
void lf_reportIncompleteSection(std::string line);
// "{:16} in {}"
void lf_reportInvalidModel(std::string_view model, std::string_view path);
// "{:12} in {} " followed by the section's header line.
void lf_reportInvalidAirline(std::string_view airline, std::string_view path, std::string_view header);
// "Model fix: {} found in {} changed into {}"
void lf_reportModelFix(std::string_view wrong, std::string_view path, std::string_view fixed);

// Empties every report list, the conversion lines and the titles taken; only
// while no scan task runs.
void lf_clearScanCollections();

}  // namespace skt

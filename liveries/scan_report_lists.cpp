/*
 * Collects report lines from scan tasks that run at the same time. The lf_report functions format
 * a line and hand it to append, which holds the mutex of that one list, so tasks wait for each
 * other only when they use the same list. lf_clearScanCollections empties everything between
 * scans, including state that has no mutex here.
 */
#include "liveries/scan_report_lists.h"

#include "liveries/livery_data.h"

#include <fmt/format.h>

namespace skt {

ScanReportList g_noFltsimFiles;
ScanReportList g_invalidCfgFiles;
ScanReportList g_invalidModels;
ScanReportList g_fixLines;
ScanReportList g_invalidAirlines;
ScanReportList g_incompleteSections;
std::vector<std::string> g_conversionLines;

void ScanReportList::append(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
}

std::vector<std::string> ScanReportList::snapshot() {
    std::lock_guard lock(mutex);
    return lines;
}

void ScanReportList::clear() {
    std::lock_guard lock(mutex);
    lines.clear();
    lines.shrink_to_fit();
}

void lf_addScanReportLine(ScanReportList& list, std::string line) { list.append(std::move(line)); }

void lf_reportIncompleteSection(std::string line) { g_incompleteSections.append(std::move(line)); }

void lf_reportInvalidModel(std::string_view model, std::string_view path) {
    g_invalidModels.append(fmt::format("{:16} in {}", model, path));
}

void lf_reportInvalidAirline(std::string_view airline, std::string_view path, std::string_view header) {
    g_invalidAirlines.append(fmt::format("{:12} in {} ", airline, path) + std::string(header));
}

void lf_reportModelFix(std::string_view wrong, std::string_view path, std::string_view fixed) {
    g_fixLines.append(fmt::format("Model fix: {} found in {} changed into {}", wrong, path, fixed));
}

// g_conversionLines and g_liveryTitlesTaken are cleared without a lock here, which is why no scan
// task may run.
void lf_clearScanCollections() {
    // Loops over pointers, as a list with a mutex cannot be copied.
    for (ScanReportList* list : {&g_noFltsimFiles, &g_invalidCfgFiles, &g_invalidModels, &g_fixLines,
                                 &g_invalidAirlines, &g_incompleteSections}) {
        list->clear();
    }
    g_conversionLines.clear();
    g_conversionLines.shrink_to_fit();
    g_liveryTitlesTaken.clear();
}

}  // namespace skt

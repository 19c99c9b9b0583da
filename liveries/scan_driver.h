#pragma once
// The liveries scan at start-up: either the livery folders are scanned (found
// in Community by package kind, or named by the lfolder settings) or the
// cache of the previous scan is read. A scan is corrected by the database,
// thinned by the folder priority when asked, sorted, reported and cached;
// then the tables of matching are built. Service thread only; the walk runs
// its tasks on threads of its own and collects them before it returns.
#include "liveries/livery_data.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skt {

struct ScanCounters {
    int priority = 0;
    std::int64_t total = 0;
    std::int64_t previousSize = 0;
};

// Throws UserErrorException 48 (manual mode without folders), 53 (nothing
// found), or what the cache reader throws.
void gf_scanLiveries(bool scan);
bool lf_scanOrReadLiveries(bool scan, const std::vector<std::string>& folders);
void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder);

// Each appends at most the first entry of Community that names its package.
void lf_findAigFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void lf_findFsltlFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void lf_findJfFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void lf_findUserAitrafficFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
// The folders of the automatic mode in the order AI_PACKAGE_ORDER selects.
std::vector<std::string> lf_automaticFolders(const std::filesystem::path& community, int packageOrder);

void lf_resetScanState();
// Airline, model, then registration code, title and cargo (byte-wise).
bool lf_liveryLess(const LiveryData& a, const LiveryData& b);
// Title, airline, model, registration code and cargo; not the priority.
bool lf_liveryEquals(const LiveryData& a, const LiveryData& b);
// Of each airline and model, only the liveries of the earliest folder stay.
void lf_applyPriorityRule(std::vector<LiveryData>& liveries);
void lf_sortAndRemoveDuplicates(std::vector<LiveryData>& liveries);

}  // namespace skt

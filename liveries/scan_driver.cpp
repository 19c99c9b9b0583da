// The decision between scan and cache, the folder list, and the order of the
// steps after the walk.
#include "liveries/scan_driver.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/sim_detection.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "liveries/folder_walk.h"
#include "liveries/liveries_cache.h"
#include "liveries/livery_processing.h"
#include "liveries/regcode_files.h"
#include "liveries/scan_report_lists.h"
#include "liveries/scan_reports.h"
#include "platform/controls.h"
#include "settings/parameter.h"
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <tuple>
#include <unordered_map>

namespace skt {

namespace fs = std::filesystem;

namespace {

using Finder = void (*)(const fs::path&, std::vector<std::string>&);

// The first entry whose path holds the word and not "_CVT_"; logged with the
// package's name.
void lf_findPackage(const fs::path& community, std::string_view word, std::string_view name,
                    std::vector<std::string>& folders) {
    // The standard leaves the order of directory_iterator open, so when several entries match, the
    // file system decides which one is taken. A folder that cannot be opened makes the iterator
    // throw, and the exception leaves through gf_scanLiveries.
    for (const fs::directory_entry& entry : fs::directory_iterator(community)) {
        const std::string text = gf_pathToUtf8(entry.path());
        if (text.find(word) == std::string::npos || text.find("_CVT_") != std::string::npos) continue;
        gf_log("Automatic {} scan found folder: \"{}\"", name, text);
        folders.push_back(text);
        return;
    }
}

// The order of this list becomes the folder priority: gf_scanLiveries keeps it and
// lf_scanLiveryFolder numbers the folders as they come. An empty setting uses up no number, so
// with only g_lfolder3 and g_lfolder7 filled, both with existing folders, they get 1 and 2.
std::array<StringParameter*, 10> lf_liveryFolderSettings() {
    return {&g_lfolder0, &g_lfolder1, &g_lfolder2, &g_lfolder3, &g_lfolder4,
            &g_lfolder5, &g_lfolder6, &g_lfolder7, &g_lfolder8, &g_lfolder9};
}

}  // namespace

void lf_findAigFolders(const fs::path& community, std::vector<std::string>& folders) {
    lf_findPackage(community, "aig-aitraffic-oci", "AIG", folders);
}

void lf_findFsltlFolders(const fs::path& community, std::vector<std::string>& folders) {
    lf_findPackage(community, "fsltl-traffic-base", "FSLTL", folders);
}

void lf_findJfFolders(const fs::path& community, std::vector<std::string>& folders) {
    lf_findPackage(community, "justflight-aircraft-traffic-fleet", "JF", folders);
}

void lf_findUserAitrafficFolders(const fs::path& community, std::vector<std::string>& folders) {
    lf_findPackage(community, "user-aitraffic", "user-aitraffic", folders);
}

// The order of the result decides the priorities too. The user-aitraffic folder is added last
// whatever packageOrder says, so under the priority rule it gives way to the packages before it.
// An empty community path gives an empty list.
std::vector<std::string> lf_automaticFolders(const fs::path& community, int packageOrder) {
    std::vector<std::string> folders;
    if (community.empty()) return folders;
    static constexpr std::array<std::array<Finder, 3>, 6> kOrders{{
        {lf_findAigFolders, lf_findFsltlFolders, lf_findJfFolders},
        {lf_findAigFolders, lf_findJfFolders, lf_findFsltlFolders},
        {lf_findFsltlFolders, lf_findAigFolders, lf_findJfFolders},
        {lf_findFsltlFolders, lf_findJfFolders, lf_findAigFolders},
        {lf_findJfFolders, lf_findAigFolders, lf_findFsltlFolders},
        {lf_findJfFolders, lf_findFsltlFolders, lf_findAigFolders},
    }};
    // Values 1 to 6 pick a row, so 4 takes index 3: FSLTL, JF, AIG. With another value the three
    // packages are left out and just the user-aitraffic folder is looked for.
    if (packageOrder >= 1 && packageOrder <= 6) {
        for (Finder finder : kOrders[static_cast<std::size_t>(packageOrder - 1)]) finder(community, folders);
    }
    lf_findUserAitrafficFolders(community, folders);
    return folders;
}

void lf_resetScanState() {
    lf_clearScanCollections();
    g_dontUseTitles.clear();
}

// Compares the same five fields as lf_liveryEquals; a field missing here could let equal liveries
// end up apart, where std::unique does not see them.
bool lf_liveryLess(const LiveryData& a, const LiveryData& b) {
    return std::tie(a.airline, a.model, a.regcode, a.title, a.cargo) <
           std::tie(b.airline, b.model, b.regcode, b.title, b.cargo);
}

bool lf_liveryEquals(const LiveryData& a, const LiveryData& b) {
    return a.title == b.title && a.airline == b.airline && a.model == b.model && a.regcode == b.regcode &&
           a.cargo == b.cargo;
}

// With DLH A320 at priorities 1 and 3 and DLH B748 at 3 only, lowest holds 1 and 3: the A320 of
// priority 3 goes, the B748 stays. Liveries that share the lowest priority all stay.
void lf_applyPriorityRule(std::vector<LiveryData>& liveries) {
    // The lowest folder priority of each airline and model, then one sweep.
    std::unordered_map<std::string, int> lowest;
    lowest.reserve(liveries.size());
    // The NUL between the parts keeps airline "AB" with model "C" apart from airline "A" with
    // model "BC".
    const auto key = [](const LiveryData& livery) {
        std::string text = livery.airline;
        text += '\0';
        text += livery.model;
        return text;
    };
    for (const LiveryData& livery : liveries) {
        const auto [entry, inserted] = lowest.try_emplace(key(livery), livery.priority);
        if (!inserted) entry->second = std::min(entry->second, livery.priority);
    }
    std::erase_if(liveries, [&](const LiveryData& livery) { return livery.priority > lowest.at(key(livery)); });
}

void lf_sortAndRemoveDuplicates(std::vector<LiveryData>& liveries) {
    std::sort(liveries.begin(), liveries.end(), lf_liveryLess);
    liveries.erase(std::unique(liveries.begin(), liveries.end(), lf_liveryEquals), liveries.end());
}

void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder) {
    if (folder.empty()) return;
    const fs::path path = gf_pathFromUtf8(folder);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error code, because a missing path can set that as well and would then
    // throw instead of being skipped.
    if (status.type() == fs::file_type::not_found) {
        gf_logString(folder + " does not exist, skipped!");
        return;
    }
    if (error) throw fs::filesystem_error("status", path, error);
    if (status.type() != fs::file_type::directory) {
        gf_logString(folder + " is not a folder name, skipped!");
        return;
    }
    if (counters.priority < 10) ++counters.priority;
    if (gf_stopping()) return;
    lf_walkLiveryFolder(counters.priority, path);
    // g_liveries grows over all folders, so the share of this one is the difference: 150 now after
    // 120 before gives 30.
    const auto size = static_cast<std::int64_t>(g_liveries.size());
    const std::int64_t found = size - counters.previousSize;
    if (g_liveries.empty()) {
        gf_log("No liveries {}", "found in " + folder);
    } else {
        gf_log("{} liverie{} {}", found, found > 1 ? "s" : "", "found in " + folder);
    }
    counters.total += found;
    counters.previousSize = size;
}

// The cache holds the list as it was after correction, thinning and sorting, so the reading branch
// goes straight to lf_processScannedLiveries. Failure comes as an exception; every return gives
// true.
bool lf_scanOrReadLiveries(bool scan, const std::vector<std::string>& folders) {
    if (!scan) {
        lf_readLiveriesScanned();
        lf_processScannedLiveries();
        return true;
    }
    // Whatever an earlier scan of this process left (a stop ends a scan
    // before its reports) is not this scan's: its titles would be taken
    // already and its don't-use titles read twice.
    g_liveries.clear();
    lf_resetScanState();
    lf_removeOldReports();
    // Has to follow lf_resetScanState, which empties g_dontUseTitles.
    lf_readDontUseTitles();
    ScanCounters counters;
    for (const std::string& folder : folders) lf_scanLiveryFolder(counters, folder);
    // A stopped walk can leave a partial list. It is dropped, and its memory with it, before a
    // report or the cache could be written from it.
    if (gf_stopping()) {
        lf_resetScanState();
        std::vector<LiveryData>().swap(g_liveries);
        return true;
    }
    if (g_liveries.empty()) {
        g_liveryCount = 0;
        gf_invalidateBand(Band::status);
        lf_resetScanState();
        gf_clearMessage();
        throw UserErrorException(53, "no liveries found");
    }
    if (folders.size() > 1) gf_log("{} in total", counters.total);
    // The correction can change airline and model, by which the next two steps group and sort, so
    // it comes first. It can also make two liveries equal that were not, which the duplicate
    // removal then catches.
    for (LiveryData& livery : g_liveries) lf_applyDbaseToLivery(livery);
    if (g_LIG_PRIORITIZE.current.load()) lf_applyPriorityRule(g_liveries);
    lf_sortAndRemoveDuplicates(g_liveries);
    lf_writeScanReports();
    lf_resetScanState();
    gf_clearMessage();
    lf_writeLiveriesScanned();
    lf_processScannedLiveries();
    return true;
}

void gf_scanLiveries(bool scan) {
    const bool automatic = g_LIG_AUTOMATIC.current.load();
    if (scan) {
        std::string message = "Scanning ";
        if (g_LIG_PRIORITIZE.current.load() && !automatic) message += "prioritized ";
        message += "for liveries ...";
        gf_showMessage(message, false);
        gf_log("\n++++++++++++++++++++++++ liveries scan {} starts ++++++++++++++++++++++++++++++++",
               automatic ? "automatic" : "manual");
    } else {
        gf_log("\n++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++");
    }
    std::vector<std::string> folders;
    if (scan) {
        if (automatic) {
            const StringParameter& install = g_MSFS_2020.current.load() ? g_MSFS_INSTALL_PATH : g_MSFS_2024_INSTALL_PATH;
            const std::string installPath = install.value();
            // An empty install path gives an empty community path and so no folders; the automatic
            // mode then ends in error 53, as 48 is thrown only in the manual one.
            const fs::path community = installPath.empty() ? fs::path{} : gf_simPackagePath(installPath, "Community");
            folders = lf_automaticFolders(community, g_AI_PACKAGE_ORDER.current.load());
        } else {
            for (const StringParameter* setting : lf_liveryFolderSettings()) {
                if (std::string value = setting->value(); !value.empty()) folders.push_back(std::move(value));
            }
            if (folders.empty()) {
                throw UserErrorException(
                    48, "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
            }
        }
    }
    lf_scanOrReadLiveries(scan, folders);
    // Reached only when nothing was thrown, so a scan that fails with 48 or 53 leaves
    // g_SCAN_LIVERIES as it was.
    if (scan) {
        g_SCAN_LIVERIES.current = false;
        gf_saveBoolParameter(g_SCAN_LIVERIES);
        platform::setButtonChecked(g_SCAN_LIVERIES.hwnd, false);
        gf_invalidateBand(Band::controls);
    }
    gf_log("-------------------------- liveries scan ends   --------------------------------\n");
}

}  // namespace skt

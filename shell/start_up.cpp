/*
 * Carries a run from the bare process to the point where gf_runService takes over. lf_startUpSKTD
 * is the entry and turns whatever is thrown below it into a report. It calls lf_startUpSequence,
 * which checks the folder, runs lf_startUpChecks and then works through liveries, airports and
 * destination. The checks load the settings first, because nearly every later step reads them, and
 * they enable the window's controls in two groups around the search for the install path. Work on
 * aircraft and airport data goes through hooks, and an unset hook is passed over.
 */
#include "shell/start_up.h"

#include "common/atomic_file.h"
#include "common/display.h"
#include "common/downloads.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/scan_slots.h"
#include "common/sim_detection.h"
#include "common/stop_door.h"
#include "common/text_files.h"
#include "common/time.h"
#include "common/utf.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/application.h"
#include "shell/run_services.h"
#include "shell/service_runner.h"
#include "shell/startup_hooks.h"
#include "traffic/flight_plans.h"
#include "traffic/injection_radius.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace skt {
namespace fs = std::filesystem;

std::atomic<bool> g_dbaseLoaded{false};
std::atomic<int> g_userMaxLive{0};

namespace {

void lf_enable(const ParameterControl& control, bool enabled) { platform::enableControl(control.hwnd, enabled); }

// The controls the start-up owns before the simulator link runs.
void lf_firstControlGroup() {
    lf_enable(g_CUSTOM_MAX_PARK, true);
    // The box shows 30 only until lf_secondControlGroup empties and disables it.
    g_parking_percentage.set(30);
    gf_showIntParameter(g_parking_percentage);
    lf_enable(g_AUTO_RANGE, true);
    // The range can be typed only while the automatic range is off; the height box below follows
    // the opposite rule.
    lf_enable(g_LATERAL_RANGE, !g_AUTO_RANGE.current);
    lf_enable(g_COLLISION_USER_AIR, true);
    lf_enable(g_COLLISION_LIVE_PARKED_GND, true);
    lf_enable(g_GUID_CHANGES, true);
    lf_enable(g_LEARN_SOFT, false);
    lf_enable(g_BLOCK_CALLSIGN, true);
    lf_enable(g_AUTO_RANGE_ABOVE_HEIGHT, g_AUTO_RANGE.current);
    lf_enable(g_MAX_LIVE, true);
    lf_enable(g_Unblock, !g_BLOCK_CALLSIGN.current.empty());
    lf_enable(g_CALLSIGN_2_OBJECTID, false);  // the main loop enables it
    lf_enable(g_AI_PACKAGE_ORDER, g_LIG_AUTOMATIC.current);
}

// Runs only once an install path is known: without one lf_startUpChecks has thrown before this
// call, and these controls stay as they were.
void lf_secondControlGroup() {
    lf_enable(g_LIG_PRIORITIZE, true);
    lf_enable(g_parking_percentage, false);
    lf_clearEditControl(g_parking_percentage.controlId);
    // A slot value of 5 gives 5 * 0.5 + 0.5 = 3.0 hours, and slot 0 gives half an hour.
    g_MAX_FIT_FL.set(static_cast<float>(g_MAX_FIT.current.load()) * 0.5F + 0.5F);  // half-hour slots to hours
    lf_enable(g_MAX_FIT_FL, false);
    lf_clearEditControl(g_MAX_FIT_FL.controlId);
    lf_enable(g_SCAN_LIVERIES, true);
    lf_enable(g_LIG_AUTOMATIC, true);
    lf_enable(g_MSFS_2020, true);
    lf_enable(g_CALLSIGN_OBJECTIDS, g_MSFS_2020.current);
    lf_enable(g_SCAN_AIRPORTS, true);
    lf_enable(g_LIGHT_AIRCRAFT, true);
    lf_enable(g_HELICOPTERS, true);
    lf_enable(g_HIGH_PERF_AIRCRAFT, true);
    lf_enable(g_DESTINATION, false);
    lf_enable(g_AIRPORT_RANGE, true);
    lf_enable(g_AIRPORT_HEIGHT, true);
    // Copied before lf_startUpSequence calls adjustInjectionRadius, so it holds the range as it
    // stood before that step.
    g_manualRange = g_LATERAL_RANGE.current.load();
    lf_enable(g_INITIAL_LOAD_ONLY, true);
    lf_enable(g_PARK_SOFT, true);
    lf_enable(g_STRAIGHT_PBS_ONLY, true);
    lf_enable(g_PARK_FAKE, true);
    lf_enable(g_WEEK, true);
    lf_enable(g_Flush_static, false);
    lf_enable(g_NAV_LIGHTS_WHILE_PARKED, true);
    lf_enable(g_MATCHING_DEPTH, true);
    lf_enable(g_COLLISION_USER_GND, true);
}

fs::path lf_myThirdpartyFolder() { return g_airportsFolder / "my_thirdparty"; }

// The folders in creation order: every parent comes before its children.
// The two user folders are also made when the path is something else than
// a folder (the creation then fails and says so).
struct ProgramFolder {
    fs::path path;
    // With false, a plain file at the path is left alone and no error is raised; with true, the
    // creation is tried and its failure is thrown.
    bool whenNotFolder = false;
};
std::vector<ProgramFolder> lf_programFolders() {
    return {{g_outputFolder},
            {g_outputInfoFolder},
            {g_outputErrorsFolder},
            {g_airportsFolder},
            {g_airportsFolder / "learned"},
            {g_learnedStockFolder},
            {g_learnedSimaddonFolder},
            {g_learnedThirdpartyFolder},
            {g_mySimaddonFolder, true},
            {lf_myThirdpartyFolder(), true},
            {g_myRegcodesFolder}};
}

// A missing folder is made with its parents: a fresh program folder has no
// input either.
void lf_createFolder(const fs::path& folder, bool whenNotFolder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // For a missing path, status may set the error as well as return not_found, so that case must
    // not throw; other errors, such as denied access, do.
    if (error && status.type() != fs::file_type::not_found) throw fs::filesystem_error("exists", folder, error);
    const bool create = whenNotFolder ? status.type() != fs::file_type::directory
                                      : status.type() == fs::file_type::not_found;
    if (!create) return;
    fs::create_directories(folder, error);
    if (error) throw fs::filesystem_error("create_directory", folder, error);
    // The result is looked at once more, because a call without an error is not taken as proof of
    // a folder. When this look has no error of its own, not_a_directory is reported.
    if (!fs::is_directory(folder, error)) {
        throw fs::filesystem_error("create_directory", folder,
                                   error ? error : std::make_error_code(std::errc::not_a_directory));
    }
}

// The temporary files of whole-file writes that a kill cut short, in every
// folder such files are written to (learned airport files lie in folders of
// their publishers). The program writes nothing below input, whose
// my_regcodes holds the user's own files.
void lf_removeLeftTemporaries() {
    gf_removeLeftTemporaries(".");
    gf_removeLeftTemporaries(g_inputFolder);
    for (const auto& folder : {g_outputFolder, g_airportsFolder}) gf_removeLeftTemporaries(folder, true);
    if (!g_appDataFolder.empty()) gf_removeLeftTemporaries(g_appDataFolder);
}

// The docs folder serves as the sign that the program runs in its own folder. This has to come
// before lf_startUpChecks, which creates folders and would otherwise leave them in a foreign
// place.
void lf_checkProgramFolder() {
    std::error_code error;
    const fs::file_status status = fs::status(g_docsFolder, error);
    if (error && status.type() != fs::file_type::not_found) throw fs::filesystem_error("status", g_docsFolder, error);
    if (status.type() != fs::file_type::directory) {
        throw UserErrorException(41, lf_runFolderMessage("{} must be run from the {} folder!"));
    }
}

// Runs on the service thread and returns only when the run is over, since gf_runService is its
// last call. Stops are looked at after the two long scans; exceptions pass through to
// lf_startUpSKTD.
void lf_startUpSequence() {
    lf_checkProgramFolder();
    lf_startUpChecks();

    // hardware_concurrency may return 0 when the number of processors is unknown.
    gf_setMaxScanTasks(std::thread::hardware_concurrency());  // at least one slot
    g_busyScanTasks = 0;

    std::error_code error;
    // A missing cache is a plain false here, not an error; only a failed query throws.
    const bool cacheThere = fs::exists(g_liveriesScannedPath, error);
    if (error) throw fs::filesystem_error("exists", g_liveriesScannedPath, error);
    // Without a cache there is nothing to read instead of a scan, so the setting itself is
    // switched on and saved, and the hook below then gets true.
    if (!cacheThere && !g_SCAN_LIVERIES.current) {
        gf_showMessage(fmt::format("File {} is gone, rescan liveries", gf_pathToUtf8(g_liveriesScannedPath)), true);
        g_SCAN_LIVERIES.current = true;
        gf_saveBoolParameter(g_SCAN_LIVERIES);
        gf_showCheckBoxParameter(g_SCAN_LIVERIES);
        gf_invalidateBand(Band::controls);
    }
    // One copy serves the rest of the sequence, so a set installed meanwhile has no effect on it.
    const StartUpHooks hooks = gf_startUpHooks();
    if (hooks.gf_scanLiveries) hooks.gf_scanLiveries(g_SCAN_LIVERIES.current);
    if (gf_stopping()) return;

    if (g_SCAN_AIRPORTS.current) {
        // Both counts go to zero for the duration of the scan; the files are counted afterwards.
        g_mySimaddonCount = 0;
        g_myThirdpartyCount = 0;
        gf_invalidateBand(Band::status);
        if (hooks.gf_scanAddonAirports) hooks.gf_scanAddonAirports();
    }
    // Counted from the folders in every case, so the numbers are also right when no scan was asked
    // for.
    g_myThirdpartyCount = gf_countFiles(lf_myThirdpartyFolder());
    g_mySimaddonCount = gf_countFiles(g_mySimaddonFolder);
    gf_invalidateBand(Band::status);
    if (gf_stopping()) {
        gf_requestStop(ExitReason::USER_CLOSED_SIM, 1);  // nothing while a stop is under way
        return;
    }

    gf_createFlightPlanFolder();
    if (hooks.lf_readMyParkAirports) hooks.lf_readMyParkAirports();
    // Must stay ahead of the destination below: lf_setDestination disables this button again, and
    // enabling it later would undo that.
    lf_enable(g_Re_read, true);
    if (const std::string code = g_DESTINATION.value(); !code.empty() && hooks.gf_findAirport) {
        // An unknown code is left alone at start-up.
        if (const auto airport = hooks.gf_findAirport(code); airport && hooks.lf_setDestination) {
            hooks.lf_setDestination(code, airport->lat, airport->lon);
        }
    }
    platform::setMainWindowTopmost(g_ALWAYS_ON_TOP.current);
    if (g_AUTO_RANGE.current) {
        gf_runServices()->adjustInjectionRadius();
        lf_enable(g_LATERAL_RANGE, false);
    }
    gf_runService();
}

}  // namespace

// Gives a reference, so callers write to the setting of the chosen simulator. The answer depends
// on MSFS_2020, so the settings must be loaded first.
StringParameter& lf_selectedInstallPath() { return g_MSFS_2020.current ? g_MSFS_INSTALL_PATH : g_MSFS_2024_INSTALL_PATH; }

fs::path lf_realTrafficMarkerPath() {
    const fs::path roaming = gf_knownFolderPath(platform::kCsidlAppData);
    // An empty path tells lf_startUpChecks that there is no place to look, which counts as
    // RealTraffic not being here.
    if (roaming.empty()) return {};
    return roaming / "InsideSystems" / "RealTraffic.jar";
}

// "D:\MSFS\Community" has 17 characters, loses the last 10 and is saved as "D:\MSFS". The
// comparison is exact: another letter case or a trailing backslash leaves the value unchanged.
void stripCommunitySuffix(StringParameter& installPath) {
    constexpr std::string_view kSuffix = "\\Community";
    const std::string value = installPath.value();
    if (value.size() > 9 && value.ends_with(kSuffix)) installPath.setAndSave(value.substr(0, value.size() - kSuffix.size()));
}

// The first folder that fails throws, and those after it are not tried.
void lf_createFolders() {
    for (const auto& folder : lf_programFolders()) lf_createFolder(folder.path, folder.whenNotFolder);
}

// The order matters: settings, then the folders, then the updates, then the install path, which
// the second group of controls waits for. An exception leaves the remaining steps undone.
void lf_startUpChecks() {
    lf_loadAllParameters();  // with the version check
    gf_invalidateBand(Band::status);
    // Done before the path is copied to the shared box further down, so the box shows the
    // shortened form.
    stripCommunitySuffix(lf_selectedInstallPath());
    lf_finishMySimaddonSwap();  // before the folders: an empty my_simaddon would hide the cut
    lf_createFolders();
    lf_removeLeftTemporaries();
    g_userMaxLive = g_MAX_LIVE.current.load();
    if (!g_restartPending) lf_checkProgramUpdate();
    if (!g_MSFS_2020.current) {
        if (lf_mySimaddonMissing()) lf_updateMySimaddon();
        if (!g_restartPending) lf_updateMySimaddon();
    }
    lf_firstControlGroup();
    std::error_code folderError;
    const fs::path programFolder = fs::current_path(folderError);
    if (folderError) throw fs::filesystem_error("current_path", folderError);
    // Saved at every start, so the setting follows a program folder that has been moved.
    g_PROGRAM_INSTALL_PATH.setAndSave(gf_pathToUtf8(programFolder));
    g_nowWeekSlot = gf_weekSlotNow();
    // A restart within the same process skips the reading. The flag goes up whatever the hook
    // returns, and also when no hook is set.
    if (!g_dbaseLoaded) {
        if (const auto hooks = gf_startUpHooks(); hooks.gf_readDbase) hooks.gf_readDbase();
        g_dbaseLoaded = true;
    }

    StringParameter& installPath = lf_selectedInstallPath();
    g_ALL_INSTALL_PATH.set(installPath.value());
    // The box is usable before the detection below can throw, because message 150 asks the user to
    // type a path into it.
    lf_enable(g_ALL_INSTALL_PATH, true);
    gf_showStringParameter(g_ALL_INSTALL_PATH);
    if (g_ALL_INSTALL_PATH.current.empty()) {
        const fs::path detected = gf_detectSimPackagesPath(g_MSFS_2020.current);
        if (detected.empty()) {
            throw UserErrorException(
                150, "No install path detected, type full path to your Community folder above, and press Enter");
        }
        // The detected path goes to the chosen simulator's own setting, which is saved; the shared
        // box only mirrors it.
        installPath.setAndSave(gf_pathToUtf8(detected));
        g_ALL_INSTALL_PATH.set(installPath.value());
        gf_showStringParameter(g_ALL_INSTALL_PATH);
    }
    gf_invalidateBand(Band::controls);

    std::error_code error;
    const fs::path marker = lf_realTrafficMarkerPath();
    // The error is not looked at: a marker that cannot be queried counts as absent.
    g_rtOnThisPc = !marker.empty() && fs::exists(marker, error);
    gf_showMessage(fmt::format("RealTraffic {}detected at this PC", g_rtOnThisPc ? "" : "not "), true);

    lf_secondControlGroup();
    // Has to come before lf_startUpSequence looks up the saved destination with gf_findAirport.
    if (const auto hooks = gf_startUpHooks(); hooks.gf_readAirportsDatabase) hooks.gf_readAirportsDatabase();
}

void lf_startUpSKTD() {
    try {
        lf_startUpSequence();
    } catch (...) {
        lf_reportException("lf_startUpSKTD");
    }
}

}  // namespace skt

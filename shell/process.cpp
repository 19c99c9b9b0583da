#include "shell/process.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "platform/instance.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/application.h"
#include "shell/final_exit.h"
#include "shell/program_services.h"
#include "shell/window_controls.h"

#include <exception>
#include <filesystem>
#include <string>

namespace skt {
namespace {

// The controls the start-up sequence enables, and its install-path check,
// until the whole sequence is built: the install-path box is enabled and an
// empty path is error 150, so that the user can type one.
void lf_enableStartUpControls() {
    using platform::enableControl;
    const bool autoRange = g_AUTO_RANGE.current;
    enableControl(g_CUSTOM_MAX_PARK.hwnd, true);
    enableControl(g_LATERAL_RANGE.hwnd, !autoRange);
    enableControl(g_AUTO_RANGE_ABOVE_HEIGHT.hwnd, autoRange);
    enableControl(g_BLOCK_CALLSIGN.hwnd, true);
    enableControl(g_MAX_LIVE.hwnd, true);
    enableControl(g_Unblock.hwnd, !g_BLOCK_CALLSIGN.value().empty());
    enableControl(g_AI_PACKAGE_ORDER.hwnd, g_LIG_AUTOMATIC.current);
    enableControl(g_AIRPORT_RANGE.hwnd, true);
    enableControl(g_AIRPORT_HEIGHT.hwnd, true);
    enableControl(g_MATCHING_DEPTH.hwnd, true);
    g_ALL_INSTALL_PATH.set(g_MSFS_2020.current ? g_MSFS_INSTALL_PATH.value() : g_MSFS_2024_INSTALL_PATH.value());
    enableControl(g_ALL_INSTALL_PATH.hwnd, true);
    gf_showStringParameter(g_ALL_INSTALL_PATH);
    if (g_ALL_INSTALL_PATH.value().empty()) {
        throw UserErrorException(
            150, "No install path detected, type full path to your Community folder above, and press Enter");
    }
}

// The body of each run of the service thread. For now the first steps of the
// start-up: the program's folder and the settings; the run then ends and the
// window waits for the user.
void lf_startUpSKTD() {
    try {
        // The program runs from its own folder, which holds docs.
        if (!std::filesystem::is_directory(g_docsFolder)) {
            throw UserErrorException(41, lf_runFolderMessage("{} must be run from the {} folder!"));
        }
        lf_loadAllParameters();
        gf_invalidateBand(Band::status);
        lf_enableStartUpControls();
    } catch (...) {
        lf_reportException("lf_startUpSKTD");
    }
}

}  // namespace

int gf_runProcess() {
    // One instance per user log-on; a second start touches nothing, not even the log.
    if (!platform::acquireSingleInstance("$Skytender$")) return -1;
    try {
        lf_openLogFile();
    } catch (const std::exception& e) {
        // No log and no window yet: the one place left to say it.
        platform::showFatalError(e.what());
        return 1;
    }
    int code = 1;
    try {
        gf_setAppDataFolder(gf_defaultAppDataFolder());
        gf_installWindowLines();
        gf_installStopDoor();
        gf_installProgramServices();
        gf_installWindowControls();
        gf_setServiceBody(lf_startUpSKTD);
        code = lf_runApplication();
    } catch (const std::exception& e) {
        gf_log("wWinMain: {}", e.what());
        platform::showFatalError(e.what());
        code = 1;
    }
    if (gf_logIsOpen()) lf_closeLogFile();
    // The exit thread is detached, and a service or SimConnect thread that did
    // not end at its stop was let go: they may still run, and static
    // destructors must not pull their data away. The process ends here, its
    // log closed.
    if (gf_serviceThreadStarted()) platform::endProcess(code);
    return code;
}

}  // namespace skt
